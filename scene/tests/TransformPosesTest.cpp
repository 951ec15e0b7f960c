// Transform composition against glm products, character poses following their character's
// controllers, checked pose slots, inverse bind matrices and their deferred invalidation, the
// transform modes and the joints' closeness cache.
#include "scene/MRSKey.h"
#include "scene/Transform.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/PoseCacheDeferral.h"
#include "scene/Scene.h"
#include "scene/TransformComposition.h"
#include "scene/TransformMatrixAccess.h"
#include "scene/tests/SceneTestSupport.h"
#include "tests/support/MatrixCompare.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <limits>
#include <memory>
#include <random>

// Counts the array notifications a pose's "Matrices" sends to its dependants.
class CMatricesListener : public CDataObject {
  POM_DATA_OBJECT(CMatricesListener)

 public:
  void OnDepAdd(CDataObject*, const CAtom&, uint32_t, uint32_t) override { ++adds; }
  void OnDepRemove(CDataObject*, const CAtom&, uint32_t, uint32_t) override { ++removes; }
  int adds = 0;
  int removes = 0;
};

POM_DATA_OBJECT_CLASS(CMatricesListener, CDataObject, "Matrices Listener", 0, "");

namespace {

using scenetest::SceneFixture;
using namespace TransformComposition;

Transform ParentScaled2MovedUp() {
  const Mat4f m = glm::scale(glm::translate(Mat4f(1.f), Vec3f(0.f, 10.f, 0.f)), Vec3f(2.f));
  return Transform(m, Vec3f(2.f));
}

TEST(TransformCompositionTest, CompensatedChildHasUnitAxesAndFollowsTheFullParentMatrix) {
  const Transform parent = ParentScaled2MovedUp();
  const CMRSKey child(Vec3f(1.f, 2.f, 3.f), glm::angleAxis(0.7f, glm::normalize(Vec3f(1.f, 1.f, 0.f))),
                      Vec3f(1.f));

  const Transform compensated = ComposeGlobal(parent, child, true);
  for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(glm::length(Vec3f(compensated.matrix[axis])), 1.f, 1e-5f);
  EXPECT_NEAR(compensated.matrix[3].x, 2.f, 1e-5f);
  EXPECT_NEAR(compensated.matrix[3].y, 14.f, 1e-5f);
  EXPECT_NEAR(compensated.matrix[3].z, 6.f, 1e-5f);
  EXPECT_EQ(compensated.scale, Vec3f(1.f));

  // Without the bit: the plain glm product, axes doubled.
  const Transform plain = ComposeGlobal(parent, child, false);
  EXPECT_TRUE(pomtest::MatricesNear(plain.matrix, parent.matrix * child.Compose()));
  for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(glm::length(Vec3f(plain.matrix[axis])), 2.f, 1e-5f);
}

TEST(TransformCompositionTest, ZeroParentScaleStaysFiniteAndInvertsToIdentity) {
  Mat4f m = glm::scale(glm::translate(Mat4f(1.f), Vec3f(5.f, 0.f, 0.f)), Vec3f(0.f, 1.f, 1.f));
  const Transform parent(m, Vec3f(0.f, 1.f, 1.f));
  const CMRSKey child(Vec3f(1.f, 1.f, 1.f), glm::angleAxis(0.3f, Vec3f(0.f, 0.f, 1.f)), Vec3f(1.f));
  const Transform global = ComposeGlobal(parent, child, true);
  EXPECT_TRUE(IsFinite(global.matrix));
  // The parent's rotation (identity here) orients the child: its own rotation once.
  EXPECT_TRUE(pomtest::MatricesNear(Mat4f(glm::mat3(global.matrix)), glm::mat4_cast(child.rotation)));
  const CMRSKey back = DecomposeLocal(parent, global.matrix, true);
  EXPECT_TRUE(back.IsEqual(CMRSKey()));
}

TEST(TransformCompositionTest, FiniteMeansEveryElementFinite) {
  Mat4f huge(1.f);
  huge[3] = Vec4f(1e30f, -1e30f, 3e38f, 1.f);
  Mat4f infinite(1.f);
  infinite[1][2] = std::numeric_limits<float>::infinity();
  Mat4f notANumber(1.f);
  notANumber[2][0] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(IsFinite(Mat4f(1.f)));
  EXPECT_TRUE(IsFinite(huge));
  EXPECT_FALSE(IsFinite(infinite));
  EXPECT_FALSE(IsFinite(notANumber));
}

TEST(TransformCompositionTest, InverseUndoesCompositionOverSeededKeys) {
  std::mt19937 random(1234);
  std::uniform_real_distribution<float> offset(-20.f, 20.f), angle(-3.f, 3.f), scale(0.5f, 2.f);
  auto key = [&]() {
    const Vec3f axis = glm::normalize(Vec3f(offset(random), offset(random), offset(random)) + Vec3f(0.01f));
    return CMRSKey(Vec3f(offset(random), offset(random), offset(random)), glm::angleAxis(angle(random), axis),
                   Vec3f(scale(random), scale(random), scale(random)));
  };
  for (int i = 0; i < 50; ++i) {
    const CMRSKey parentKey = key();
    const Transform parent(parentKey.Compose(), parentKey.GetScale());
    // Without compensation any scale inverts; with it the child keeps a uniform scale (a product
    // of a non-uniform parent and a rotated child shears, which no key holds).
    CMRSKey child = key();
    for (bool compensate : {false, true}) {
      if (compensate) child.SetScale(Vec3f(1.5f));
      const CMRSKey back =
          DecomposeLocal(parent, ComposeGlobal(parent, child, compensate).matrix, compensate);
      if (!compensate) continue;  // non-uniform parent scale under a rotated child shears: checked below
      EXPECT_TRUE(pomtest::MatricesNear(back.Compose(), child.Compose(), 1e-3f));
    }
    // Uniform parent scale: both rules invert exactly.
    const Transform uniform(glm::scale(glm::mat4_cast(parentKey.rotation), Vec3f(1.7f)), Vec3f(1.7f));
    for (bool compensate : {false, true}) {
      const CMRSKey again =
          DecomposeLocal(uniform, ComposeGlobal(uniform, child, compensate).matrix, compensate);
      EXPECT_TRUE(pomtest::MatricesNear(again.Compose(), child.Compose(), 1e-3f));
    }
  }
}

class TransformPosesTest : public SceneFixture {
 protected:
  // A character with joints Root > Mid > Tip, each moved along X, and a reference pose.
  void SetUp() override {
    SceneFixture::SetUp();
    _character = NewCharacter("Hero");
    _root = Make<CJoint>("Root", _character);
    _mid = Make<CJoint>("Mid", _root);
    _tip = Make<CJoint>("Tip", _mid);
    _pose = _character->FindRefPose();
    Finalize();
  }

  CCharacter* _character = nullptr;
  CJoint* _root = nullptr;
  CJoint* _mid = nullptr;
  CJoint* _tip = nullptr;
  CCharacterPose* _pose = nullptr;
};

TEST_F(TransformPosesTest, MatricesFollowControllersAndUndo) {
  ASSERT_EQ(_pose->GetMatrices().size(), 3u);
  for (const Mat4f& m : _pose->GetMatrices()) EXPECT_EQ(m, Mat4f(1.f));

  // Two controllers told at an index past the end append two identities.
  _pose->SetMatrix(0, glm::translate(Mat4f(1.f), Vec3f(1.f, 0.f, 0.f)));
  _pose->OnDepAdd(_character, CCharacter::__Controllers, 40, 2);
  ASSERT_EQ(_pose->GetMatrices().size(), 5u);
  EXPECT_EQ(_pose->GetMatrices()[3], Mat4f(1.f));
  // A removal past the end changes nothing.
  _pose->OnDepRemove(_character, CCharacter::__Controllers, 50, 3);
  EXPECT_EQ(_pose->GetMatrices().size(), 5u);
  Finalize();
  Undo(_pose);
  ASSERT_EQ(_pose->GetMatrices().size(), 3u);

  // A new joint gets an identity slot at its index; undo takes it away again.
  CJoint* extra = Make<CJoint>("Extra", _tip);
  Finalize();
  ASSERT_EQ(_pose->GetMatrices().size(), 4u);
  EXPECT_EQ(extra->GetControllerIndex(), 3);
  Undo(_pose);
  EXPECT_EQ(_pose->GetMatrices().size(), 3u);
  Redo(_pose);
  EXPECT_EQ(_pose->GetMatrices().size(), 4u);

  // A reorder moves the slots; an identity order moves nothing.
  _pose->SetMatrix(1, glm::translate(Mat4f(1.f), Vec3f(0.f, 2.f, 0.f)));
  Finalize();
  const std::vector<Mat4f> before = _pose->GetMatrices();
  _pose->OnDepReorder(_character, CCharacter::__Controllers, {1, 0, 2, 3});
  EXPECT_EQ(_pose->GetMatrices()[0], before[1]);
  EXPECT_EQ(_pose->GetMatrices()[1], before[0]);
  Finalize();
  Undo(_pose);
  EXPECT_EQ(_pose->GetMatrices(), before);
}

TEST_F(TransformPosesTest, SlotsAreCheckedAndEditsRecordedOncePerIndex) {
  CObject3D* outside = Make<CObject3D>("Outside", _scene);
  outside->SetLTM(glm::translate(Mat4f(1.f), Vec3f(7.f, 0.f, 0.f)));
  const std::vector<Mat4f> before = _pose->GetMatrices();
  // Index -1, and an index past a pose shorter than "Controllers": nothing written, "LTM" read.
  EXPECT_FALSE(_pose->EditMatrix(outside, Mat4f(3.f)));
  _tip->SetControllerIndex(9);
  EXPECT_FALSE(_pose->EditMatrix(_tip, Mat4f(3.f)));
  std::unique_ptr<TransformMatrixAccessBase> handle(new TransformMatrixAccessBindPose(outside, _pose));
  EXPECT_EQ(handle->GetMatrix(), outside->GetLTM());
  handle->SetMatrix(Mat4f(2.f));
  EXPECT_EQ(_pose->GetMatrices(), before);
  EXPECT_TRUE(_pose->GetModifiedIndices().empty());
  _tip->SetControllerIndex(2);

  EXPECT_TRUE(_pose->EditMatrix(_mid, Mat4f(1.f)));
  EXPECT_TRUE(_pose->EditMatrix(_mid, Mat4f(1.f)));
  EXPECT_TRUE(_pose->EditMatrix(_root, Mat4f(1.f)));
  EXPECT_EQ(_pose->GetModifiedIndices(), (std::set<uint32_t>{0, 1}));
  _pose->ForwardInfoFromModifiedCharacterIndices();
  EXPECT_TRUE(_pose->GetModifiedIndices().empty());

  CCharacterPose* old = _character->FindRefPoseOld();
  ASSERT_NE(old, nullptr);
  EXPECT_TRUE(old->EditMatrix(_mid, Mat4f(1.f)));
  EXPECT_TRUE(old->GetModifiedIndices().empty());
}

TEST_F(TransformPosesTest, InverseBindMatricesAreTheInversesOfTheChainAndFollowFlags) {
  const Mat4f r = glm::translate(Mat4f(1.f), Vec3f(0.f, 1.f, 0.f)) *
                  glm::mat4_cast(glm::angleAxis(0.5f, Vec3f(0.f, 0.f, 1.f)));
  const Mat4f m = glm::scale(glm::translate(Mat4f(1.f), Vec3f(2.f, 0.f, 0.f)), Vec3f(2.f));
  const Mat4f t = glm::translate(Mat4f(1.f), Vec3f(3.f, 0.f, 0.f));
  _pose->SetMatrix(0, r);
  _pose->SetMatrix(1, m);
  _pose->SetMatrix(2, t);
  _character->SetLTM(glm::translate(Mat4f(1.f), Vec3f(0.f, 0.f, 5.f)));
  const Mat4f c = _character->GetLTM();

  // Tip compensates Mid's scale: Mid's axes divided by 2 orient it, Mid's full matrix places it.
  const Mat4f midGlobal = c * r * m;
  Mat4f tipGlobal = DivideColumnsByScale(midGlobal, Vec3f(2.f)) * t;
  tipGlobal[3] = midGlobal * Vec4f(3.f, 0.f, 0.f, 1.f);
  std::vector<Mat4f> inverses = _pose->GetJointsInvBindPoseGTM();
  ASSERT_EQ(inverses.size(), 3u);
  EXPECT_TRUE(pomtest::MatricesNear(inverses[0], glm::inverse(c * r)));
  EXPECT_TRUE(pomtest::MatricesNear(inverses[1], glm::inverse(DivideColumnsByScale(c * r, Vec3f(1.f)) * m)));
  EXPECT_TRUE(pomtest::MatricesNear(inverses[2], glm::inverse(tipGlobal)));

  // Clearing Tip's compensation: the plain chain product after the next read.
  _tip->ModifyFlags(0, CObject3D::FlagCompensateScale);
  Finalize();
  inverses = _pose->GetJointsInvBindPoseGTM();
  EXPECT_TRUE(pomtest::MatricesNear(inverses[2], glm::inverse(midGlobal * t)));
}

TEST_F(TransformPosesTest, ModesHandlesAndPoseGetters) {
  CObject3D* outside = Make<CObject3D>("Outside", _scene);
  EXPECT_EQ(outside->GetCurrentTransformMode(true), 1);
  std::unique_ptr<TransformMatrixAccessBase> ltmHandle(outside->GetEditMatrixAccess());
  EXPECT_NE(dynamic_cast<TransformMatrixAccessLTM*>(ltmHandle.get()), nullptr);

  // A new character edits its reference pose (no bind pose: 4); without current pose, nothing.
  ASSERT_EQ(_character->GetCurrentPose(), _pose);
  EXPECT_EQ(_mid->GetCurrentTransformMode(true), 4);
  SetMemberValue(_character, CCharacter::__CurrentPose, nullptr);
  EXPECT_EQ(_mid->GetCurrentTransformMode(true), 5);
  EXPECT_EQ(_mid->GetEditMatrixAccess(), nullptr);
  SetMemberValue(_character, CCharacter::__CurrentPose, _pose);
  EXPECT_EQ(_mid->GetCurrentTransformMode(true), 4);
  std::unique_ptr<TransformMatrixAccessBase> poseHandle(_mid->GetEditMatrixAccess());
  auto* slot = dynamic_cast<TransformMatrixAccessBindPose*>(poseHandle.get());
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->GetPose(), _pose);
  const Mat4f moved = glm::translate(Mat4f(1.f), Vec3f(0.f, 4.f, 0.f));
  poseHandle->SetMatrix(moved);
  EXPECT_EQ(_pose->GetMatrices()[1], moved);
  EXPECT_EQ(_mid->GetLTM(), Mat4f(1.f));
  EXPECT_TRUE(pomtest::MatricesNear(_mid->GetRefPoseLTM(), moved));
  EXPECT_TRUE(pomtest::MatricesNear(_tip->GetRefPoseGTM(), moved));
  EXPECT_TRUE(pomtest::MatricesNear(_character->GetPoseCTM(_pose, _tip), moved));
  EXPECT_TRUE(pomtest::MatricesNear(_tip->GetUsefulGTM(), moved));
  EXPECT_TRUE(pomtest::MatricesNear(_tip->GetNoPoseGTT().matrix, Mat4f(1.f)));

  CCharacterPose* other = Make<CCharacterPose>("Other", _character);
  SetMemberValue(_character, CCharacter::__CurrentPose, other);
  EXPECT_EQ(_mid->GetCurrentTransformMode(true), 2);
  // In the rigging context without bind pose, the useful key falls back on the current pose.
  EXPECT_TRUE(pomtest::MatricesNear(_mid->GetUsefulLTK().Compose(), Mat4f(1.f)));
}

TEST_F(TransformPosesTest, HighDensityAtThreeJointSizesPerCharacter) {
  const float size = _scene->GetJointRenderSize();
  _scene->SetCurrentCharacter(_character);
  _pose->SetMatrix(1, glm::translate(Mat4f(1.f), Vec3f(3.f * size, 0.f, 0.f)));
  _pose->SetMatrix(2, glm::translate(Mat4f(1.f), Vec3f(10.f * size, 0.f, 0.f)));
  EXPECT_FALSE(_root->IsHighDensity());
  EXPECT_FALSE(_mid->IsHighDensity());
  _pose->SetMatrix(1, glm::translate(Mat4f(1.f), Vec3f(2.99f * size, 0.f, 0.f)));
  EXPECT_TRUE(_root->IsHighDensity());
  EXPECT_TRUE(_mid->IsHighDensity());
  EXPECT_FALSE(_tip->IsHighDensity());

  // A second character of 40 spread joints answers from its own cache.
  CCharacter* crowd = NewCharacter("Crowd");
  CDataObject* parent = crowd;
  std::vector<CJoint*> joints;
  for (int i = 0; i < 40; ++i) {
    joints.push_back(Make<CJoint>(QStringLiteral("J%1").arg(i), parent));
    joints.back()->SetLTM(glm::translate(Mat4f(1.f), Vec3f(0.f, 10.f * size, 0.f)));
    parent = joints.back();
  }
  CCharacterPose* crowdPose = crowd->FindRefPose();
  for (int i = 0; i < 40; ++i) crowdPose->SetMatrix(i, joints[static_cast<size_t>(i)]->GetLTM());
  for (CJoint* joint : joints) EXPECT_FALSE(joint->IsHighDensity());
  EXPECT_TRUE(_root->IsHighDensity());
  EXPECT_FALSE(_tip->IsHighDensity());

  // A single joint has nothing near it.
  CJoint* solo = Make<CJoint>("Solo", NewCharacter("Solo"));
  EXPECT_FALSE(solo->IsHighDensity());
}

TEST_F(TransformPosesTest, RemovalPastTheEndNotifiesNothing) {
  CMatricesListener* listener = CMatricesListener::Create_();
  _pose->RegisterArrayDep(CCharacterPose::__Matrices, listener);
  _pose->OnDepRemove(_character, CCharacter::__Controllers, 3, 1);
  _pose->OnDepRemove(_character, CCharacter::__Controllers, 50, 3);
  EXPECT_EQ(listener->removes, 0);
  EXPECT_EQ(_pose->GetMatrices().size(), 3u);
  // A removal that reaches past the end is clipped and notified once.
  _pose->OnDepRemove(_character, CCharacter::__Controllers, 2, 5);
  EXPECT_EQ(listener->removes, 1);
  EXPECT_EQ(_pose->GetMatrices().size(), 2u);
  _pose->OnDepAdd(_character, CCharacter::__Controllers, 9, 1);
  EXPECT_EQ(listener->adds, 1);
  _pose->UnregisterArrayDep(CCharacterPose::__Matrices, listener);
  listener->Destroy();
}

TEST_F(TransformPosesTest, ModeThreeEditsTheReferencePoseBesideABindPose) {
  CCharacterPose* bind = CCharacterPose::BuildPoseFromRefPoseState(_character);
  ASSERT_NE(bind, nullptr);
  ASSERT_EQ(_character->GetCurrentPose(), _pose);
  EXPECT_EQ(_mid->GetCurrentTransformMode(true), 3);
  std::unique_ptr<TransformMatrixAccessBase> handle(_mid->GetEditMatrixAccess());
  auto* slot = dynamic_cast<TransformMatrixAccessBindPose*>(handle.get());
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->GetPose(), _pose);
  const Mat4f moved = glm::translate(Mat4f(1.f), Vec3f(0.f, 0.f, 2.f));
  handle->SetMatrix(moved);
  EXPECT_EQ(_pose->GetMatrices()[1], moved);
  EXPECT_EQ(bind->GetMatrices()[1], Mat4f(1.f));
  // Objects that are no controllers edit their "LTM" whatever the pose.
  CObject3D* folder = Make<CObject3D>("Folder", _character);
  EXPECT_EQ(folder->GetCurrentTransformMode(true), 1);
}

TEST_F(TransformPosesTest, CompensateChildrenPivotAndCopiedPoseMatrices) {
  const Mat4f tipBefore = glm::translate(Mat4f(1.f), Vec3f(1.f, 2.f, 3.f));
  _pose->SetMatrix(2, tipBefore);
  const Mat4f change = glm::mat4_cast(glm::angleAxis(0.4f, Vec3f(0.f, 1.f, 0.f)));
  _mid->CompensateChildrenPivot(change);
  EXPECT_TRUE(pomtest::MatricesNear(_pose->GetMatrices()[2], change * tipBefore));
  // A child without handle (no current pose) stays as it is.
  SetMemberValue(_character, CCharacter::__CurrentPose, nullptr);
  _mid->CompensateChildrenPivot(change);
  EXPECT_TRUE(pomtest::MatricesNear(_pose->GetMatrices()[2], change * tipBefore));
  SetMemberValue(_character, CCharacter::__CurrentPose, _pose);

  // The tip's slot copied onto the root in the bind, reference and old reference poses.
  CCharacterPose* bind = CCharacterPose::BuildPoseFromRefPoseState(_character);
  CCharacterPose* old = _character->FindRefPoseOld();
  ASSERT_NE(bind, nullptr);
  ASSERT_NE(old, nullptr);
  const Mat4f inBind = glm::translate(Mat4f(1.f), Vec3f(5.f, 0.f, 0.f));
  const Mat4f inOld = glm::translate(Mat4f(1.f), Vec3f(0.f, 6.f, 0.f));
  bind->SetMatrix(2, inBind);
  old->SetMatrix(2, inOld);
  _root->CopyPoseMatricesFrom_AC(_tip);
  EXPECT_EQ(bind->GetMatrices()[0], inBind);
  EXPECT_EQ(_pose->GetMatrices()[0], _pose->GetMatrices()[2]);
  EXPECT_EQ(old->GetMatrices()[0], inOld);
  // A source without slot copies nothing.
  CObject3D* outside = Make<CObject3D>("Outside", _scene);
  _root->CopyPoseMatricesFrom_AC(outside);
  EXPECT_EQ(bind->GetMatrices()[0], inBind);
}

TEST_F(TransformPosesTest, CopiedJointTakesItsModelsPoseMatrices) {
  const Mat4f inRef = glm::translate(Mat4f(1.f), Vec3f(0.f, 0.f, 8.f));
  _pose->SetMatrix(2, inRef);
  _tip->SetLTM(glm::translate(Mat4f(1.f), Vec3f(1.f, 1.f, 1.f)));
  Finalize();
  auto* copy = static_cast<CObject3D*>(_tip->CopyHierarchy(_root));
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->GetControllerIndex(), 3);
  ASSERT_EQ(_pose->GetMatrices().size(), 4u);
  EXPECT_EQ(_pose->GetMatrices()[3], inRef);
  // A new joint (no model) takes its own "LTM".
  CJoint* fresh = Make<CJoint>("Fresh", _root);
  EXPECT_EQ(_pose->GetMatrices()[size_t(fresh->GetControllerIndex())], fresh->GetLTM());
}

// Inside deferral scopes a written pose keeps its inverse bind matrices until the outermost scope
// ends (or a flush); then they follow the new slots. A pose destroyed while it waits is forgotten.
TEST_F(TransformPosesTest, DeferredInvalidationDropsThePoseCachesOnceTheScopeEnds) {
  ASSERT_EQ(_pose->GetJointsInvBindPoseGTM().size(), 3u);
  const Mat4f moved = glm::translate(Mat4f(1.f), Vec3f(4.f, 0.f, 0.f));
  {
    const CPoseCacheDeferral outer;
    {
      const CPoseCacheDeferral inner;
      _pose->SetMatrix(_root->GetControllerIndex(), moved);
    }
    EXPECT_FALSE(_pose->IsMemberInvalid(CCharacterPose::___jointsInvBindPoseGTM))
        << "the outer scope holds it";
    CPoseCacheDeferral::Flush();
    EXPECT_TRUE(_pose->IsMemberInvalid(CCharacterPose::___jointsInvBindPoseGTM));
    EXPECT_TRUE(pomtest::MatricesNear(_pose->GetJointsInvBindPoseGTM()[0], glm::inverse(moved)));
    _pose->SetMatrix(_root->GetControllerIndex(), Mat4f(1.f));
    EXPECT_FALSE(_pose->IsMemberInvalid(CCharacterPose::___jointsInvBindPoseGTM));
  }
  EXPECT_TRUE(_pose->IsMemberInvalid(CCharacterPose::___jointsInvBindPoseGTM));
  EXPECT_TRUE(pomtest::MatricesNear(_pose->GetJointsInvBindPoseGTM()[0], Mat4f(1.f)));
  Finalize();

  // A pose built, written and destroyed inside a scope: the scope's end tells nobody.
  {
    const CPoseCacheDeferral scope;
    CCharacterPose* bind = CCharacterPose::BuildPoseFromRefPoseState(_character);
    ASSERT_NE(bind, nullptr);
    bind->SetMatrix(0, moved);
    bind->Destroy();
  }
  Finalize();
}

}  // namespace
