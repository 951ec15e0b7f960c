// What a joint's drawing reads from its document: child joints, the selected parent, colours,
// sizes, the render camera's flags, and frames that ignore the joint's scale.

#include "scene/JointDrawing.h"

#include "scene/Transform.h"
#include "app/preferences/ColorsPreferences.h"
#include "app/preferences/DisplayPreferences.h"
#include "app/preferences/Preferences.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ObjectModelHooks.h"
#include "render/JointDrawer.h"
#include "render/JointShapes.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/tests/SceneTestSupport.h"
#include "tests/support/MatrixCompare.h"
#include "scene/CameraBase.h"

#include <glm/gtc/matrix_transform.hpp>

#include <set>

namespace {

using scenetest::SceneFixture;

// The selection that the hooks installed by SetUp answer from. It sits at namespace scope because
// those lambdas capture nothing. The pointers are not owned, so SetUp clears the set before a test
// builds its own objects.
std::set<const CDataObject*> s_selected;
// Kept apart from the set: a joint meant to count as last selected has to be put in both, as
// ColoursFollowSelection does.
const CDataObject* s_lastSelected = nullptr;

bool SameBytes(const RGBAi& a, const RGBAi& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Hero > Hip > Knee > (Foot, Shoe mesh), placed for drawing from the reference pose.
class JointDrawingTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    // The hooks are shared beyond this fixture, so the old ones are kept before the two selection
    // hooks are replaced, and TearDown puts them back.
    _savedHooks = ObjectModelHooks();
    s_selected.clear();
    s_lastSelected = nullptr;
    ObjectModelHooks().isSelected = [](const CDataObject* o) { return s_selected.count(o) != 0; };
    ObjectModelHooks().isLastSelected = [](const CDataObject* o) { return o == s_lastSelected; };
    _character = NewCharacter("Hero");
    _hip = Make<CJoint>("Hip", _character);
    _knee = Make<CJoint>("Knee", _hip);
    _foot = Make<CJoint>("Foot", _knee);
    _shoe = Make<CMesh>("Shoe", _knee);
    Pose(_hip, glm::translate(Mat4f(1.f), Vec3f(0.f, 10.f, 0.f)));
    // The rotation stands on the right, so it turns the knee about its own origin and leaves it 4
    // below the hip. The 30 degrees make the knee's frame differ from the hip's, so a bone
    // direction expressed in the wrong frame would show.
    Pose(_knee, glm::translate(Mat4f(1.f), Vec3f(0.f, -4.f, 0.f)) *
                    glm::rotate(Mat4f(1.f), glm::radians(30.f), Vec3f(0.f, 0.f, 1.f)));
    // Given in the turned knee's frame. The distance from knee to foot is sqrt(25 + 4), about 5.4,
    // whatever the knee's rotation.
    Pose(_foot, glm::translate(Mat4f(1.f), Vec3f(0.f, -5.f, 2.f)));
    Finalize();
    Place();
  }

  void TearDown() override {
    // Restored before the base fixture tears down, so from here on the test's selection is no
    // longer consulted.
    ObjectModelHooks() = _savedHooks;
    SceneFixture::TearDown();
  }

  // Writes only the local matrix in the reference pose. The drawing transforms follow after
  // Finalize() and Place(), in that order, which is why tests that move a joint later repeat both
  // calls.
  void Pose(CObject3D* object, const Mat4f& local) {
    _character->FindRefPose()->SetMatrix(object->GetControllerIndex(), local);
  }

  // The drawing transforms, parents first.
  void Place() {
    _character->ComputeRenderGTT(Transform());
    // The order matters: an object takes its parent's render matrix as input, so a child placed
    // before its parent would start from an outdated one. Foot and Shoe both hang below the knee
    // and may come in either order.
    for (CObject3D* object : std::initializer_list<CObject3D*>{_hip, _knee, _foot, _shoe}) {
      // The cast is unchecked. It holds because the parents of these four objects are the
      // character, the hip and the knee.
      const auto* parent = static_cast<const CObject3D*>(object->GetParent());
      object->ComputeRenderGTT(Transform(parent->GetRenderGTM(), Vec3f(1.f)));
    }
  }

  CObjectModelHooks _savedHooks;
  CCharacter* _character = nullptr;
  CJoint* _hip = nullptr;
  CJoint* _knee = nullptr;
  CJoint* _foot = nullptr;
  CMesh* _shoe = nullptr;
};

TEST_F(JointDrawingTest, ChildJointsAndTheSelectedParent) {
  const jointdraw::Input knee = jointdrawing::InputOf(*_knee);
  // The mesh below the knee is no bone.
  ASSERT_EQ(knee.children.size(), 1u);
  // Column 3 of the render matrix is the foot's position, so the child is given where it is drawn
  // and not relative to the knee.
  EXPECT_EQ(knee.children[0].position, _foot->GetRenderGTM()[3]);
  EXPECT_TRUE(knee.children[0].drawsBone);
  // The bone frame points +Z at the foot.
  const Vec4f toFoot = glm::normalize(_foot->GetRenderGTM()[3] - _knee->GetRenderGTM()[3]);
  // The child's reorient matrix is relative to the knee's frame, and the knee's rotation then
  // takes +Z on into the space of the render positions.
  const Vec4f axis = glm::mat4_cast(knee.rotation) * knee.children[0].reorient * Vec4f(0.f, 0.f, 1.f, 0.f);
  EXPECT_NEAR(glm::length(axis - toFoot), 0.f, 1e-5f);
  EXPECT_FALSE(knee.parentIsSelectedJoint);
  EXPECT_TRUE(jointdrawing::InputOf(*_foot).children.empty());

  // The character is selected as well, so that the last check can tell a selected parent that is a
  // joint from one that is not.
  s_selected = {_hip, _character};
  const jointdraw::Input selectedParent = jointdrawing::InputOf(*_knee);
  EXPECT_TRUE(selectedParent.parentIsSelectedJoint);
  const Vec4f toHip = glm::normalize(_hip->GetRenderGTM()[3] - _knee->GetRenderGTM()[3]);
  // The rotation from the first input still applies, since selecting objects moves nothing.
  const Vec4f back = glm::mat4_cast(knee.rotation) * selectedParent.toFather * Vec4f(0.f, 0.f, 1.f, 0.f);
  EXPECT_NEAR(glm::length(back - toHip), 0.f, 1e-5f);
  // A selected character is no parent joint.
  EXPECT_FALSE(jointdrawing::InputOf(*_hip).parentIsSelectedJoint);
}

TEST_F(JointDrawingTest, ColoursFollowSelection) {
  struct Case {
    bool selected;
    bool last;
    RGBAi color;
  };
  // The plain joint takes the preference's default colour, a selected one light grey, and the last
  // selected one white. Being last wins over being merely selected.
  const Case cases[] = {{false, false, CColorsPreferences::DefaultJointsColor},
                        {true, false, RGBAi{192, 192, 192, 255}},
                        {true, true, RGBAi{255, 255, 255, 255}}};
  for (const Case& c : cases) {
    s_selected.clear();
    if (c.selected) s_selected.insert(_knee);
    s_lastSelected = c.last ? _knee : nullptr;
    const jointdraw::Input input = jointdrawing::InputOf(*_knee);
    EXPECT_TRUE(SameBytes(input.color, c.color)) << c.selected << c.last;
    // Both selected rows expect true here: the last selected joint differs in colour only.
    EXPECT_EQ(input.selected, c.selected);
  }
}

TEST_F(JointDrawingTest, TheDisplayPreferenceChoosesTheJointStyle) {
  const auto& registrations = CPreferences::GetRegistrations();
  // The registrations are looked up by a float key. This works with exact comparison because 1.0
  // has an exact float value.
  ASSERT_EQ(registrations.count(1.0f), 1u);
  EXPECT_EQ(registrations.at(1.0f)->GetDataObjectReg(), CDisplayPreferences::ClassReg());
  CDisplayPreferences* display = CDisplayPreferences::Find();
  ASSERT_NE(display, nullptr);
  EXPECT_FALSE(display->GetShowHideOnAllViews());
  EXPECT_FLOAT_EQ(display->GetSkinningZoneAlpha(), 0.5f);
  EXPECT_FLOAT_EQ(display->GetBlendshapeInteractiveZoneAlpha(), 0.5f);
  EXPECT_EQ(jointdrawing::InputOf(*_knee).style, jointdraw::Light);

  // Classic is the only other style; a value the page never offers draws Light.
  for (const auto& [mode, style] :
       {std::pair{1, int(jointdraw::Classic)}, std::pair{7, int(jointdraw::Light)},
        std::pair{0, int(jointdraw::Light)}}) {
    // The value is written straight to the member, so the test can store 7 and 0, which have to
    // fall back to Light just as an unset choice does.
    SetMemberValue(display, CDisplayPreferences::__JointDisplayMode, int32_t{mode});
    EXPECT_EQ(jointdrawing::InputOf(*_knee).style, style) << mode;
  }
  // The mode changed above lives in the shared preferences, so they are released for the tests
  // that follow.
  CPreferences::Release();
}

// What all joints of a scene read alike is read once per drawing pass: a preference changed
// within a pass shows from the next one; a joint of no scene still reads its own defaults.
TEST_F(JointDrawingTest, PreferencesAndSizesAreReadOncePerPass) {
  CDisplayPreferences* display = CDisplayPreferences::Find();
  ASSERT_NE(display, nullptr);
  // This joint belongs to no scene, so the fixture does not own it and the test destroys it itself
  // at the end.
  CJoint* loose = CJoint::Create_();
  {
    // The pass lasts as long as this object, hence the inner block: the reads after the closing
    // brace are outside it.
    CJointDrawer::Pass pass;
    // This first read within the pass fixes the values for the whole scene. The foot, read for the
    // first time after the changes, still gets Light and size 2.
    EXPECT_EQ(jointdrawing::InputOf(*_knee).style, jointdraw::Light);
    SetMemberValue(display, CDisplayPreferences::__JointDisplayMode, int32_t{1});
    SetMemberValue(_scene, CScene::__JointRenderSize, 5.f);
    Finalize();
    const jointdraw::Input foot = jointdrawing::InputOf(*_foot);
    EXPECT_EQ(foot.style, jointdraw::Light);
    EXPECT_EQ(foot.jointSize, 2.f);
    const jointdraw::Input outside = jointdrawing::InputOf(*loose);
    // The loose joint sees the new style at once, but keeps size 2 because the 5 was set on a
    // scene it is not part of.
    EXPECT_EQ(outside.style, jointdraw::Classic);
    EXPECT_EQ(outside.jointSize, 2.f);
  }
  const jointdraw::Input knee = jointdrawing::InputOf(*_knee);
  EXPECT_EQ(knee.style, jointdraw::Classic);
  EXPECT_EQ(knee.jointSize, 5.f);
  loose->Destroy();
  CPreferences::Release();
}

TEST_F(JointDrawingTest, SizesComeFromTheScene) {
  // Four different values, so that one size delivered in place of another would be noticed.
  SetMemberValue(_scene, CScene::__JointRenderSize, 5.f);
  SetMemberValue(_scene, CScene::__JointRenderSizeHighDensity, 2.5f);
  SetMemberValue(_scene, CScene::__PivotRenderSize, 6.f);
  SetMemberValue(_scene, CScene::__UnselectedPivotRenderSize, 0.5f);
  Finalize();
  const jointdraw::Input input = jointdrawing::InputOf(*_knee);
  EXPECT_EQ(input.jointSize, 5.f);
  EXPECT_EQ(input.jointSizeHighDensity, 2.5f);
  EXPECT_EQ(input.pivotSize, 6.f);
  EXPECT_EQ(input.unselectedPivotSize, 0.5f);
  // Outside a document the scene's defaults apply.
  CJoint* loose = CJoint::Create_();
  // With neither a scene nor a render camera, the sizes fall back to fixed defaults and no display
  // flag is set.
  const jointdraw::Input outside = jointdrawing::InputOf(*loose);
  EXPECT_EQ(outside.jointSize, 2.f);
  EXPECT_EQ(outside.jointSizeHighDensity, 1.f);
  EXPECT_EQ(outside.pivotSize, 3.f);
  EXPECT_EQ(outside.unselectedPivotSize, 0.4f);
  EXPECT_EQ(outside.flags, 0u);
  loose->Destroy();
}

// Joints closer than three joint sizes are drawn at the high-density size, and the bone between
// two of them stops short by that size.
TEST_F(JointDrawingTest, CloseJointsAreHighDensity) {
  // Closeness is three joint sizes: 3 here, the hip 4 from the knee, the foot 5.4.
  _scene->SetCurrentCharacter(_character);
  SetMemberValue(_scene, CScene::__JointRenderSize, 1.f);
  SetMemberValue(_scene, CScene::__JointRenderSizeHighDensity, 0.5f);
  Finalize();
  EXPECT_FALSE(jointdrawing::InputOf(*_knee).highDensity);
  // The foot is now sqrt(4 + 1), about 2.24, from the knee and so under the limit of 3. The hip
  // stays 4 away, which is why only knee and foot become high density.
  Pose(_foot, glm::translate(Mat4f(1.f), Vec3f(0.f, -2.f, 1.f)));
  Finalize();
  Place();
  jointdraw::Input knee = jointdrawing::InputOf(*_knee);
  EXPECT_TRUE(knee.highDensity);
  ASSERT_EQ(knee.children.size(), 1u);
  EXPECT_TRUE(knee.children[0].highDensity);
  EXPECT_FALSE(jointdrawing::InputOf(*_hip).highDensity);
  // No render camera is set, so the flags came back as 0. They are set by hand to make the plan
  // contain the joint shapes.
  knee.flags = jointdraw::DisplayJoints;
  const jointdraw::Plan plan = jointdraw::PlanRender(knee, 0);
  ASSERT_FALSE(plan.batches.empty());
  const float distance = glm::length(_foot->GetRenderGTM()[3] - _knee->GetRenderGTM()[3]);
  // In the bone's frame +Z runs toward the child, so the first vertex lies at 2.24 - 0.5, about
  // 1.74, along it.
  EXPECT_NEAR(plan.batches[0].vertices[0].position.z, distance - knee.jointSizeHighDensity, 1e-5f);
}

TEST_F(JointDrawingTest, FlagsAndViewOfTheRenderCamera) {
  EXPECT_EQ(jointdrawing::InputOf(*_knee).flags, 0u);
  CCameraBase* camera = Make<CCameraBase>("Camera", _scene);
  camera->SetRenderFlag(CCameraBase::RenderJoints | CCameraBase::RenderPivots, true);
  _scene->SetRenderCamera(camera);
  const jointdraw::Input input = jointdrawing::InputOf(*_knee);
  // Of the lowest three bits, 0x1 and 0x4 must be set for the two camera flags, and 0x2 must stay
  // clear.
  EXPECT_EQ(input.flags & 0x7u, 0x5u);
  // The input was taken before this update, and its view still has to equal the matrix the camera
  // holds afterwards.
  camera->UpdateViewMatrix();
  EXPECT_EQ(input.view, camera->GetViewMatrix());
}

// A joint whose matrices carry scale draws the same shapes in the same frames.
TEST_F(JointDrawingTest, AScaledJointDrawsAtTheSameSize) {
  const jointdraw::Input plain = jointdrawing::InputOf(*_foot);
  // The scale is multiplied on the right, so it acts along the foot's own axes and does not move
  // the foot.
  Pose(_foot,
       _character->FindRefPose()->GetMatrixOrLTM(_foot) * glm::scale(Mat4f(1.f), Vec3f(3.f, 0.5f, 2.f)));
  Finalize();
  Place();
  const jointdraw::Input scaled = jointdrawing::InputOf(*_foot);
  // Makes sure that the scale did reach the render matrix; otherwise the comparison below would
  // pass without testing anything.
  ASSERT_FALSE(pomtest::MatricesNear(scaled.renderMatrix, plain.renderMatrix));
  for (int style : {jointdraw::Light, jointdraw::Classic}) {
    jointdraw::Input a = plain;
    jointdraw::Input b = scaled;
    a.style = b.style = style;
    a.flags = b.flags = jointdraw::DisplayJoints | jointdraw::DisplayPivots;
    const jointdraw::Plan pa = jointdraw::PlanRender(a, 0);
    const jointdraw::Plan pb = jointdraw::PlanRender(b, 0);
    // The foot has no child joints and so no bones, which leaves two batches with joints and
    // pivots switched on.
    ASSERT_EQ(pa.batches.size(), 2u);
    ASSERT_EQ(pb.batches.size(), 2u);
    for (size_t i = 0; i < pa.batches.size(); ++i)
      EXPECT_TRUE(pomtest::MatricesNear(pb.batches[i].modelView, pa.batches[i].modelView))
          << style << " " << i;
  }
}

}  // namespace
