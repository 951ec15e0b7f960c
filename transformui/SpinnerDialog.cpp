#include "transformui/SpinnerDialog.h"

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/AnimTrackBase.h"
#include "app/preferences/PreferencesHooks.h"
#include "app/preferences/SpinnerPreferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegBase.h"
#include "scene/CameraAnimated.h"
#include "scene/Character.h"
#include "scene/Controller3D.h"
#include "scene/Object3D.h"
#include "scene/Scene.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/host/GLHostAccess.h"

#include <vector>

unsigned CSpinnerDialog::_snappingToAxis = 0;

namespace {

constexpr unsigned kMoveXYZ = 0x7;
constexpr unsigned kRotateXYZ = 0x38;
constexpr unsigned kScaleXYZ = 0x1C0;

// Classes of the folders above or beside this one, told by their registered names.
bool IsKindOfNamed(const CDataObject* object, const char* className) {
  // Classes are registered under their type atom, "class " and the class name.
  CDataObjectRegBase* reg =
      CDataObjectRegBase::GetDataObjectReg(CAtom(QStringLiteral("class ") + QLatin1String(className)));
  return object && reg && object->IsKindOf(reg);
}

bool IsReverseFootLocator(const CDataObject* object) {
  return IsKindOfNamed(object, "CReverseFootLocator_VK");
}

// Rig controllers, blendshape controllers, look-at controllers and camera targets: placed by what
// they drive, never edited in the rig.
bool IsControllerObject(const CObject3D* object) {
  return object->IsKindOf(CController3D::ClassReg()) || IsKindOfNamed(object, "CBlendshapeController");
}

CCharacter* CurrentCharacter() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* character = manager ? manager->GetCurrentCharacter() : nullptr;
  return character && character->IsKindOf(CCharacter::ClassReg()) ? static_cast<CCharacter*>(character)
                                                                  : nullptr;
}

CAnimStack* CurrentStack() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? dynamic_cast<CAnimStack*>(manager->GetCurrentStack()) : nullptr;
}

int CurrentCharacterTransformMode() {
  const CCharacter* character = CurrentCharacter();
  return character ? character->GetCurrentTransformMode(false) : 0;
}

std::vector<CObject3D*> Children3D(const CObject3D* object) {
  std::vector<CObject3D*> children;
  for (CDataObject* child : object->GetChildren())
    if (child->IsObject3D()) children.push_back(static_cast<CObject3D*>(child));
  return children;
}

// The track's channels that the user may key: its "ChannelMask" less the channels it forbids; none
// when the Spinner must grey its manipulator.
bool TrackOffers(const CAnimTrackBase* track, unsigned needed) {
  return track && (track->GetChannelMask() & needed & ~track->UserForbiddenChannelMask()) != 0 &&
         !track->Spinner_MustGrayManipulator();
}

// The channels a Spinner mode needs on `axisType` in the mode's frame: one axis in the local frame,
// any of the three in the world or screen frame.
unsigned NeededChannels(int mode, int axisType, unsigned orientation) {
  unsigned all = 0;
  if (mode == CSpinnerDialog::ModeMove)
    all = kMoveXYZ;
  else if (mode == CSpinnerDialog::ModeRotate || mode == CSpinnerDialog::ModeRotateKeepChildren)
    all = kRotateXYZ;
  else if (mode == CSpinnerDialog::ModeScale || mode == CSpinnerDialog::ModeScaleCompensated)
    all = kScaleXYZ;
  if (orientation != CSpinnerPreferences::OrientationLocal || axisType == 3) return all;
  if (axisType < 0 || axisType > 2) return 0;
  const unsigned lowest = all & (~all + 1);  // the X channel of the group
  return lowest << axisType;
}

// The final test of the rig with the pivot on: a character or a joint whose children are keyed in
// the animation cannot move its pivot.
int PivotInRig(const CObject3D* object, int ret) {
  if (object->IsKindOf(CCharacter::ClassReg())) return 0;
  for (const CObject3D* child : Children3D(object)) {
    const int mode = child->GetCurrentTransformMode(true);
    if (mode < 1 || mode > 4) return 0;
  }
  return ret;
}

[[maybe_unused]] const bool s_hookInstalled = [] {
  PreferencesHooks().currentCharacterTransformMode = CurrentCharacterTransformMode;
  return true;
}();

}  // namespace

int CSpinnerDialog::CanTransform(CScene* scene, int axisType, int mode) {
  if (!scene) return 0;
  CSelection* last = CSelectionManager::Get(scene)->GetLastSelection();
  CDataObject* object = last ? last->GetParent() : nullptr;
  if (!object || !object->IsObject3D()) return 0;
  return CanTransformObject(static_cast<CObject3D*>(object), scene, axisType, mode);
}

int CSpinnerDialog::CanTransformObject(CObject3D* object, CScene* scene, int axisType, int mode) {
  if (!object || !object->CanBeTransformed()) return 0;
  const CSpinnerPreferences* preferences = CSpinnerPreferences::Find();
  if (mode == -1) mode = preferences ? preferences->GetMode() : ModeMove;
  const CCharacter* character = CurrentCharacter();
  const bool pivot =
      character && preferences && preferences->GetPivotValue(character->GetCurrentTransformMode(false));
  const bool rigging = !scene || scene->GetInterfaceContextIndex() == 0;
  if (rigging && preferences && preferences->GetTransformMode() == CSpinnerPreferences::TransformModeFree &&
      (mode == ModeScale || mode == ModeScaleCompensated))
    return CSpinnerPreferences::TransformModeFree;
  const CController3D* constraint = object->GetConstraint();
  const int ret = object->GetCurrentTransformMode(true);

  if (rigging && ret >= 1 && ret <= 4) {
    const bool animatedCamera = object->IsKindOf(CCameraAnimated::ClassReg());
    // Animated cameras and the foot's locators stay free in the bind and build poses.
    const bool free = (ret == 3 && animatedCamera) ||
                      ((ret == 2 || ret == 4) && (animatedCamera || IsReverseFootLocator(object)));
    if (free) return pivot ? PivotInRig(object, ret) : ret;
    if (mode == ModeScale) return 0;
    if (constraint || IsControllerObject(object)) return 0;
    if (!pivot) return ret;
    if (!object->CanEditPivot()) return 0;
    return PivotInRig(object, ret);
  }

  // The animation (or an object keyed in the current layer).
  if (IsReverseFootLocator(object)) return 0;
  const std::vector<CObject3D*> children = Children3D(object);
  if (pivot) {
    for (const CObject3D* child : children) {
      const int childMode = child->GetCurrentTransformMode(true);
      if (childMode != 3 && childMode != 4 && childMode != 6) return 0;
    }
  }
  if (object->GetControllerIndex() == -1) return 1;
  CAnimStack* stack = CurrentStack();
  if (!stack || stack->NullOpacityOrNotVisible()) return 0;
  // The layer's final entry, and a time between keys, hold no key to edit.
  const uint32_t entries = stack->GetTimeArraySize();
  if (entries == 0 || stack->GetCurrentKeyIndex() >= entries - 1) return 0;
  if (!scene) return 0;
  std::vector<CSelection*> selections;
  CSelectionManager::Get(scene)->GetSelectionList(selections, nullptr);
  if (selections.empty()) return 0;
  if (mode >= 5 && mode <= 8) return 8;
  const unsigned orientation = preferences ? preferences->GetOrientation(mode) : 0;
  const unsigned needed = mode > 8 ? 0 : NeededChannels(mode, axisType, orientation);
  if (mode == ModeRotateKeepChildren) {
    if (selections.size() != 1) return 0;
    for (const CObject3D* child : children)
      if (!TrackOffers(child->GetTrack(stack), needed)) return 0;
  }
  std::vector<uint32_t> keys;
  if (const auto* selection =
          dynamic_cast<const CAnimStackSelection*>(stack->GetChild(CAnimStackSelection::ClassReg()))) {
    const std::vector<unsigned char>& bytes = selection->GetSelectionArray();
    for (uint32_t k = 0; k < bytes.size(); ++k)
      if (bytes[k]) keys.push_back(k);
  } else {
    keys.push_back(0);
  }
  for (uint32_t k : keys) {
    if (constraint && constraint->ConstraintAllowsSpinnerTransform(object, stack, k, needed) != 1) return 0;
    if (mode != ModeRotateKeepChildren) continue;
    for (const CObject3D* child : children) {
      const CController3D* childConstraint = child->GetConstraint();
      if (childConstraint && childConstraint->ConstraintAllowsSpinnerTransform(child, stack, k, needed) == 0)
        return 0;
    }
  }
  return TrackOffers(object->GetTrack(stack), needed) ? ret : 0;
}

unsigned CSpinnerDialog::Snap(Vec4f& point, int snapMode, int axis) {
  const unsigned old = _snappingToAxis;
  switch (snapMode) {
    case SnapPlaneXFacingCamera:
      SnapPlaneXWithCameraFacingCriteria(point);
      break;
    case SnapPlaneOriginMode:
      SnapPlaneOrigin(point, axis);
      break;
    case SnapNone:
      _snappingToAxis = 0;
      break;
    default:
      break;
  }
  if (_snappingToAxis != old) InvalidateRenderingHost();
  return _snappingToAxis;
}
