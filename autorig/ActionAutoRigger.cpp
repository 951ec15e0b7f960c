// The skeleton generation as a whole: the checks, the order of the body parts, the re-voxelised
// hand, the joint order and orientation, the removal of the finger tip joints and the skin
// binding. The body parts are in AutoRigSpine.cpp, AutoRigLimbs.cpp and AutoRigHand.cpp.
#include "autorig/ActionAutoRigger.h"

#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"
#include "app/services/LogProgressManager.h"
#include "autorig/AutoRiggerDialogManager.h"
#include "autorig/HotPoint.h"
#include "mesh/Mesh.h"
#include "mesh/MeshFn.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Transform.h"
#include "skinning/ActionBindSkin.h"
#include "skinning/ActionBindSkinEx.h"
#include "skinning/VoxelManager.h"

#include <QElapsedTimer>

#include <glm/geometric.hpp>

#include <algorithm>

CUserActionInfo<CActionAutoRigger> CActionAutoRigger::ActionInfo("CActionAutoRigger", 0);

namespace {

// Shared by all runs: `Execute` passes it to the voxel grid of the whole body.
int32_t g_bodyVoxelBudget = CActionAutoRigger::BodyVoxelBudget;

// Positions in the hotpoint array. The first five are required, and entries from `FirstTip` on are
// finger tips. Ankle, shoulder and wrist must stay adjacent, because the side check loops from
// `Ankle` to `Wrist`.
enum HotPointRole { Pelvis = 0, Neck = 1, Ankle = 2, Shoulder = 3, Wrist = 4, FirstTip = 5 };

void Progress(float percent) {
  if (CLogProgressManager* log = CLogProgressManager::Get()) log->UpdateProgress(percent);
}

// Posts `text` as a warning and hands the caller the failure list.
void Refuse(const QString& text, CParamList** results) {
  CLogProgressManager::Get()->PostLogMessage(text, CLogProgressManager::LogWarning, false);
  // A list holding a single true tells the caller that the run failed; a run that succeeds leaves
  // `*results` untouched.
  if (results) *results = new CParamList(1, new CParameterDirect<bool>(true));
}

}  // namespace

void CActionAutoRigger::SetBodyVoxelBudget(int32_t budget) {
  // Zero or a negative budget restores the default.
  g_bodyVoxelBudget = budget > 0 ? budget : BodyVoxelBudget;
}

int32_t CActionAutoRigger::GetBodyVoxelBudget() {
  return g_bodyVoxelBudget;
}

// Makes a joint with no rotation of its own, `translation` away from its parent. Along a chain of
// such unrotated joints, the offset between two positions can be used directly as the child's
// translation, which is how `Execute` places most joints.
CJoint* CActionAutoRigger::ManualJointFit(const QString& name, CDataObject* parent,
                                          const Vec3f& translation) {
  CJoint* joint = CJoint::Create_();
  Mat4f local(1.f);
  local[3] = Vec4f(translation, 1.f);
  // The matrix and the name first: joining the character copies the local matrix into its poses.
  SetMemberValue(joint, CObject3D::__LTM, local);
  SetMemberValue(joint, CDataObject::__Name, CAtom(name));
  joint->SetParent(parent);
  return joint;
}

Vec3f CActionAutoRigger::JointPosition(const CObject3D* joint) {
  if (!joint) return Vec3f(0.f);
  Mat4f matrix(1.f);
  joint->GetBindPoseOrBuildPoseCTM(matrix);
  return Vec3f(matrix[3]);
}

Vec3f CActionAutoRigger::HotPointPosition(const CObject3D* hotPoint) {
  return hotPoint ? Vec3f(hotPoint->GetNoPoseGTT().matrix[3]) : Vec3f(0.f);
}

Vec3f CActionAutoRigger::GetJointToHotPointDirection(const CObject3D* joint, const CObject3D* hotPoint) {
  // A null joint or hotpoint counts as the origin.
  return HotPointPosition(hotPoint) - JointPosition(joint);
}

// Compares the sign of x at the ankle, shoulder and wrist; the pelvis and neck are not looked at.
// The ankle sets `side`, even when the answer is then false: x of 0.1, 0.2 and -0.3 gives
// `SideLeft` and false. An x of exactly 0 counts as right.
bool CActionAutoRigger::AreHotPointsOnTheSameSide(const CReferenceArray<CHotPoint>& hotPoints,
                                                  SkeletonSide& side) {
  if (hotPoints.GetCount() < FirstTip) return false;
  for (size_t i = Ankle; i <= Wrist; ++i) {
    const SkeletonSide here = HotPointPosition(hotPoints.GetAt(i)).x > 0.f ? SideLeft : SideRight;
    if (i == Ankle)
      side = here;
    else if (here != side)
      return false;
  }
  return true;
}

// One hotpoint outside the grid or in a useless cell is enough to fail; an empty array passes. The
// answer depends on the grid the voxel manager currently holds.
bool CActionAutoRigger::AreHotPointsInUsefulVoxel(const CReferenceArray<CHotPoint>& hotPoints) {
  const VoxelManager* voxels = VoxelManager::Get();
  for (size_t i = 0; i < hotPoints.GetCount(); ++i) {
    const Voxel* cell = voxels->GetVoxelFromPosition(HotPointPosition(hotPoints.GetAt(i)), true);
    if (!cell || cell->state == Voxel::Useless) return false;
  }
  return true;
}

// Checks the input, voxelises the meshes as one body, places the joints from parent to child, then
// orders and orients them and binds the skin. The order matters: each joint's translation is
// measured from a parent already placed, and the binding reads the joint array as it stands after
// the tip joints are gone.
void CActionAutoRigger::Execute(const CParamListBase& params, CParamList** results) {
  QElapsedTimer timer;
  timer.start();
  int type = UE4Skeleton, spineCount = 1, phalanxCount = 1;
  bool fingers = false, eraseHotPoints = false;
  params.ReadParams(5, new CReadParameterDirect<int>(&type), new CReadParameterDirect<int>(&spineCount),
                    new CReadParameterDirect<bool>(&fingers), new CReadParameterDirect<int>(&phalanxCount),
                    new CReadParameterDirect<bool>(&eraseHotPoints));
  // The list holds only this run's tip joints, since everything in it is erased near the end.
  _tipJoints.clear();

  // Nothing is changed before every input is known to be there.
  CAutoRiggerDialogManager* state = CAutoRiggerDialogManager::Get();
  CCharacter* character = state ? state->GetCharacterToAutoRig() : nullptr;
  std::vector<CMesh*> meshes;
  uint32_t vertexCount = 0;
  if (state)
    for (size_t i = 0; i < state->GetMeshToAutoRigArray().GetCount(); ++i)
      if (CMesh* mesh = state->GetMeshToAutoRigArray().GetAt(i)) {
        meshes.push_back(mesh);
        vertexCount += static_cast<uint32_t>(mesh->GetVertexArray().size());
      }
  // The count alone is not enough: a null entry among the first five also refuses the run.
  bool allHotPoints = state && state->GetHotPointArray().GetCount() >= FirstTip;
  for (size_t i = 0; allHotPoints && i < FirstTip; ++i) allHotPoints = state->GetHotPointArray().GetAt(i);
  if (!character || meshes.empty() || vertexCount == 0 || !allHotPoints) {
    Refuse(QStringLiteral("Auto Rig needs a character, a mesh with vertices and the first five hotpoints"),
           results);
    return;
  }
  const CReferenceArray<CHotPoint>& hotPoints = state->GetHotPointArray();
  SkeletonSide side = SideRight;
  if (!AreHotPointsOnTheSameSide(hotPoints, side)) {
    Refuse(QStringLiteral("Auto Rig lateral hotpoints must be on the same side"), results);
    return;
  }
  CHotPoint* pelvis = hotPoints.GetAt(Pelvis);
  CHotPoint* neckPoint = hotPoints.GetAt(Neck);
  CHotPoint* ankle = hotPoints.GetAt(Ankle);
  CHotPoint* shoulderPoint = hotPoints.GetAt(Shoulder);
  CHotPoint* wrist = hotPoints.GetAt(Wrist);
  std::vector<CHotPoint*> tips;
  // Null entries are skipped, so a tip's place in `tips` can be lower than its place after
  // `FirstTip` in the array.
  for (size_t i = FirstTip; i < hotPoints.GetCount(); ++i)
    if (CHotPoint* tip = hotPoints.GetAt(i)) tips.push_back(tip);
  Vec3f armDirection = HotPointPosition(wrist) - HotPointPosition(shoulderPoint);
  // A wrist lying exactly on the shoulder gives a zero direction instead of a division by zero.
  armDirection = glm::length(armDirection) > 0.f ? glm::normalize(armDirection) : Vec3f(0.f);

  for (CMesh* mesh : meshes)
    if (mesh->FindCharacter_Tmp() != character) mesh->SetParent(character);
  character->UpdateControllerIndices();

  // The meshes as one, for the voxel grid; it never joins the document.
  CMesh* combined = CMesh::Create_();
  combined->SetParentWithoutAnyOtherChange(character);
  SetMemberValue(combined, CMesh::__BindPose, meshes.front()->GetBindPose());
  combined->SetSkinned(true);
  CMeshFn::InitABigMesh(meshes, combined);
  // One flag per vertex, counted over all meshes together, and all set; both binding steps below
  // receive them.
  std::vector<uint32_t> flags(vertexCount, 1u);
  uint32_t nx = 0, ny = 0, nz = 0;
  std::vector<Vec4f> positions;
  // Fills the grid that the body parts are placed with; its dimensions are passed on to
  // `VoxelizeHand`.
  VoxelManager::Get()->ComputeVoxels(*combined, 20.f, nx, ny, nz, positions, g_bodyVoxelBudget);
  // Takes the combined mesh off the joint array's dependents before the joints below join the
  // character.
  character->UnregisterArrayDep(CCharacter::__JointArray.GetNameAtom(), combined);

  GenerateJointsNames(JointNames, type, side);
  // Slots are addressed by joint index and stay null until their joint is made, so a parent's slot
  // must be filled before a child uses it.
  std::vector<CJoint*> joints(ToeIndex + 1, nullptr);
  joints[RootIndex] = ManualJointFit(JointNames[RootIndex], character, Vec3f(0.f));
  // The root sits at the character's origin without rotation, so the snapped pelvis position
  // serves as the translation itself.
  joints[HipsIndex] =
      ManualJointFit(JointNames[HipsIndex], joints[RootIndex], GetYZPlaneSnapPosition(pelvis));
  joints[LastSpineIndex] = CreateSpines(joints[HipsIndex], neckPoint, spineCount);
  joints[NeckIndex] =
      ManualJointFit(JointNames[NeckIndex], joints[LastSpineIndex],
                     GetYZPlaneSnapPosition(GetJointToHotPointDirection(joints[LastSpineIndex], neckPoint)));
  joints[HeadIndex] = CreateHead(joints[NeckIndex]);

  joints[ShoulderIndex] = CreateShoulder(joints[LastSpineIndex], shoulderPoint);
  joints[UpperArmIndex] = ManualJointFit(JointNames[UpperArmIndex], joints[ShoulderIndex],
                                         GetJointToHotPointDirection(joints[ShoulderIndex], shoulderPoint));
  joints[LowerArmIndex] = CreateElbow(wrist, joints[UpperArmIndex]);
  Progress(30.f);
  // Measured from the elbow just placed, so the hand ends on the wrist hotpoint wherever the elbow
  // came out. The foot is tied to the ankle in the same way below.
  joints[HandIndex] = ManualJointFit(JointNames[HandIndex], joints[LowerArmIndex],
                                     GetJointToHotPointDirection(joints[LowerArmIndex], wrist));

  joints[UpperLegIndex] = CreateUpperLeg(ankle, shoulderPoint, joints[HipsIndex], side);
  joints[LowerLegIndex] = CreateKnee(ankle, joints[UpperLegIndex]);
  joints[FootIndex] = ManualJointFit(JointNames[FootIndex], joints[LowerLegIndex],
                                     GetJointToHotPointDirection(joints[LowerLegIndex], ankle));
  Progress(50.f);
  joints[ToeIndex] = CreateToe(joints[FootIndex], joints[UpperLegIndex]);
  Progress(70.f);

  if (fingers) {
    // Replaces the body's voxels with a grid for the hand, so it must come after every body part
    // has been placed.
    VoxelizeHand(*combined, joints[HandIndex], armDirection, nx, ny, nz);
    CreateHand(joints, phalanxCount, 0, side, tips);
  }

  ReorderJoints(character, joints);
  // Orientation waits until all joints stand, because the translations above are offsets in
  // unrotated axes.
  OrientAutoriggerJoints(character, joints, type, side);

  if (eraseHotPoints) {
    // The hotpoints can go here because nothing further down reads their positions. The count is
    // taken once, before the erasing starts.
    const size_t count = hotPoints.GetCount();
    for (size_t i = 0; i < count; ++i)
      if (CHotPoint* hotPoint = hotPoints.GetAt(i)) hotPoint->Erase();
    CRefArrayAccessor<CHotPoint> accessor(state, CAutoRiggerDialogManager::__HotPointArray);
    accessor.ReorderRCP({});
  }

  // The tip joints only served to aim the last phalanges; joints made before the run stay,
  // whatever their names.
  for (auto tip = _tipJoints.rbegin(); tip != _tipJoints.rend(); ++tip) (*tip)->Erase();
  // The pointers now refer to erased joints and must not be kept for the next run.
  _tipJoints.clear();

  // Collected from the character's whole joint array, so joints that existed before the run take
  // part in the binding too. The erased tips do not, and the root is removed next.
  std::vector<CJoint*> binding;
  const CReferenceArray<CJoint>& jointArray = character->GetJointArray();
  for (size_t i = 0; i < jointArray.GetCount(); ++i)
    if (CJoint* joint = jointArray.GetAt(i)) binding.push_back(joint);
  const auto root = std::find(binding.begin(), binding.end(), joints[RootIndex]);
  if (root != binding.end()) binding.erase(root);
  // Runs parallel to `binding`: `indices[i]` is the character's index of `binding[i]`, which can
  // differ from i because the root was taken out.
  std::vector<uint32_t> indices;
  for (CJoint* joint : binding) {
    uint32_t index = 0;
    character->GetJointIndex(joint, index);
    indices.push_back(index);
  }
  character->UpdateControllerIndices();

  CActionBindSkin::PublicExecute(vertexCount, character, binding, indices, meshes, flags, 1, 99);
  CActionBindSkinEx::PublicExecute(vertexCount, character, meshes, flags);

  SetMemberValue(character, CCharacter::__CurrentPose, character->FindBindPose());
  SetMemberValue(character, CCharacter::__RigidModified, false);
  SetMemberValue(character, CCharacter::__SmoothModified, false);
  for (CMesh* mesh : meshes) {
    mesh->SetDoNotInvalidateRigidModified(true);
    mesh->SetDoNotInvalidateSmoothModified(true);
  }

  Progress(100.f);
  // Milliseconds to seconds: 1500 becomes 1.5.
  const double seconds = static_cast<double>(timer.elapsed()) * 0.001;
  CLogProgressManager::Get()->PostLogMessage(
      QStringLiteral("Half skeleton generated in %1 seconds.").arg(seconds, 0, 'g', -1),
      CLogProgressManager::LogInformation, false);
  // Kept until now because `VoxelizeHand` still needs it; the refusals above return before it is
  // created.
  combined->Destroy();
}
