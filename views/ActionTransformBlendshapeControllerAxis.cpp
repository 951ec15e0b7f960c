/*
 * Drives a mouse drag that changes the first two values of a face controller's blendshape key.
 * BeginAction filters the press, sets the selection, opens the interactive and mouse actions and
 * hands the press point to Initialize, which fixes the roll, the scale factors and the origin for
 * the whole drag. Each OnMouseMove undoes the pending change, computes new values from those fixed
 * quantities and writes the difference from the starting key. EndAction closes the drag and is
 * reached through a GL host hook installed during static initialization.
 */
#include "views/ActionTransformBlendshapeControllerAxis.h"

#include "animation/AnimStack.h"
#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/Preferences.h"
#include "app/preferences/SpinnerPreferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionActions.h"
#include "app/selection/SelectionManager.h"
#include "blendshapes/AnimTrackBlendshape.h"
#include "blendshapes/BlendshapeFaceController.h"
#include "blendshapes/KeyBlendshape.h"
#include "mesh/Mesh.h"
#include "objectmodel/Geo3D.h"
#include "objectmodel/UndoRedoManager.h"
#include "render/RenderEngine.h"
#include "scene/CameraBase.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/MRSKey.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "transformui/SpinnerDialog.h"
#include "ui/core/GLHostHooks.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/host/GLHostAccess.h"
#include "views/ManipulatorFrames.h"

#include <glm/matrix.hpp>

#include <QCursor>

#include <cmath>

CInteractiveUserActionInfo<CActionTransformBlendshapeControllerAxis>
    CActionTransformBlendshapeControllerAxis::ActionInfo("CActionTransformBlendshapeControllerAxis",
                                                         CUserActionInfoBase::FlagInteractive);

namespace {

// The mouse-flag bit of the selection-toggle modifier.
constexpr unsigned kToggleSelection = 0x8;

// Limits the first pick of BeginAction to joints; a null object is rejected before its class is
// asked.
class CJointOnly : public CObjectPredicate {
 public:
  bool operator()(const CDataObject* object) const override {
    return object && object->IsKindOf(CJoint::ClassReg());
  }
};

// Null without a dialog manager, without a current scene or when the current object is of another
// class, so callers test one pointer.
CScene* CurrentScene() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* scene = manager ? manager->GetCurrentScene() : nullptr;
  return scene && scene->IsKindOf(CScene::ClassReg()) ? static_cast<CScene*>(scene) : nullptr;
}

CAnimStack* CurrentStack() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* stack = manager ? manager->GetCurrentStack() : nullptr;
  return stack && stack->IsKindOf(CAnimStack::ClassReg()) ? static_cast<CAnimStack*>(stack) : nullptr;
}

// The mesh and polygon under `point` in the views of `scene`, or a null mesh.
CMesh* PickMesh(CScene* scene, QPoint point, uint32_t& polygon) {
  // `polygon` keeps the caller's value when the pick fails, and a hit on something other than a
  // mesh counts as a miss.
  std::vector<std::pair<CObject3D*, unsigned>> candidates;
  std::pair<CObject3D*, unsigned> picked{nullptr, 0};
  if (!scene->ViewPick(candidates, point, picked, false, nullptr, nullptr) || !picked.first ||
      !picked.first->IsKindOf(CMesh::ClassReg()))
    return nullptr;
  polygon = picked.second;
  return static_cast<CMesh*>(picked.first);
}

// Comparing the address of the action info identifies the tool without a cast; a null manager
// gives false, which EndAction relies on before it uses the pointer.
bool IsRunning(const CUserActionManager* manager) {
  const CInteractiveUserAction* tool = manager ? manager->GetActiveTool() : nullptr;
  return tool && &tool->GetActionInfo() == &CActionTransformBlendshapeControllerAxis::ActionInfo;
}

}  // namespace

bool CActionTransformBlendshapeControllerAxis::CanActivate() {
  const CAnimStack* stack = CurrentStack();
  // The empty array is refused before 1 is subtracted from its size. With three times, current
  // keys 0 and 1 pass and key 2, the closing one, does not.
  return stack && stack->GetTimeArraySize() > 0 &&
         stack->GetCurrentKeyIndex() < stack->GetTimeArraySize() - 1;
}

// The refusals down to the button test come before any selection command, so a press that fails
// them leaves the selection as it was.
bool CActionTransformBlendshapeControllerAxis::BeginAction(unsigned flags, QPoint point, int button) {
  CScene* scene = CurrentScene();
  CUserActionManager* manager = CUserActionManager::GetOrNot();
  if (!scene || !manager || IsRunning(manager)) return false;
  // A joint over the face keeps the press: it selects the joint.
  std::vector<std::pair<CObject3D*, unsigned>> candidates;
  std::pair<CObject3D*, unsigned> joint{nullptr, 0};
  const CJointOnly joints;
  if (scene->ViewPick(candidates, point, joint, false, &joints, nullptr) && joint.first) return false;
  uint32_t polygon = 0;
  CMesh* mesh = PickMesh(scene, point, polygon);
  if (!mesh) return false;
  CBlendshapeFaceController* controller =
      mesh->FindInfluencingBlendshapeFaceController(polygon, Geo3D::Segment{}, static_cast<unsigned>(button));
  if (!controller) return false;
  const CDialogManager* dialogs = CDialogManager::GetOrNot();
  if (!dialogs || CCharacter::FindCharacter(controller) != dialogs->GetCurrentCharacter()) return false;
  CAnimStack* stack = CurrentStack();
  const CAnimTrackBlendshape* track = stack ? controller->GetBlendshapeTrack(stack) : nullptr;
  // The track can hold fewer keys than the stack's current index asks for, so the index is checked
  // against the track as well as against the stack's times.
  if (!track || stack->GetCurrentKeyIndex() >= track->GetKeyCount() || !CanActivate()) return false;
  if (controller->GetClick() != static_cast<uint32_t>(button)) return false;

  // The selected objects at or below the controller, the last selected one last; else the controller.
  std::vector<CDataObject*> objects;
  // The objects are gathered before the deselection below, which could otherwise take them out of
  // the list being read.
  CSelectionManager* selections = CSelectionManager::Get(scene);
  const CSelection* last = selections->GetLastSelection();
  std::vector<CSelection*> list;
  selections->GetSelectionList(list, nullptr);
  CDataObject* lastObject = nullptr;
  // Inserting at the front reverses the list order: a selection A, B, C whose last selected object
  // is B becomes C, A, B.
  for (const CSelection* selection : list) {
    CDataObject* object = selection ? selection->GetParent() : nullptr;
    if (!object || !controller->IsAncestor(object)) continue;
    if (selection == last)
      lastObject = object;
    else
      objects.insert(objects.begin(), object);
  }
  if (lastObject) objects.push_back(lastObject);
  if (objects.empty()) objects.push_back(controller);
  // With bit 0x8 set, the deselection is skipped and the new objects join the former selection.
  if (!(flags & kToggleSelection))
    manager->ExecuteAction(CActionDeselectAllControllers::ActionInfo,
                           CParamList(1, new CParameterDirect<CDataObject*>(scene)), nullptr);
  // The parameter holds the address of the local vector, which therefore has to outlive this call.
  manager->ExecuteAction(CActionSelectObjectArray::ActionInfo,
                         CParamList(1, new CParameterDirect<std::vector<CDataObject*>*>(&objects)), nullptr);

  // The tool has to be begun before GetActiveTool can return it, and the mouse action is open
  // before Initialize reads the drag's start.
  manager->BeginInteractiveAction(ActionInfo);
  auto* action = dynamic_cast<CActionTransformBlendshapeControllerAxis*>(manager->GetActiveTool());
  if (!action) return false;
  manager->BeginMouseAction(ActionInfo);
  action->Initialize(controller, point);
  return true;
}

// The running test lets this be called on any release: without this drag it returns false and
// changes nothing.
bool CActionTransformBlendshapeControllerAxis::EndAction(unsigned, QPoint, int) {
  CUserActionManager* manager = CUserActionManager::GetOrNot();
  if (!IsRunning(manager)) return false;
  manager->EndMouseAction();
  manager->EndInteractiveAction();
  return true;
}

void CActionTransformBlendshapeControllerAxis::Execute(const CParamListBase&, CParamList**) {}

QCursor CActionTransformBlendshapeControllerAxis::GetActionCursor() const {
  return CRenderEngine::_cursorBlendshape;
}

void CActionTransformBlendshapeControllerAxis::Initialize(CBlendshapeFaceController* controller,
                                                          QPoint point) {
  // A missing stack or track is kept as null; OnMouseMove then refuses to write.
  _controller = controller;
  _stack = CurrentStack();
  _track = _stack ? controller->GetBlendshapeTrack(_stack) : nullptr;

  // The face's roll as the camera sees it, from the mesh's camera anchor.
  _roll = 0.f;
  auto* mesh = dynamic_cast<CMesh*>(controller->GetMesh().Get());
  CObject3D* anchor = mesh ? mesh->GetBlendshapeCameraAnchor() : nullptr;
  CScene* scene = CurrentScene();
  CCameraBase* camera = scene ? scene->GetRenderCamera() : nullptr;
  // Without an anchor or a camera the roll stays 0. The view matrix is updated first because it is
  // read just below.
  if (anchor && camera) {
    camera->UpdateViewMatrix();
    Mat4f bindPose(1.f);
    anchor->GetBindPoseOrBuildPoseCTM(bindPose);
    // The inverse bind pose takes out the anchor's rest orientation: an anchor standing in its
    // bind pose leaves the view matrix alone, so the roll then comes from the camera only.
    const Mat4f m = camera->GetViewMatrix() * anchor->GetCurrentGTT().matrix * glm::inverse(bindPose);
    const Vec3f euler = GetEulerValues(CMRSKey::Decompose(m).rotation);
    // Degrees become radians with the sign turned: a z angle of 90 gives a roll of about -1.571.
    _roll = -(euler.z * 3.14159265358979f / 180.f);
  }

  // Both factors must be known before ComputeOrigin, which takes them together with the roll.
  ComputeDistanceFactor(point);
  ComputeLengthFactors();

  // Without a stack, a track or a key, the drag starts from the values 0 and 0.
  const uint32_t key = _stack ? _stack->GetCurrentKeyIndex() : CAnimStack::NoKey;
  const CKeyBlendshape* values = _track ? _track->GetKeyBlendshape(key) : nullptr;
  const float x = values ? values->GetValue(0) : 0.f;
  const float y = values ? values->GetValue(1) : 0.f;
  _origin = blendshapedrag::ComputeOrigin(point, x, y, _roll, _distanceFactor, _lengthFactors);
  _controllers.insert(controller);
}

void CActionTransformBlendshapeControllerAxis::ComputeDistanceFactor(QPoint point) {
  // Set first, so that every early return below leaves the factor at 0.
  _distanceFactor = 0.f;
  CScene* scene = CurrentScene();
  if (!scene) return;
  // Joints and pivots must not catch the pick: they are hidden for it.
  CCameraBase* camera = scene->GetFocusedCam();
  // Holds just the flags that were on, so restoring them does not switch on one the user had off:
  // with joints shown and pivots hidden, only the joint flag is cleared and set again.
  const uint32_t hidden =
      camera ? camera->GetRenderFlags() & (CCameraBase::RenderJoints | CCameraBase::RenderPivots) : 0u;
  if (hidden) camera->SetRenderFlag(hidden, false);
  uint32_t polygon = 0;
  CMesh* mesh = PickMesh(scene, point, polygon);
  // Restored before the result is tested, so a failed pick does not leave the joints hidden.
  if (hidden) camera->SetRenderFlag(hidden, true);
  if (!mesh || polygon >= mesh->GetPolygonArray().size()) return;

  // The picked point: the middle of the deformed polygon, in the scene.
  std::vector<Vec4f> positions;
  mesh->ComputeSkinnedVertexArray(positions);
  const std::vector<uint32_t>& vertexIndices = mesh->GetVertexIArray();
  Vec4f sum(0.f);
  unsigned count = 0;
  // A corner leads to a vertex index, which leads to a position. Corners out of range at either
  // step are skipped and not counted: a quad with one bad corner is averaged over three.
  for (uint32_t corner : mesh->GetPolygonArray()[polygon].IndexArray) {
    if (corner >= vertexIndices.size() || vertexIndices[corner] >= positions.size()) continue;
    sum += Vec4f(Vec3f(positions[vertexIndices[corner]]), 1.f);
    ++count;
  }
  if (count == 0) return;
  // The w of 1 makes the render matrix's translation apply to the centre.
  const Vec4f centre = mesh->GetRenderGTM() * Vec4f(Vec3f(sum) / float(count), 1.f);

  uint32_t options = 0;
  // The options stay 0 without preferences or when the Spinner's mode lies outside the options
  // array.
  const CSpinnerPreferences* spinner = CPreferences::GetOrNot() ? CSpinnerPreferences::Find() : nullptr;
  const int mode = CSpinnerDialog::GetMRSMode();
  if (spinner && mode >= 0 && mode < CSpinnerPreferences::ModeCount)
    options = spinner->GetOptionsArray()[static_cast<size_t>(mode)].Flags;
  // An unrotated frame placed at the picked centre, so that the factor is measured at the face's
  // depth.
  Mat4f given(1.f);
  given[3] = Vec4f(Vec3f(centre), 1.f);
  Mat4f frame(1.f), facing(1.f);
  float factor = 0.f;
  if (!manipulatorframes::GetRefMatrix(scene, frame, options, factor,
                                       manipulatorframes::WorkingViewUnderCursor, facing, nullptr, nullptr,
                                       &given, nullptr, 0))
    return;
  _distanceFactor = factor * 0.01f;
}

void CActionTransformBlendshapeControllerAxis::ComputeLengthFactors() {
  _lengthFactors = _controller ? blendshapedrag::ComputeLengthFactors(*_controller)
                               : blendshapedrag::LengthFactors{0.f, 0.f, 0.f, 0.f};
}

bool CActionTransformBlendshapeControllerAxis::OnMouseMove(unsigned, QPoint point) {
  if (!_stack || !_track || !_controller) return false;
  // Every move starts again from the values the drag began with.
  CDataObject* document = _stack->GetFileRootObject();
  // Undoing first makes the key read below hold its starting values again, so changes do not pile
  // up. From 0.2, a move asking 0.5 writes +0.3; the next, asking 0.6, writes +0.4 and not +0.1.
  if (document) CUndoRedoManager::Get()->UndoCurrent(document);
  const std::array<float, 2> values =
      blendshapedrag::ComputeValues(point, _origin, _roll, _distanceFactor, _lengthFactors);
  const uint32_t current = _stack->GetCurrentKeyIndex();
  const CKeyBlendshape* start = _track->GetKeyBlendshape(current);
  const float deltaX = values[0] - (start ? start->GetValue(0) : 0.f);
  const float deltaY = values[1] - (start ? start->GetValue(1) : 0.f);

  // The difference is taken from the current key but handed over with all selected keys, so they
  // shift by the same amount instead of taking the same value.
  std::vector<uint32_t> keys;
  if (CScene* scene = CurrentScene()) CSelectionManager::Get(scene)->GetSelectedKeys(keys);
  blendshapedrag::WriteDelta(*_stack,
                             std::vector<CBlendshapeController*>(_controllers.begin(), _controllers.end()),
                             keys, deltaX, deltaY);
  // Comes after the write, so that the notification covers the new values.
  if (document) CUndoRedoManager::Get()->NotifyMemberChanges(document);
  InvalidateRenderingHost();
  return true;
}

namespace {

// Every button release of the GL host first ends a running face-controller drag.
bool InstallEndHook() {
  // The lambda captures nothing, so the hook stays valid whichever drag is running; EndAction
  // finds the tool through the manager.
  GLHostHooks().endBlendshapeAxisDrag = [](unsigned flags, QPoint point, int button) {
    return CActionTransformBlendshapeControllerAxis::EndAction(flags, point, button);
  };
  return true;
}

// Its initialization is what installs the hook; the value itself is not read.
[[maybe_unused]] const bool s_endHookInstalled = InstallEndHook();

}  // namespace
