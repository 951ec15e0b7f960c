// Joint reorientation toward a father or a child, and the axis alignment of a joint on its aim
// child: the pure frame builders against hand-computed frames, then on characters and poses.
#include "scene/Transform.h"
#include "app/preferences/SkeletonPreferences.h"
#include "objectmodel/AccessorBase.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/JointAlignment.h"
#include "scene/Scene.h"
#include "scene/tests/SceneTestSupport.h"
#include "tests/support/MatrixCompare.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace {

using scenetest::SceneFixture;

const Vec4f X(1.f, 0.f, 0.f, 0.f);
const Vec4f Y(0.f, 1.f, 0.f, 0.f);
const Vec4f Z(0.f, 0.f, 1.f, 0.f);

void ExpectColumn(const Mat4f& m, int column, const Vec4f& expected) {
  for (int r = 0; r < 4; ++r)
    EXPECT_NEAR(m[column][r], expected[r], 1e-5f) << "column " << column << " row " << r;
}

Mat4f Translation(float x, float y, float z) {
  return glm::translate(Mat4f(1.f), Vec3f(x, y, z));
}

Mat4f TurnedAboutZ(float degrees) {
  return glm::mat4_cast(glm::angleAxis(glm::radians(degrees), Vec3f(0.f, 0.f, 1.f)));
}

TEST(JointReorientTest, TurnsPlusZTowardTheDirectionInTheTransformFrame) {
  struct Case {
    const char* name;
    Quatf rotation;
    Vec4f direction;
    Vec4f x, y, z;
  } cases[] = {
      {"child on -Z: half turn about X", Quatf(1.f, 0.f, 0.f, 0.f), Vec4f(0.f, 0.f, -3.f, 0.f), X, -Y, -Z},
      {"toward +X", Quatf(1.f, 0.f, 0.f, 0.f), X, -Z, Y, X},
      {"toward +X from a frame turned 90 about Z", glm::angleAxis(glm::radians(90.f), Vec3f(0.f, 0.f, 1.f)),
       X, X, Z, -Y},
      {"already along +Z", Quatf(1.f, 0.f, 0.f, 0.f), Vec4f(0.f, 0.f, 2.f, 0.f), X, Y, Z},
      {"zero direction keeps the frame", Quatf(1.f, 0.f, 0.f, 0.f), Vec4f(0.f), X, Y, Z},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Transform transform(glm::mat4_cast(c.rotation) * Translation(4.f, 5.f, 6.f), Vec3f(1.f));
    const Mat4f m = CJoint::GetReorientToChildMatrix(transform, nullptr, c.direction);
    ExpectColumn(m, 0, c.x);
    ExpectColumn(m, 1, c.y);
    ExpectColumn(m, 2, c.z);
    ExpectColumn(m, 3, Vec4f(0.f, 0.f, 0.f, 1.f));
  }
}

TEST(JointReorientTest, TowardTheFathersRenderPosition) {
  CJoint* father = CJoint::Create_();
  father->ComputeRenderGTT(Transform(Translation(2.f, 3.f, -4.f), Vec3f(1.f)));
  // The father straight behind on -Z: the half turn; without a father: the identity.
  const Transform transform(Translation(2.f, 3.f, 6.f), Vec3f(1.f));
  const Mat4f m = CJoint::GetReorientToFatherMatrix(transform, father);
  ExpectColumn(m, 1, -Y);
  ExpectColumn(m, 2, -Z);
  EXPECT_EQ(CJoint::GetReorientToFatherMatrix(transform, nullptr), Mat4f(1.f));
  father->Destroy();
}

TEST(JointAlignmentFrameTest, AimAndUpColumnsFromTheBoneAndItsFallbacks) {
  using JointAlignment::ComputeAlignedFrame;
  struct Case {
    const char* name;
    Mat4f parent;
    Mat4f jointLocal;
    Vec4f child;
    int up, aim;
    unsigned flags;
    Vec4f x, y, z;  // expected, in the parent's frame
  } cases[] = {
      {"joint above the parent, child along X", Mat4f(1.f), Translation(0.f, 1.f, 0.f),
       Vec4f(1.f, 0.f, 0.f, 1.f), 1, 2, 0, -Z, Y, X},
      {"same under a parent turned 30 degrees and moved", Translation(7.f, -2.f, 3.f) * TurnedAboutZ(30.f),
       Translation(0.f, 1.f, 0.f), Vec4f(1.f, 0.f, 0.f, 1.f), 1, 2, 0, -Z, Y, X},
      {"reversed up from the bone", Mat4f(1.f), Translation(0.f, 1.f, 0.f), Vec4f(1.f, 0.f, 0.f, 1.f), 1, 2,
       0x2, Z, -Y, X},
      {"reversed aim", Mat4f(1.f), Translation(0.f, 1.f, 0.f), Vec4f(1.f, 0.f, 0.f, 1.f), 1, 2, 0x1, Z, Y,
       -X},
      {"aim X, up Y: Z completes", Mat4f(1.f), Translation(0.f, 1.f, 0.f), Vec4f(1.f, 0.f, 0.f, 1.f), 1, 0, 0,
       X, Y, Z},
      // The bone is parallel to the aim: the parent's up column (turned 30 degrees) made
      // perpendicular; a reversed-up flag does not apply to it.
      {"bone parallel: parent's up column", TurnedAboutZ(90.f), Translation(0.f, 1.f, 0.f),
       Vec4f(0.f, 2.f, 0.f, 1.f), 0, 2, 0x2, X, -Z, Y},
      // Bone and parent's up column both parallel to the aim (+Y): the +Z hint.
      {"everything parallel to Y: +Z hint", Mat4f(1.f), Translation(0.f, 1.f, 0.f), Vec4f(0.f, 2.f, 0.f, 1.f),
       1, 2, 0, -Z, -X, Y},
      // Aim along X with the bone parallel and a parent without up column across: the +Y hint.
      {"everything parallel to X: +Y hint", Mat4f(1.f), Translation(1.f, 0.f, 0.f), Vec4f(2.f, 0.f, 0.f, 1.f),
       0, 2, 0, Vec4f(0.f, 0.f, -1.f, 0.f), Y, X},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mat4f m(1.f);
    ASSERT_TRUE(ComputeAlignedFrame(c.parent, c.parent * c.jointLocal, c.child, c.up, c.aim, c.flags, m));
    ExpectColumn(m, 0, c.x);
    ExpectColumn(m, 1, c.y);
    ExpectColumn(m, 2, c.z);
    ExpectColumn(m, 3, Vec4f(0.f, 0.f, 0.f, 1.f));
  }
}

TEST(JointAlignmentFrameTest, RefusesWhatItCannotAlignAndLeavesTheMatrix) {
  using JointAlignment::ComputeAlignedFrame;
  const Mat4f joint = Translation(0.f, 1.f, 0.f);
  const Vec4f child(1.f, 0.f, 0.f, 1.f);
  const Mat4f untouched = Translation(9.f, 9.f, 9.f);
  struct Case {
    const char* name;
    Mat4f parent;
    Vec4f child;
    int up, aim;
  } cases[] = {
      {"equal axes", Mat4f(1.f), child, 2, 2},
      {"aim axis 3", Mat4f(1.f), child, 1, 3},
      {"up axis -2", Mat4f(1.f), child, -2, 2},
      {"child closer than 0.00001", Mat4f(1.f), Vec4f(0.000009f, 0.f, 0.f, 1.f), 1, 2},
      {"parent scaled to zero", glm::scale(Mat4f(1.f), Vec3f(0.f)), child, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mat4f m = untouched;
    EXPECT_FALSE(ComputeAlignedFrame(c.parent, c.parent * joint, c.child, c.up, c.aim, 0, m));
    EXPECT_EQ(m, untouched);
  }
  // The child at exactly 0.00001 aligns; column 3 keeps what the caller put there.
  Mat4f m = untouched;
  EXPECT_TRUE(ComputeAlignedFrame(Mat4f(1.f), joint, Vec4f(0.00001f, 0.f, 0.f, 1.f), 1, 2, 0, m));
  ExpectColumn(m, 3, untouched[3]);
}

class JointAlignmentTest : public SceneFixture {
 protected:
  // Hero > Hip (turned 30 degrees about Z, moved) > Knee (one up) > Foot (one along X) in the
  // reference pose, which is current (no bind pose: transform mode 4).
  void SetUp() override {
    SceneFixture::SetUp();
    _character = NewCharacter("Héros");
    _hip = Make<CJoint>("Hip", _character);
    _knee = Make<CJoint>("Knee", _hip);
    _foot = Make<CJoint>("Foot", _knee);
    _pose = _character->FindRefPose();
    _pose->SetMatrix(_hip->GetControllerIndex(), Translation(3.f, 4.f, 0.f) * TurnedAboutZ(30.f));
    _pose->SetMatrix(_knee->GetControllerIndex(), Translation(0.f, 1.f, 0.f));
    _pose->SetMatrix(_foot->GetControllerIndex(), Translation(1.f, 0.f, 0.f));
    Finalize();
  }

  Mat4f Global(const CObject3D* object) const { return _character->GetPoseCTM(_pose, object); }

  CCharacter* _character = nullptr;
  CJoint* _hip = nullptr;
  CJoint* _knee = nullptr;
  CJoint* _foot = nullptr;
  CCharacterPose* _pose = nullptr;
};

TEST_F(JointAlignmentTest, AlignedRefIsExpressedInTheParentFrame) {
  Mat4f m(1.f);
  ASSERT_TRUE(_knee->ComputeAlignedRef(_pose, m, -1, -1));
  ExpectColumn(m, 0, -Z);
  ExpectColumn(m, 1, Y);
  ExpectColumn(m, 2, X);

  // Without an aim child, or without a 3D parent, nothing is aligned.
  m = Mat4f(2.f);
  EXPECT_FALSE(_foot->ComputeAlignedRef(_pose, m, -1, -1));
  CJoint* loose = Make<CJoint>("Loose", _scene);
  CJoint* looseChild = Make<CJoint>("LooseChild", loose);
  looseChild->SetLTM(Translation(1.f, 0.f, 0.f));
  EXPECT_FALSE(loose->ComputeAlignedRef(nullptr, m, -1, -1));
  EXPECT_EQ(m, Mat4f(2.f));
}

TEST_F(JointAlignmentTest, AxesOfMinusOneComeFromTheSkeletonPreferences) {
  CSkeletonPreferences* preferences = CSkeletonPreferences::Find();
  ASSERT_NE(preferences, nullptr);
  // Aim X, second axis Y, reversed aim.
  SetMemberValue(preferences, CSkeletonPreferences::__JointAimInt, int32_t(3));
  ASSERT_EQ(preferences->GetJointAim(), 0);
  ASSERT_EQ(preferences->GetJointUp(), 1);
  Mat4f m(1.f);
  ASSERT_TRUE(_knee->ComputeAlignedRef(_pose, m, -1, -1));
  ExpectColumn(m, 0, -X);
  ExpectColumn(m, 1, Y);
  ExpectColumn(m, 2, -Z);
  // Explicit axes still take the preference's reversal.
  ASSERT_TRUE(_knee->ComputeAlignedRef(_pose, m, 1, 2));
  ExpectColumn(m, 2, -X);
}

TEST_F(JointAlignmentTest, AimChildIsTheFirstAmongTheControllers) {
  // "Second" becomes a controller first, then joins the knee after "First": the hierarchy lists
  // First before Second, the controllers Second before First.
  CJoint* second = Make<CJoint>("Second", _hip);
  CJoint* first = Make<CJoint>("First", _knee);
  second->SetParent(_knee);
  Finalize();
  _pose->SetMatrix(first->GetControllerIndex(), Translation(1.f, 0.f, 0.f));
  _pose->SetMatrix(second->GetControllerIndex(), Translation(0.f, 0.f, 1.f));
  ASSERT_LT(second->GetControllerIndex(), first->GetControllerIndex());
  ASSERT_EQ(*_knee->GetChildren().begin(), _foot);
  // Foot is earlier than both among the controllers; remove it to leave the two.
  _foot->SetParent(_hip);
  Finalize();
  Mat4f m(1.f);
  ASSERT_TRUE(_knee->ComputeAlignedRef(_pose, m, -1, -1));
  ExpectColumn(m, 2, Z);
}

TEST_F(JointAlignmentTest, AlignAxesTurnsTheJointAndKeepsItsChildInPlace) {
  const Mat4f kneeBefore = Global(_knee);
  const Mat4f footBefore = Global(_foot);
  const std::vector<Mat4f> before = _pose->GetMatrices();
  _knee->AlignAxes(_pose, -1, -1);
  Finalize("Align");

  // The knee's local rotation is the aligned one, its position unchanged.
  Mat4f expected(1.f);
  expected[0] = -Z;
  expected[2] = X;
  expected[3] = Vec4f(0.f, 1.f, 0.f, 1.f);
  EXPECT_TRUE(pomtest::MatricesNear(_pose->GetMatrices()[size_t(_knee->GetControllerIndex())], expected));
  for (int r = 0; r < 4; ++r) EXPECT_NEAR(Global(_knee)[3][r], kneeBefore[3][r], 1e-4f);
  // The foot stays where it was, and now lies on the knee's Z axis.
  EXPECT_TRUE(pomtest::MatricesNear(Global(_foot), footBefore));
  EXPECT_TRUE(pomtest::MatricesNear(_pose->GetMatrices()[size_t(_foot->GetControllerIndex())],
                                    Translation(0.f, 0.f, 1.f) * glm::inverse(Mat4f(glm::mat3(expected)))));

  // Undo gives the pose back; after redo, a second alignment changes nothing more.
  const std::vector<Mat4f> aligned = _pose->GetMatrices();
  Undo(_pose);
  EXPECT_EQ(_pose->GetMatrices(), before);
  Redo(_pose);
  EXPECT_EQ(_pose->GetMatrices(), aligned);
  _knee->AlignAxes(_pose, -1, -1);
  for (size_t i = 0; i < aligned.size(); ++i)
    EXPECT_TRUE(pomtest::MatricesNear(_pose->GetMatrices()[i], aligned[i]));
}

}  // namespace
