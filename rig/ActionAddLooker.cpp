/*
 * Puts look-at controllers on the selected joints. SelfExec derives one axis from the first
 * selected joint and sends it through the action manager; Execute then reads the selection again
 * and calls PublicExecute for each joint. PublicExecute builds the hidden target joint first, then
 * the controller on the chain between the two, and the tracks last, since they are made for both
 * objects.
 */
#include "rig/ActionAddLooker.h"

#include "rig/ActionAddIK.h"

#include "animation/AnimStack.h"
#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/workspace/WorkspaceManager.h"
#include "rig/HideJointForLooker.h"
#include "rig/Looker.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"

#include <glm/geometric.hpp>

#include <cmath>
#include <vector>

CUserActionInfo<CActionAddLooker> CActionAddLooker::ActionInfo("CActionAddLooker", 0);

namespace {

// The hidden joint lies this many times the joint's distance to its parent joint away.
constexpr float kDistanceFactor = 9.f;
// Its distance for a joint without a parent joint.
constexpr float kDefaultDistance = 60.f;

CJoint* AsJoint(CDataObject* object) {
  return object && object->IsKindOf(CJoint::ClassReg()) ? static_cast<CJoint*>(object) : nullptr;
}

// The selected joints of the current scene, in selection order.
std::vector<CJoint*> SelectedJoints() {
  std::vector<CJoint*> joints;
  const CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot();
  CScene* scene = workspace ? scenedocument::AsScene(workspace->GetCurrentSceneObject()) : nullptr;
  // Without a current scene the list stays empty: Execute then does nothing and SelfExec falls
  // back to axis 0.
  if (!scene) return joints;
  std::vector<CSelection*> selections;
  CSelectionManager::Get(scene)->GetSelectionList(selections, nullptr);
  for (CSelection* selection : selections)
    if (CJoint* joint = AsJoint(selection ? selection->GetParent() : nullptr)) joints.push_back(joint);
  return joints;
}

Vec3f BindOrBuildPosition(const CObject3D& object) {
  Mat4f matrix(1.f);
  object.GetBindPoseOrBuildPoseCTM(matrix);
  return Vec3f(matrix[3]);
}

// Gives the controller and its hidden joint a track in every layer of the character's animations
// that animates the turning joint; each IK key takes the chain's rig keys as its reference records.
void AddTracks(CLooker* looker, CJoint* joint, CObject3D* hidden, CCharacter* character) {
  std::vector<CAnimStack*> stacks;
  character->GetChildrenOfKindRec(stacks);
  for (CAnimStack* stack : stacks) {
    // The layers' track lists do not hold the two new objects yet.
    stack->CleanTrackList();
    // A stack that does not animate the turning joint gets no track for the new objects either.
    if (!joint->GetTrack(stack)) continue;
    if (!hidden->GetTrack(stack)) hidden->CreateTrack(stack);
    if (!looker->GetTrack(stack)) looker->CreateTrack(stack);
    stack->CleanTrackList();
  }
  // Runs after the loop because it works on the controller's keys in the whole character, so every
  // track must exist by then.
  CActionAddIK::TakeRigRecords(looker, character);
}

}  // namespace

void CActionAddLooker::Execute(const CParamListBase& params, CParamList**) {
  unsigned axis = 0;
  params.ReadParams(1, new CReadParameterDirect<unsigned>(&axis));
  for (CJoint* joint : SelectedJoints()) PublicExecute(joint, axis);
}

void CActionAddLooker::SelfExec() {
  const std::vector<CJoint*> joints = SelectedJoints();
  // All selected joints share this axis, even where another joint's own child lies in a different
  // direction.
  const unsigned axis = joints.empty() ? 0u : AxisTowardFirstChild(*joints.front());
  CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(1, new CParameterDirect<unsigned>(axis)),
                                           nullptr);
}

unsigned CActionAddLooker::AxisTowardFirstChild(const CJoint& joint) {
  for (CDataObject* child : joint.GetChildren()) {
    const CJoint* childJoint = AsJoint(child);
    // A hidden joint left by an earlier controller is also a child joint; counting it would let
    // the old aim decide the new axis.
    if (!childJoint || childJoint->IsKindOf(CHideJointForLooker::ClassReg())) continue;
    const Vec3f offset(childJoint->GetBindPoseOrBuildPoseLTM()[3]);
    unsigned axis = 0;
    // The strict comparison keeps the lower axis on a tie. An offset of (1, -8, 3) selects
    // component 1, which is negative, so the result is 4 (-Y).
    for (unsigned c = 1; c < 3; ++c)
      if (std::fabs(offset[c]) > std::fabs(offset[axis])) axis = c;
    return offset[axis] < 0.f ? axis + 3 : axis;
  }
  return 0;
}

CLooker* CActionAddLooker::PublicExecute(CJoint* joint, unsigned axis) {
  CCharacter* character = joint ? CCharacter::FindCharacter(joint) : nullptr;
  if (!character) return nullptr;
  float length = kDefaultDistance;
  if (const CJoint* parent = AsJoint(joint->GetParent()))
    length = kDistanceFactor * glm::distance(BindOrBuildPosition(*joint), BindOrBuildPosition(*parent));
  if (axis > 2) length = -length;

  auto* hidden = CHideJointForLooker::Create_();
  Mat4f local = hidden->GetLTM();
  // Only the translation is replaced. For a joint 5 units from its parent joint and axis 4, length
  // is -45 and goes into component 4 % 3 = 1, giving (0, -45, 0).
  local[3] = Vec4f(0.f, 0.f, 0.f, 1.f);
  local[3][axis % 3] = length;
  hidden->SetLTM(local);
  hidden->SetParent(joint);

  auto* looker = CLooker::Create_();
  looker->SetParent(character);
  // The hidden joint already hangs under the turning joint here, so the chain between the two ends
  // exists when Init receives them.
  looker->Init(joint, hidden);
  looker->SetName(CAtom(QStringLiteral("Looker_") + joint->GetName().GetName()));
  AddTracks(looker, joint, hidden, character);
  return looker;
}
