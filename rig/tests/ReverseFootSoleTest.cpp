// Fitting a reverse foot's sole to the character's skinned foot, and the foot following rig-pose
// edits of its leg.

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/ReferenceArray.h"
#include "rig/ActionAddReverseFoot.h"
#include "rig/ControllerReverseFoot.h"
#include "rig/ReverseFootLocator_VK.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/tests/SceneTestSupport.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A character with a left leg whose ankle stands at (2, 1, 0) and whose ball joint lies 10 ahead of
// it (+Z) on the ground, a reverse foot on the leg laid out from the leg's proportions alone, and a
// skinned foot: vertices spanning x -2..8 (lateral -4..6 from the ankle) and z -3..17, weighted to
// the ankle or the ball joint, among vertices of the shin.
class ReverseFootSoleTest : public scenetest::SceneKeysFixture {
 protected:
  void SetUp() override {
    SceneKeysFixture::SetUp();
    _character = NewCharacter("Hero");
    _hip = Joint("hip", _character, Vec3f(2.f, 10.f, 0.f));
    _knee = Joint("knee", _hip, Vec3f(0.f, -5.f, 0.f));
    _ankle = Joint("ankle", _knee, Vec3f(0.f, -4.f, 0.f));
    _ball = Joint("ball_L", _ankle, Vec3f(0.f, -1.f, 10.f));
    Finalize("Rig");
    uint32_t index = 0;
    ASSERT_TRUE(_character->GetJointIndex(_knee, index));
    _kneeIndex = index;
    ASSERT_TRUE(_character->GetJointIndex(_ankle, index));
    _ankleIndex = index;
    ASSERT_TRUE(_character->GetJointIndex(_ball, index));
    _ballIndex = index;

    // Vertex 1 (weight 0.00001 on the ball) sets the left side; vertex 5 (0.000009) would widen it.
    _skin = SkinnedMesh("Skin", {
                                    {Vec3f(2.f, 5.f, 0.f), _kneeIndex, 1.f},
                                    {Vec3f(8.f, 0.5f, 4.f), _ballIndex, 0.00001f},
                                    {Vec3f(-2.f, 0.f, 2.f), _ankleIndex, 1.f},
                                    {Vec3f(1.f, 0.2f, -3.f), _ankleIndex, 0.5f},
                                    {Vec3f(3.f, 0.f, 17.f), _ballIndex, 1.f},
                                    {Vec3f(20.f, 0.f, 30.f), _ballIndex, 0.000009f},
                                });
    _sock = SkinnedMesh("Sock",
                        {{Vec3f(2.f, 2.f, 1.f), _kneeIndex, 1.f}, {Vec3f(2.f, 1.f, 1.f), _ankleIndex, 1.f}});
    _shirt = SkinnedMesh("Shirt", {{Vec3f(2.f, 12.f, 0.f), _kneeIndex, 1.f}});
    Finalize("Skin");
  }

  // A reverse foot on the leg laid out from the leg's proportions alone (the sole not fitted).
  void LaidOutFoot() {
    _foot = CControllerReverseFoot::Create_();
    {
      CRefArrayAccessor<CObject3D> chain(_foot, CControllerIK::__JointsString);
      for (CObject3D* joint : {static_cast<CObject3D*>(_hip), static_cast<CObject3D*>(_knee),
                               static_cast<CObject3D*>(_ankle), static_cast<CObject3D*>(_ball)})
        chain.Insert(chain.Array().GetCount(), joint);
    }
    _foot->SetParent(_character);
    _foot->Init(true);
    _foot->OnAfterConstructionPublic();
    Finalize("Add reverse foot");
  }

  struct Influence {
    Vec3f position;
    uint32_t joint;
    float weight;
  };
  // A skinned mesh under the character, bound in the reference pose; each vertex has its influence
  // and, when that is weak, the knee for the rest.
  CMesh* SkinnedMesh(const char* name, const std::vector<Influence>& influences) {
    CMesh* mesh = Make<CMesh>(name, _character);
    std::vector<Vec4f> vertices;
    std::vector<CVertexWeightArray> weights;
    for (const Influence& influence : influences) {
      vertices.emplace_back(influence.position, 1.f);
      CVertexWeightArray list;
      list.WeightArray.emplace_back(influence.joint, influence.weight);
      if (influence.weight < 1.f && influence.joint != _kneeIndex)
        list.WeightArray.emplace_back(_kneeIndex, 1.f - influence.weight);
      weights.push_back(list);
    }
    mesh->SetVertexArray(vertices);
    mesh->SetSkinned(true);
    SetMemberValue(mesh, CMesh::__SkinWeightArray, weights);
    SetMemberValue(mesh, CMesh::__RigidSkinWeightArray, weights);
    SetMemberValue(mesh, CMesh::__BindPose, CCharacterPose::BuildPoseFromRefPoseState(_character));
    return mesh;
  }

  CCharacterPose* Edited() const {
    if (CCharacterPose* pose = _character->GetCurrentPose()) return pose;
    return _character->FindBindPose();
  }
  Mat4f Global(const CObject3D* object, const CCharacterPose* pose) const {
    return _character->GetPoseCTM(pose, object);
  }
  Mat4f Global(unsigned locator, const CCharacterPose* pose) const {
    return Global(_foot->GetLocator(locator), pose);
  }
  static void ExpectNear(const Vec3f& actual, const Vec3f& expected, float tolerance = 1e-4f) {
    EXPECT_LT(glm::distance(actual, expected), tolerance)
        << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") instead of (" << expected.x << ", "
        << expected.y << ", " << expected.z << ")";
  }
  static void ExpectNear(const Mat4f& actual, const Mat4f& expected, float tolerance = 1e-4f) {
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r)
        EXPECT_NEAR(actual[c][r], expected[c][r], tolerance) << "[" << c << "][" << r << "]";
  }

  CCharacter* _character = nullptr;
  CJoint* _hip = nullptr;
  CJoint* _knee = nullptr;
  CJoint* _ankle = nullptr;
  CJoint* _ball = nullptr;
  uint32_t _kneeIndex = 0, _ankleIndex = 0, _ballIndex = 0;
  CMesh* _skin = nullptr;
  CMesh* _sock = nullptr;
  CMesh* _shirt = nullptr;
  CControllerReverseFoot* _foot = nullptr;
};

TEST_F(ReverseFootSoleTest, FootVerticesAreThoseWeightedToTheAnkleOrTheBall) {
  LaidOutFoot();
  std::vector<CMesh*> meshes;
  std::vector<std::vector<unsigned>> vertices;
  ASSERT_TRUE(_foot->AssociatedGeometry(meshes, vertices));
  // 0.00001 counts, 0.000009 does not; a mesh with only an ankle vertex is listed, one without any
  // foot vertex is not.
  EXPECT_EQ(meshes, (std::vector<CMesh*>{_skin, _sock}));
  EXPECT_EQ(vertices, (std::vector<std::vector<unsigned>>{{1, 2, 3, 4}, {1}}));

  // A mesh bound here is ignored until its smooth skinning has run.
  _skin->SetSkinnedWithPomelia(true);
  Finalize();
  meshes.clear();
  vertices.clear();
  ASSERT_TRUE(_foot->AssociatedGeometry(meshes, vertices));
  EXPECT_EQ(meshes, (std::vector<CMesh*>{_sock}));
  SetMemberValue(_skin, CMesh::__SmoothSkinningProcessed, true);
  Finalize();
  meshes.clear();
  vertices.clear();
  ASSERT_TRUE(_foot->AssociatedGeometry(meshes, vertices));
  EXPECT_EQ(meshes.size(), 2u);
}

TEST_F(ReverseFootSoleTest, TheSoleFitsTheFootsExtremesAndTheMarkersStay) {
  LaidOutFoot();
  CCharacterPose* pose = Edited();
  ASSERT_NE(pose, nullptr);
  Mat4f markersBefore[3];
  for (unsigned i = 0; i < 3; ++i)
    markersBefore[i] = Global(CControllerReverseFoot::LocatorSkeletonToes + i, pose);

  _foot->SetSoleFromMesh();
  Finalize("Fit the sole");

  // The controller under the ankle, facing +Z, X to the foot's left.
  const Mat4f controller = Global(_foot, pose);
  ExpectNear(Vec3f(controller[3]), Vec3f(2.f, 0.f, 0.f));
  ExpectNear(Vec3f(controller[2]), Vec3f(0.f, 0.f, 1.f));
  ExpectNear(Vec3f(controller[0]), Vec3f(1.f, 0.f, 0.f));
  const Vec3f expected[4] = {Vec3f(2.f, 0.f, -3.f), Vec3f(8.f, 0.f, 7.f), Vec3f(-2.f, 0.f, 7.f),
                             Vec3f(2.f, 0.f, 17.f)};
  for (unsigned i = 0; i < 4; ++i) {
    SCOPED_TRACE(CControllerReverseFoot::ItemName(static_cast<int>(i)).toStdString());
    ExpectNear(Vec3f(Global(i, pose)[3]), expected[i]);
    // Identity local rotations.
    const Mat4f* local = pose->GetMatrix(_foot->GetLocator(i)->GetControllerIndex());
    ASSERT_NE(local, nullptr);
    ExpectNear(Mat4f(glm::mat3(*local)), Mat4f(1.f), 1e-5f);
  }
  for (unsigned i = 0; i < 3; ++i) {
    SCOPED_TRACE(CControllerReverseFoot::ItemName(static_cast<int>(4 + i)).toStdString());
    ExpectNear(Global(CControllerReverseFoot::LocatorSkeletonToes + i, pose), markersBefore[i]);
  }
  // The reference pose gets the same pivots around an unturned controller.
  if (CCharacterPose* reference = _character->FindRefPose(); reference && reference != pose) {
    ExpectNear(Vec3f(Global(_foot, reference)[3]), Vec3f(2.f, 0.f, 0.f));
    for (unsigned i = 0; i < 4; ++i) ExpectNear(Vec3f(Global(i, reference)[3]), expected[i]);
  }
}

TEST_F(ReverseFootSoleTest, TheAddCommandFitsTheSoleToTheSkinnedFoot) {
  _foot = CActionAddReverseFoot::PublicExecute(_hip, _ball);
  Finalize("Add reverse foot");
  ASSERT_NE(_foot, nullptr);
  CCharacterPose* pose = Edited();
  ExpectNear(Vec3f(Global(_foot, pose)[3]), Vec3f(2.f, 0.f, 0.f));
  const Vec3f expected[4] = {Vec3f(2.f, 0.f, -3.f), Vec3f(8.f, 0.f, 7.f), Vec3f(-2.f, 0.f, 7.f),
                             Vec3f(2.f, 0.f, 17.f)};
  for (unsigned i = 0; i < 4; ++i) ExpectNear(Vec3f(Global(i, pose)[3]), expected[i]);
  // The markers on the joints, as the layout put them.
  ExpectNear(Global(CControllerReverseFoot::LocatorSkeletonPlant, pose), Global(_ball, pose));
  ExpectNear(Global(CControllerReverseFoot::LocatorSkeletonAnkle, pose), Global(_ankle, pose));
}

TEST_F(ReverseFootSoleTest, TheRigPosesKeysOfOtherObjectsComeBackAfterTheFitting) {
  CJoint* arm = Joint("arm", _character, Vec3f(5.f, 12.f, 0.f));
  Finalize("Arm");
  LaidOutFoot();
  CAnimation* rig = _character->GetRigPseudoAnim();
  ASSERT_NE(rig, nullptr);
  CAnimStack* stack = rig->GetCurrentStack();
  ASSERT_NE(stack, nullptr);
  CAnimTrackMRS* armTrack = TrackIn(stack, arm);
  ASSERT_NE(armTrack, nullptr);
  const CMRSKey turned(Vec3f(0.5f, 0.f, 0.f), glm::angleAxis(0.3f, Vec3f(0.f, 0.f, 1.f)), Vec3f(1.f));
  armTrack->GetKeyMRS(0)->SetMRS(turned);
  Finalize("Turn the arm");

  _foot->SetSoleFromMesh();
  Finalize("Fit the sole");
  EXPECT_TRUE(CMRSKey::IsEqual(armTrack->GetKeyMRS(0)->GetMRS(), turned));
  // The skin was read in the reference pose whatever the arm's rig key: the sole is the same.
  ExpectNear(Vec3f(Global(CControllerReverseFoot::LocatorSoleToes, Edited())[3]), Vec3f(2.f, 0.f, 17.f));
}

TEST_F(ReverseFootSoleTest, OneUndoRestoresTheLayoutBeforeTheFitting) {
  LaidOutFoot();
  CCharacterPose* pose = Edited();
  const std::vector<Mat4f> before = pose->GetMatrices();
  _foot->SetSoleFromMesh();
  Finalize("Fit the sole");
  EXPECT_NE(pose->GetMatrices(), before);
  Undo(_foot);
  ASSERT_EQ(pose->GetMatrices().size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    SCOPED_TRACE("slot " + std::to_string(i));
    ExpectNear(pose->GetMatrices()[i], before[i], 1e-6f);
  }
}

TEST_F(ReverseFootSoleTest, WithoutFootVerticesTheLayoutStays) {
  LaidOutFoot();
  for (CMesh* mesh : {_skin, _sock}) mesh->SetSkinned(false);
  Finalize();
  CCharacterPose* pose = Edited();
  const std::vector<Mat4f> before = pose->GetMatrices();
  _foot->SetSoleFromMesh();
  EXPECT_EQ(pose->GetMatrices(), before);
}

TEST_F(ReverseFootSoleTest, MovingTheBallInTheRigPoseReplacesMarkersAndController) {
  LaidOutFoot();
  CCharacterPose* pose = Edited();
  // The ball joint moved in the rig pose: 8 ahead and 3 to the right of the ankle.
  const Mat4f ankle = Global(_ankle, pose);
  const Mat4f moved = glm::inverse(ankle) * glm::translate(Mat4f(1.f), Vec3f(-1.f, 0.f, 8.f));
  ASSERT_TRUE(pose->EditMatrix(_ball, moved));
  // As the end of the editing action tells the controllers of the edited slots.
  pose->ForwardInfoFromModifiedCharacterIndices();
  Finalize("Move the ball");

  const Mat4f ball = Global(_ball, pose);
  ExpectNear(Global(CControllerReverseFoot::LocatorSkeletonPlant, pose), ball);
  ExpectNear(Global(CControllerReverseFoot::LocatorSkeletonAnkle, pose), Global(_ankle, pose));
  // The toe tip half a foot beyond the ball, in the ball's frame.
  ExpectNear(Vec3f(Global(CControllerReverseFoot::LocatorSkeletonToes, pose)[3]),
             Vec3f(ankle[3]) + 1.5f * (Vec3f(ball[3]) - Vec3f(ankle[3])));
  // The roll axis is the foot's new lateral direction (the ball is not turned).
  const Vec3f d = glm::normalize(Vec3f(-3.f, 0.f, 8.f));
  ExpectNear(Vec3f(_foot->GetRollAxisPlant()), Vec3f(d.z, 0.f, -d.x));
  EXPECT_EQ(_foot->GetRollAxisPlant().w, 0.f);

  // With the markers on the joints nothing is re-placed: the axis is not taken again either.
  const std::vector<Mat4f> placed = pose->GetMatrices();
  SetMemberValue(_foot, CControllerReverseFoot::__RollAxisPlant, Vec4f(0.f, 0.f, 1.f, 0.f));
  _foot->ReceivePoseModificationFromImpactingOtherObject(pose);
  EXPECT_EQ(_foot->GetRollAxisPlant(), Vec4f(0.f, 0.f, 1.f, 0.f));
  for (size_t i = 0; i < placed.size(); ++i) ExpectNear(pose->GetMatrices()[i], placed[i], 1e-5f);
}

TEST_F(ReverseFootSoleTest, ABallStraightBelowTheAnkleKeepsTheRollAxis) {
  LaidOutFoot();
  CCharacterPose* pose = Edited();
  const Vec4f axis = _foot->GetRollAxisPlant();
  ASSERT_TRUE(pose->EditMatrix(_ball, glm::translate(Mat4f(1.f), Vec3f(0.f, -1.f, 0.f))));
  _foot->ReceivePoseModificationFromImpactingOtherObject(pose);
  EXPECT_EQ(_foot->GetRollAxisPlant(), axis);
  ExpectNear(Global(CControllerReverseFoot::LocatorSkeletonPlant, pose), Global(_ball, pose));
  const Mat4f controller = Global(_foot, pose);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_TRUE(std::isfinite(controller[c][r]));
}

}  // namespace
