/*
 * Edits animation keys and rig matrices by channel, on behalf of a family of user actions. Execute
 * unpacks the parameter list into locals, in the order the caller packed them, and passes them to
 * StaticExecute, which does the work. The layer commands reach the scene through the stack, walk
 * its selected objects and write to their tracks or cameras; the pivot command is given a scene
 * and writes local matrices through edit handles. The locals start as null, zero or false, and a
 * null stack or scene makes StaticExecute return with nothing changed.
 */
#include "transformui/ChannelValueActions.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackBase.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/KeyBase.h"
#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/Parameter.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/SpinnerPreferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "objectmodel/FileObject.h"
#include "scene/CameraAnimated.h"
#include "scene/Controller3D.h"
#include "scene/MRSKey.h"
#include "scene/Object3D.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "scene/TransformMatrixAccess.h"
#include "transformui/SpinnerDialog.h"
#include "transformui/TransformChannels.h"
#include "transformui/TransformDialog.h"
#include "ui/dialogs/DialogManager.h"

#include <map>
#include <memory>

// The string repeats the class name of its command. SelfExec passes such an object to the action
// manager to say which command to run.
CUserActionInfo<CActionSetChannelValue> CActionSetChannelValue::ActionInfo("CActionSetChannelValue", 0);
CUserActionInfo<CActionSetPivotChannelValue> CActionSetPivotChannelValue::ActionInfo(
    "CActionSetPivotChannelValue", 0);
CUserActionInfo<CActionResetChannelValue> CActionResetChannelValue::ActionInfo("CActionResetChannelValue", 0);
CUserActionInfo<CActionSetFOVChannelValue> CActionSetFOVChannelValue::ActionInfo("CActionSetFOVChannelValue",
                                                                                 0);
CUserActionInfo<CActionEditControllerChannels> CActionEditControllerChannels::ActionInfo(
    "CActionEditControllerChannels", 0);

using namespace transformchannels;

namespace {

// A null stack passes through as a null scene.
CDataObject* SceneOf(const CAnimStack* stack) {
  return stack ? stack->GetScene() : nullptr;
}

// The manager hands out the current layer as a plain data object, so its kind is tested before the
// cast. No manager, no layer or an object of another kind gives null.
CAnimStack* CurrentStack() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* stack = manager ? manager->GetCurrentStack() : nullptr;
  return stack && stack->IsKindOf(CAnimStack::ClassReg()) ? static_cast<CAnimStack*>(stack) : nullptr;
}

// The selection entry is a child of the object it stands for, hence the step to its parent. Null
// when there is no manager, no scene of the right kind or no last selection.
CDataObject* LastSelected() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* scene = manager ? manager->GetCurrentScene() : nullptr;
  CSelection* last = scene && scene->IsKindOf(CScene::ClassReg())
                         ? CSelectionManager::Get(static_cast<CScene*>(scene))->GetLastSelection()
                         : nullptr;
  return last ? last->GetParent() : nullptr;
}

// The channel `channel` of `key` replaced by `value` (channel values: translation, Euler angles in
// degrees, scale).
CMRSKey WithChannel(const CMRSKey& key, unsigned channel, float value) {
  // The key goes through its full channel list and back, so the other channels keep their
  // converted values. A channel past the end of the list replaces nothing.
  std::vector<float> values;
  key.ConvertToChannelValues(values);
  if (channel < values.size()) values[channel] = value;
  return CMRSKey::BuildFromChannelValues(values);
}

}  // namespace

// ---- SetChannelValue ----

void CActionSetChannelValue::Execute(const CParamListBase& params, CParamList**) {
  CAnimStack* stack = nullptr;
  unsigned int channel = 0;
  float value = 0.f;
  params.ReadParams(3, new CReadParameterDirect<CAnimStack*>(&stack),
                    new CReadParameterDirect<unsigned int>(&channel),
                    new CReadParameterDirect<float>(&value));
  StaticExecute(stack, channel, value);
}

void CActionSetChannelValue::StaticExecute(CAnimStack* stack, unsigned channel, float value) {
  // Shifting a 32-bit value by 32 or more places is undefined, so such channels are refused before
  // the mask is built. Channel 4 gives mask 16.
  if (!stack || channel >= 32) return;
  const unsigned mask = 1u << channel;
  const std::vector<unsigned> keys = WritableKeys(stack);
  // Key numbers come from the layer, and a track may hold fewer keys. With writable keys 0, 3 and
  // 8 and a track of 5 keys, 0 and 3 are written and 8 is passed over.
  for (CObject3D* object : SelectedObjects(SceneOf(stack)))
    if (CAnimTrackBase* track = TrackOf(stack, object))
      for (unsigned key : keys)
        if (key < track->GetKeyCount()) track->SetValue(key, mask, value);
}

// ---- SetPivotChannelValue ----

void CActionSetPivotChannelValue::Execute(const CParamListBase& params, CParamList**) {
  CScene* scene = nullptr;
  bool world = false;
  unsigned int channel = 0;
  float value = 0.f;
  params.ReadParams(4, new CReadParameterDirect<CScene*>(&scene), new CReadParameterDirect<bool>(&world),
                    new CReadParameterDirect<unsigned int>(&channel),
                    new CReadParameterDirect<float>(&value));
  StaticExecute(scene, world, channel, value);
}

void CActionSetPivotChannelValue::StaticExecute(CScene* scene, bool world, unsigned channel, float value) {
  if (!scene || channel >= TransformChannelCount) return;
  const CSpinnerPreferences* spinner = CSpinnerPreferences::Find();
  // Read once before the loop, so one run treats its objects alike.
  const bool pivot = (spinner && spinner->IsPivotOn()) || CSpinnerDialog::_pivotLikeBehavior;
  // The first local matrix written for each object in this run: an object met again (a selected
  // child of an edited parent) starts from it.
  std::map<CObject3D*, Mat4f> memo;
  for (CObject3D* object : SelectedObjects(scene)) {
    std::unique_ptr<TransformMatrixAccessBase> handle(object->GetEditMatrixAccess());
    if (!handle) continue;
    const auto known = memo.find(object);
    // The matrix before this edit is needed only to work out how far the children must be moved
    // back.
    const Mat4f old = known != memo.end() ? known->second : handle->GetMatrix();
    Mat4f local;
    if (!world) {
      local = WithChannel(object->GetCurrentLTK(), channel, value).Compose();
    } else {
      CDataObject* parent = object->GetParent();
      // A parent that is no 3D object counts as identity, which makes the global matrix and the
      // local one the same.
      const Mat4f parentGlobal = parent && parent->IsKindOf(CObject3D::ClassReg())
                                     ? static_cast<CObject3D*>(parent)->GetCurrentGTT().matrix
                                     : Mat4f(1.f);
      const Mat4f global =
          WithChannel(CMRSKey::Decompose(object->GetCurrentGTT().matrix), channel, value).Compose();
      // A global matrix is the parent's global times the local, so the inverse goes on the left.
      // With the parent at x 10 and a wanted global x of 12, the local x becomes 2.
      local = glm::inverse(parentGlobal) * global;
    }
    handle->SetMatrix(local);
    // Chosen so that local times delta equals old. If the parent goes from x 2 to x 5, delta is a
    // shift of -3; a child at x 1 moves to -2, and 5 - 2 is still 2 + 1.
    const Mat4f delta = glm::inverse(local) * old;
    memo.emplace(object, local);
    if (!pivot || object->IsKindOf(CCameraAnimated::ClassReg())) continue;
    for (CDataObject* child : object->GetChildren()) {
      if (!child->IsKindOf(CObject3D::ClassReg())) continue;
      auto* child3D = static_cast<CObject3D*>(child);
      std::unique_ptr<TransformMatrixAccessBase> childHandle(child3D->GetEditMatrixAccess());
      if (!childHandle) continue;
      const auto seen = memo.find(child3D);
      // A child already written in this run supplies its recorded matrix, so the compensation
      // builds on that edit.
      const Mat4f childOld = seen != memo.end() ? seen->second : childHandle->GetMatrix();
      const Mat4f compensated = delta * childOld;
      childHandle->SetMatrix(compensated);
      memo.emplace(child3D, compensated);
    }
  }
}

// ---- ResetChannelValue ----

void CActionResetChannelValue::Execute(const CParamListBase& params, CParamList**) {
  CAnimStack* stack = nullptr;
  unsigned int mask = 0;
  params.ReadParams(2, new CReadParameterDirect<CAnimStack*>(&stack),
                    new CReadParameterDirect<unsigned int>(&mask));
  StaticExecute(stack, mask);
}

void CActionResetChannelValue::StaticExecute(CAnimStack* stack, unsigned mask) {
  if (!stack || stack->GetTimeArraySize() == 0) return;
  const std::vector<uint8_t> bytes = SelectedKeyBytes(stack);
  // Index of the last time entry: 6 entries give 5. The size test above keeps this unsigned
  // subtraction from wrapping round at zero.
  const unsigned n = stack->GetTimeArraySize() - 1;
  bool anySelected = false;
  for (uint8_t byte : bytes) anySelected = anySelected || byte;
  for (CObject3D* object : SelectedObjects(SceneOf(stack))) {
    CAnimTrackBase* track = TrackOf(stack, object);
    if (!track) continue;
    CController3D* constraint = object->GetConstraint();
    // This branch goes on to the plain reset at the end of the loop, unlike a constraint that
    // resets its own track, which skips it.
    if (object->IsKindOf(CCameraAnimated::ClassReg()) || IsKindOfNamed(object, "CCameraTarget")) {
      // The camera's target keeps the keys reset here instead of replacing them from the looker's
      // position at the end of the command.
      CController3D* target =
          IsKindOfNamed(constraint, "CCameraTarget")
              ? constraint
              : (object->IsKindOf(CController3D::ClassReg()) ? static_cast<CController3D*>(object) : nullptr);
      if (CAnimTrackBase* targetTrack = target ? target->GetTrack(stack) : nullptr) {
        CArrayAccessorTrackElements<CSmartPointer<CKeyBase>> keys(targetTrack, CAnimTrackBase::__KeyList);
        for (size_t k = 0; k < bytes.size(); ++k)
          if (bytes[k]) keys.MarkElement(static_cast<uint32_t>(k));
        // Left alone when no key is selected, since nothing is reset then.
        if (anySelected) target->SetIgnoreLookerPositionReplace(true);
      }
    } else if (constraint) {
      CAnimTrackBase* own = constraint->GetTrack(stack);
      // True means the constraint's track has taken the reset, so the object's own track is
      // skipped. False, or a constraint without a track, falls through to the plain reset.
      if (own && own->ResetChannel(mask, own, n, bytes)) continue;
    }
    // The byte array follows the layer's entries and can be longer than the track, hence the key
    // count test.
    for (size_t k = 0; k < bytes.size(); ++k)
      if (bytes[k] && k < track->GetKeyCount()) track->ResetValue(static_cast<unsigned>(k), mask);
  }
}

bool CActionResetChannelValue::CanSelfExec() {
  CDataObject* last = LastSelected();
  if (!last || !last->IsKindOf(CObject3D::ClassReg())) return false;
  // An empty mask would leave the command nothing to reset.
  if (CTransformDialog::GetChannelSelectionOrAll() == 0) return false;
  CAnimStack* stack = CurrentStack();
  return stack && !IsKindOfNamed(stack, "CAnimStackAudio") && HasSelectedKeyOrNoSelection(stack);
}

void CActionResetChannelValue::SelfExec() {
  CAnimStack* stack = CurrentStack();
  // The layer is looked up and tested again here, so this does not depend on an earlier
  // CanSelfExec.
  if (!stack) return;
  // The order and types must match what Execute reads: the stack first, then the mask.
  CUserActionManager::Get()->ExecuteAction(
      ActionInfo,
      CParamList(2, new CParameterDirect<CAnimStack*>(stack),
                 new CParameterDirect<unsigned int>(CTransformDialog::GetChannelSelectionOrAll())),
      nullptr);
}

// ---- SetFOVChannelValue ----

void CActionSetFOVChannelValue::Execute(const CParamListBase& params, CParamList**) {
  CAnimStack* stack = nullptr;
  unsigned int channel = 0;
  float value = 0.f;
  params.ReadParams(3, new CReadParameterDirect<CAnimStack*>(&stack),
                    new CReadParameterDirect<unsigned int>(&channel),
                    new CReadParameterDirect<float>(&value));
  StaticExecute(stack, channel, value);
}

void CActionSetFOVChannelValue::StaticExecute(CAnimStack* stack, unsigned channel, float value) {
  if (!stack) return;
  const std::vector<unsigned> keys = WritableKeys(stack);
  for (CObject3D* object : SelectedObjects(SceneOf(stack))) {
    // The cast below relies on this test; other selected objects have no field of view to write.
    if (!object->IsKindOf(CCameraAnimated::ClassReg())) continue;
    for (unsigned key : keys) static_cast<CCameraAnimated*>(object)->SetFOVValue(channel, stack, key, value);
  }
}

// ---- EditControllerChannels ----

void CActionEditControllerChannels::Execute(const CParamListBase& params, CParamList**) {
  CAnimStack* stack = nullptr;
  unsigned int mask = 0;
  bool enable = false;
  params.ReadParams(3, new CReadParameterDirect<CAnimStack*>(&stack),
                    new CReadParameterDirect<unsigned int>(&mask), new CReadParameterDirect<bool>(&enable));
  StaticExecute(stack, mask, enable);
}

// Any one rotation bit brings in the other two; a mask without rotation bits comes back unchanged.
unsigned CActionEditControllerChannels::WidenToAdapters(unsigned mask) {
  // The three rotation channels are one quaternion: keying one keys them all.
  if (mask & TrackTypeMRS::RotateXYZ) mask |= TrackTypeMRS::RotateXYZ;
  return mask;
}

void CActionEditControllerChannels::StaticExecute(CAnimStack* stack, unsigned mask, bool enable) {
  if (!stack) return;
  mask = WidenToAdapters(mask);
  for (CObject3D* object : SelectedObjects(SceneOf(stack))) {
    CAnimTrackBase* track = TrackOf(stack, object);
    if (!track) continue;
    // Keeps just the channels whose state would change. With mask 0110 and a track keying 0011,
    // enabling leaves 0100 and disabling leaves 0010.
    uint32_t bits = enable ? mask & ~track->GetChannelMask() : mask & track->GetChannelMask();
    // The object has its say on the bits before the track is touched; if none remain, the track is
    // left as it is.
    object->UpdateAvailableTrackMask(bits);
    if (bits) track->EnableOrDisableChannel(enable, bits);
  }
}
