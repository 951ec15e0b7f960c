/*
 * Creates an IK controller over a chain of scene objects, given the chain's two ends. From the
 * interface, the ends come from the selection: IsSelectionValid checks and orders them, and
 * SelfExec passes them to the action manager as the two parameters that Execute reads.
 * PublicExecute does the work and checks the chain again, since its callers may bring any two
 * objects. It places the controller under the character, adds tracks to the layers that animate
 * the chain, fills their keys' reference records and leaves the controller selected.
 */
#include "rig/ActionAddIK.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/workspace/WorkspaceManager.h"
#include "rig/AnimTrackIK_VK.h"
#include "rig/ControllerIK.h"
#include "rig/KeyIK.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "ui/dialogs/DialogManager.h"

#include <vector>

CUserActionInfo<CActionAddConstrainedStringController3D> CActionAddConstrainedStringController3D::ActionInfo(
    "CActionAddConstrainedStringController3D", 0);
CUserActionInfo<CActionAddIK> CActionAddIK::ActionInfo("CActionAddIK", 0);

namespace {

CScene* CurrentScene() {
  const CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot();
  return workspace ? scenedocument::AsScene(workspace->GetCurrentSceneObject()) : nullptr;
}

CObject3D* AsObject3D(CDataObject* object) {
  return object && object->IsObject3D() ? static_cast<CObject3D*>(object) : nullptr;
}

// Every object from `bottom`'s parent up to `top` (included) is one of its character's objects;
// with `free`, none is driven by a controller yet. The number of objects from top to bottom, both
// included, goes to `count`.
bool ChainAbove(const CObject3D* top, const CObject3D* bottom, bool free, unsigned& count) {
  // The count starts at 1 for `bottom`, which is itself not tested. For Hip > Spine > Hand with
  // Hip as `top`, Spine makes it 2 and Hip 3. It is meaningful only when the result is true, since
  // a failed walk leaves a partial count.
  count = 1;
  for (CDataObject* object = bottom->GetParent(); object; object = object->GetParent()) {
    const CObject3D* object3D = AsObject3D(object);
    if (!object3D || object3D->GetControllerIndex() == -1) return false;
    if (free && object3D->GetConstraint()) return false;
    ++count;
    if (object == top) return true;
  }
  return false;
}

// Gives the new controller a track in every layer of its character's animations that animates one
// of its chain objects; each key starts unlocked, the controller on the chain's end, with the
// chain's rig keys as its reference records. The rig layer's track came with the controller's
// place among the character's controllers.
void AddTracks(CControllerIK* controller, CCharacter* character) {
  std::vector<CAnimStack*> stacks;
  character->GetChildrenOfKindRec(stacks);
  const CReferenceArray<CObject3D>& chain = controller->GetJointsString();
  for (CAnimStack* stack : stacks) {
    // A layer that already holds a track for this controller, as the rig layer does, must not get
    // a second one.
    if (controller->GetTrack(stack)) continue;
    bool animatesChain = false;
    // One animated chain object is enough, so the search stops at the first. Empty chain entries
    // are skipped.
    for (size_t i = 0; i < chain.GetCount() && !animatesChain; ++i)
      animatesChain = chain.GetAt(i) && chain.GetAt(i)->GetTrack(stack);
    if (!animatesChain) continue;
    controller->CreateTrack(stack);
  }
  // Runs after the loop so that it reaches the new tracks as well as those the controller already
  // had.
  CActionAddIK::TakeRigRecords(controller, character);
}

}  // namespace

void CActionAddConstrainedStringController3D::Execute(const CParamListBase&, CParamList**) {}

// Searches all IK tracks below the character and keeps those whose target is `controller`, so the
// keys of other controllers stay as they are.
void CActionAddIK::TakeRigRecords(CControllerIK* controller, CCharacter* character) {
  std::vector<CAnimTrackIK_VK*> tracks;
  character->GetChildrenOfKindRec(tracks);
  for (CAnimTrackIK_VK* track : tracks) {
    if (track->GetTarget() != controller) continue;
    CArrayAccessorTrackElements<CSmartPointer<CKeyBase>> keys(track, CAnimTrackBase::__KeyList);
    for (uint32_t k = 0; k < track->GetKeyCount(); ++k) {
      CKeyIK* key = track->GetKeyIK(k);
      if (!key) continue;
      // The key is marked before its records change; keep this order.
      keys.MarkElement(k);
      key->SetRefArrayDefaultValues();
    }
  }
}

// `root` and `end` may be null. They are written as soon as two selections are found, even if a
// later check fails, so only a true result makes them a usable chain. With no scene or another
// number of selections they stay untouched.
bool CActionAddConstrainedStringController3D::IsSelectionValid(CObject3D** root, CObject3D** end,
                                                               bool forIK) {
  CScene* scene = CurrentScene();
  if (!scene) return false;
  std::vector<CSelection*> selections;
  CSelectionManager::Get(scene)->GetSelectionList(selections, nullptr);
  if (selections.size() != 2) return false;
  CObject3D* top = AsObject3D(selections[0] ? selections[0]->GetParent() : nullptr);
  CObject3D* bottom = AsObject3D(selections[1] ? selections[1]->GetParent() : nullptr);
  auto report = [&] {
    if (root) *root = top;
    if (end) *end = bottom;
  };
  report();
  if (!top || !bottom) return false;
  if (!forIK && (!top->IsKindOf(CJoint::ClassReg()) || !bottom->IsKindOf(CJoint::ClassReg()))) return false;
  // The user may pick the ends in either order. If neither is above the other, the swap does not
  // help and the test below rejects the pair.
  if (!top->IsAncestor(bottom)) std::swap(top, bottom);
  report();
  if (top == bottom || !top->IsAncestor(bottom)) return false;
  if (!CCharacter::FindCharacter(top)) return false;
  unsigned count = 0;
  if (!ChainAbove(top, bottom, true, count)) return false;
  // Without `forIK` the chain needs two objects between its ends: a chain of three is refused, one
  // of four accepted. For IK a parent and its direct child, count 2, will do.
  return forIK || count >= 4;
}

bool CActionAddConstrainedStringController3D::CanSelfExecCommon(bool forIK) {
  const CDialogManager* dialogs = CDialogManager::GetOrNot();
  if (!dialogs || dialogs->GetInterfaceContext() != 0) return false;
  CObject3D* top = nullptr;
  // `top` is non-null once this succeeds, which the transform mode query below relies on.
  if (!IsSelectionValid(&top, nullptr, forIK)) return false;
  const int mode = top->GetCurrentTransformMode(false);
  return mode == 2 || mode == 4;
}

void CActionAddIK::Execute(const CParamListBase& params, CParamList**) {
  CObject3D* a = nullptr;
  CObject3D* b = nullptr;
  params.ReadParams(2, new CReadParameterDirect<CObject3D*>(&a), new CReadParameterDirect<CObject3D*>(&b));
  PublicExecute(a, b);
}

bool CActionAddIK::CanSelfExec() {
  return CanSelfExecCommon(true);
}

void CActionAddIK::SelfExec() {
  CObject3D* top = nullptr;
  CObject3D* bottom = nullptr;
  // The result is not looked at here: PublicExecute returns null for missing ends and for ends
  // that form no chain.
  IsSelectionValid(&top, &bottom, true);
  CUserActionManager::Get()->ExecuteAction(
      ActionInfo,
      CParamList(2, new CParameterDirect<CObject3D*>(top), new CParameterDirect<CObject3D*>(bottom)),
      nullptr);
}

// Takes the ends in either order. All checks come before the controller is created, so a null
// result leaves the scene unchanged.
CControllerIK* CActionAddIK::PublicExecute(CObject3D* a, CObject3D* b) {
  if (!a || !b) return nullptr;
  CObject3D* top = a->IsAncestor(b) ? a : b;
  CObject3D* bottom = top == a ? b : a;
  if (top == bottom || !top->IsAncestor(bottom)) return nullptr;
  unsigned count = 0;
  // Unlike the selection check, this accepts a chain whose objects already have a constraint.
  if (!ChainAbove(top, bottom, false, count)) return nullptr;
  CCharacter* character = CCharacter::FindCharacter(top);
  if (!character) return nullptr;

  auto* controller = CControllerIK::Create_();
  controller->SetParent(character);
  // AddTracks reads the chain back from the controller, so Init must have received the ends first.
  controller->Init(top, bottom);
  AddTracks(controller, character);

  // Deselecting comes first; afterwards it would also drop the new controller.
  if (CScene* scene = scenedocument::SceneOf(character))
    CSelectionManager::Get(scene)->DeselectAllControllers();
  CSelection::SelectObject(controller);
  return controller;
}
