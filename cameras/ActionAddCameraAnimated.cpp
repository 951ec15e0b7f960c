/*
 * Builds a camera, a hidden joint in front of it and a target on the chain between the two.
 * Execute picks or creates the character, puts the camera into it and passes it to
 * AddCameraTargetAndHideJoint, which adds the joint and leaves target and tracks to
 * AddCameraTarget. The camera must be in a character before either helper is called, since both
 * give null otherwise.
 */
#include "cameras/ActionAddCameraAnimated.h"

#include "animation/AnimStack.h"
#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/text/LocalString.h"
#include "app/workspace/WorkspaceManager.h"
#include "cameras/CameraTarget.h"
#include "rig/ActionAddIK.h"
#include "rig/HideJointForLooker.h"
#include "scene/CameraAnimated.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"

#include <glm/matrix.hpp>

#include <vector>

CUserActionInfo<CActionAddCameraAnimated> CActionAddCameraAnimated::ActionInfo("CActionAddCameraAnimated", 0);

namespace {

// "Camera_01" and "Camera_Target_01".
constexpr uint32_t kTextCameraName = 1;
constexpr uint32_t kTextTargetName = 2;

CScene* CurrentScene() {
  const CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot();
  return workspace ? scenedocument::AsScene(workspace->GetCurrentSceneObject()) : nullptr;
}

// The character of the last selected object of `scene`, or null.
CCharacter* CharacterOfLastSelection(CScene* scene) {
  // A selection is a child of the object it selects, so its parent is that object.
  CSelection* last = CSelectionManager::Get(scene)->GetLastSelection();
  CDataObject* object = last ? last->GetParent() : nullptr;
  return object ? CCharacter::FindCharacter(object) : nullptr;
}

}  // namespace

void CActionAddCameraAnimated::Execute(const CParamListBase&, CParamList**) {
  CScene* scene = CurrentScene();
  if (!scene) return;
  CCharacter* character = CharacterOfLastSelection(scene);
  // Also true when something is selected that belongs to no character.
  const bool newCharacter = character == nullptr;
  if (newCharacter) {
    character = CCharacter::Create_();
    character->SetParent(scene);
  }
  auto* camera = CCameraAnimated::Create_();
  camera->SetLTM(Mat4f(1.f));
  camera->SetParent(character);
  camera->SetName(CAtom(QString(CLocalString(kTextCameraName))));
  // Reads the name back from the camera, so the two agree even if SetName altered the text.
  if (newCharacter) character->SetName(camera->GetName());
  AddCameraTargetAndHideJoint(camera);
  // The scene lists the new camera, so that views can show it.
  camera->GetCameraId();
}

void CActionAddCameraAnimated::SelfExec() {
  CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(), nullptr);
}

CCameraTarget* CActionAddCameraAnimated::AddCameraTargetAndHideJoint(CCameraAnimated* camera) {
  if (!camera || !CCharacter::FindCharacter(camera)) return nullptr;
  auto* joint = CHideJointForLooker::Create_();
  // Aligned with the character: the camera's own turn is taken out of the joint's rotation.
  Mat4f pose(1.f);
  camera->GetBindPoseOrBuildPoseCTM(pose);
  Mat4f local = glm::inverse(pose);
  // Overwrites the inverse's translation and keeps only its rotation, so the camera's position has
  // no effect: the joint is always at (0, 0, -40) in the camera's space.
  local[3] = Vec4f(0.f, 0.f, -CCameraTarget::_sDefaultDistance, 1.f);
  joint->SetLTM(local);
  joint->SetParent(camera);
  return AddCameraTarget(camera, joint);
}

CCameraTarget* CActionAddCameraAnimated::AddCameraTarget(CCameraAnimated* camera,
                                                         CHideJointForLooker* joint) {
  CCharacter* character = camera ? CCharacter::FindCharacter(camera) : nullptr;
  if (!character || !joint) return nullptr;
  auto* target = CCameraTarget::Create_();
  target->SetParent(character);
  target->Init(camera, joint);
  target->SetName(CAtom(QString(CLocalString(kTextTargetName))));
  // Tracks in the layers that animate the camera, each IK key taking the chain's rig keys as its
  // reference records.
  std::vector<CAnimStack*> stacks;
  character->GetChildrenOfKindRec(stacks);
  for (CAnimStack* stack : stacks) {
    stack->CleanTrackList();
    // A layer that does not animate the camera gets no track for the joint or the target.
    if (!camera->GetTrack(stack)) continue;
    if (!joint->GetTrack(stack)) joint->CreateTrack(stack);
    if (!target->GetTrack(stack)) target->CreateTrack(stack);
    stack->CleanTrackList();
  }
  // Must follow the loop, because it works on the target's tracks created there.
  CActionAddIK::TakeRigRecords(target, character);
  return target;
}
