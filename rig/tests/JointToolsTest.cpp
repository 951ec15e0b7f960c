// The Create Joint and Insert Joint tools without views: where a new joint goes and what it is
// named, the parent's orientation toward a first child joint in every stored pose, the split of a
// bone with the child kept in place, the geometry of the placements (axis plane, midpoint through a
// mesh, nearest point of a bone), and a scripted drag of each tool as one undo step and one log line.
// Also the commands that switch the tools and the availability of the two tool buttons.

#include "app/actions/InteractiveUserAction.h"
#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/Preferences.h"
#include "app/preferences/SkeletonPreferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "rig/ActionCenteredElement.h"
#include "rig/ActionCreateJoint.h"
#include "rig/ActionInsertJoint.h"
#include "rig/ActionToggleJointTools.h"
#include "rig/ControllerIK.h"
#include "scene/CameraBase.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "scene/tests/SceneTestSupport.h"
#include "tests/support/MatrixCompare.h"
#include "ui/dialogs/DialogManager.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include <vector>

namespace {

// The argument is a world offset. The result is a matrix with no turn, so comparing a joint with
// it checks the joint's axes as well as its position.
Mat4f Translation(float x, float y, float z) {
  return glm::translate(Mat4f(1.f), Vec3f(x, y, z));
}

Mat4f TurnedAboutZ(float degrees) {
  return glm::rotate(Mat4f(1.f), glm::radians(degrees), Vec3f(0.f, 0.f, 1.f));
}

// Looks at direct children and does not descend, so a joint made below another joint is not
// counted for the grandparent. Other kinds of children are skipped and the child order is kept.
std::vector<CJoint*> JointChildren(const CDataObject* object) {
  std::vector<CJoint*> joints;
  for (CDataObject* child : object->GetChildren())
    if (child->IsKindOf(CJoint::ClassReg())) joints.push_back(static_cast<CJoint*>(child));
  return joints;
}

// The checks are non-fatal, so one call can report several wrong components. Callers pass 1e-4
// where the position comes out of a longer chain of matrix products.
void ExpectNear(const Vec3f& actual, const Vec3f& expected, float tolerance = 1e-5f) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

// The joints are offset without being turned, so world positions are plain sums: Hip (0, 10, 0),
// Knee (0, 5, 0), Spine (0, 14, 0). The literal coordinates in the tests rest on these numbers, so
// moving a joint in SetUp means reworking them.
class JointToolsTest : public scenetest::SceneKeysFixture {
 protected:
  // Hero > Hip at (0, 10, 0) > Knee (5 below) and Spine (4 above), in the reference pose (no bind
  // pose: transform mode 4), with the scene current and nothing selected.
  void SetUp() override {
    SceneKeysFixture::SetUp();
    _character = NewCharacter("Hero");
    _hip = Joint("Hip", _character, Vec3f(0.f, 10.f, 0.f));
    _knee = Joint("Knee", _hip, Vec3f(0.f, -5.f, 0.f));
    _spine = Joint("Spine", _hip, Vec3f(0.f, 4.f, 0.f));
    _scene->SetCurrentCharacter(_character);
    Finalize("Rig");
    MakeCurrent();
    // The dialog manager is told of the change after the current character is set and the scene
    // made current. The assertion below then proves it follows Hero; if it fails, the test body
    // does not run.
    CDialogManager::Get()->OnFileChanged();
    ASSERT_EQ(CDialogManager::Get()->GetCurrentCharacter(), _character);
  }
  void TearDown() override {
    // The managers and the preferences are released while the scene still exists; the base fixture
    // takes its part down last.
    CUserActionManager::Release();
    CDialogManager::Release();
    CPreferences::Release();
    SceneKeysFixture::TearDown();
  }

  // A null object leaves the selection empty, which the tests use as a case of its own. The tools
  // read their future parent from this selection, so call this before Create.
  void SelectOnly(CDataObject* object) {
    CSelectionManager::Get(_scene)->DeselectAllControllers();
    if (object) CSelection::SelectObject(object);
    Finalize("Select");
  }
  // The character-space (here world) matrix of `object` in `pose`.
  Mat4f Global(const CCharacterPose* pose, const CObject3D* object) const {
    return _character->GetPoseCTM(pose, object);
  }
  // Follows the pose the character shows at the moment, whereas Global reads the pose it is given,
  // shown or not.
  Mat4f CurrentGlobal(CObject3D* object) const { return object->GetCurrentGTT().matrix; }
  // Creates a joint as one drag step does, with the future parent's matrix of the press.
  CJoint* Create(const Vec3f& at) {
    // The parent's matrix has to be read before the creation: the new joint becomes the selection,
    // so asking for the future parent afterwards would give the new joint itself.
    const Mat4f parent = CurrentGlobal(CActionCreateJoint::FutureParent(_character));
    CJoint* joint = CActionCreateJoint::CreateJointAt(_character, Vec4f(at, 1.f), parent);
    Finalize("Create joint");
    return joint;
  }
  // Changes one bit and keeps the other preference flags. The bit arithmetic is done in int, hence
  // the cast back to the member's own type. The tests call Finalize after it, together with their
  // other edits.
  static void SetAutoOrient(bool on) {
    CSkeletonPreferences* preferences = CSkeletonPreferences::Find();
    const uint8_t flags = preferences->GetFlags();
    SetMemberValue(preferences, CSkeletonPreferences::__Flags,
                   static_cast<uint8_t>(on ? flags | CSkeletonPreferences::FlagAutoOrientOnCreation
                                           : flags & ~CSkeletonPreferences::FlagAutoOrientOnCreation));
  }

  CCharacter* _character = nullptr;
  CJoint* _hip = nullptr;
  CJoint* _knee = nullptr;
  CJoint* _spine = nullptr;
};

TEST_F(JointToolsTest, NewJointsAreNamedJoint01ThenTheNextFreeNumber) {
  CJoint* first = Create(Vec3f(1.f, 0.f, 0.f));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetName().GetName(), QStringLiteral("Joint_01"));
  // Nothing is reselected between the two calls, so this joint goes under Joint_01, which the
  // first call left selected. The numbering goes on across levels of the hierarchy.
  EXPECT_EQ(Create(Vec3f(2.f, 0.f, 0.f))->GetName().GetName(), QStringLiteral("Joint_02"));

  // The names 01 and 07 leave a gap. The expected 08 shows that the number follows the highest one
  // in use and that the free numbers 02 to 06 are not filled in.
  CCharacter* other = NewCharacter("Other");
  Joint("Joint_01", other, Vec3f(0.f, 1.f, 0.f));
  Joint("Joint_07", other, Vec3f(0.f, 2.f, 0.f));
  Finalize("Other");
  CJoint* next = CActionCreateJoint::CreateJointAt(other, Vec4f(0.f, 3.f, 0.f, 1.f), Mat4f(1.f));
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->GetName().GetName(), QStringLiteral("Joint_08"));
}

TEST_F(JointToolsTest, TheNewJointGoesUnderTheLastSelectedObjectOfTheCharacterOnly) {
  // Without the parent's orientation toward it, the new joint keeps the world's axes.
  SetAutoOrient(false);
  CCharacter* other = NewCharacter("Other");
  CJoint* stranger = Joint("Stranger", other, Vec3f(3.f, 0.f, 0.f));
  Finalize("Other");
  // The last case matters most: a selected joint of another character must not receive the new
  // joint, which falls back to the character being edited.
  struct Case {
    const char* what;
    CDataObject* selected;
    CDataObject* parent;
  } const cases[] = {
      {"nothing selected", nullptr, _character},
      {"the character selected", _character, _character},
      {"one of its joints selected", _knee, _knee},
      {"a joint of another character selected", stranger, _character},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SelectOnly(c.selected);
    // Checked before Create, which changes the selection and with it the answer.
    EXPECT_EQ(CActionCreateJoint::FutureParent(_character), c.parent);
    // The point is in world space whatever the parent is. Under the knee at (0, 5, 0), for
    // example, the joint's local offset has to become (1, -3, 3) to land on (1, 2, 3).
    CJoint* joint = Create(Vec3f(1.f, 2.f, 3.f));
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->GetParent(), c.parent);
    // Placed where asked, with the world's axes, and selected alone.
    EXPECT_TRUE(pomtest::MatricesNear(CurrentGlobal(joint), Translation(1.f, 2.f, 3.f)));
    EXPECT_TRUE(joint->IsLastSelected());
    EXPECT_EQ(CSelectionManager::Get(_scene)->GetSelectionCount(), 1u);
    EXPECT_EQ(CPomeliaView::m_manipulatedObject, joint);
  }
  // The manipulated object is a static member that outlives the fixture. Clearing it keeps it from
  // pointing at a joint of this test's scene after the teardown.
  CPomeliaView::SetCurrentlyManipulatedObject(nullptr);
}

TEST_F(JointToolsTest, AutoOrientAimsAChildlessParentAtItsFirstJointInEveryStoredPose) {
  // A bind pose copied from the reference pose, shown: transform mode 2.
  CCharacterPose* reference = _character->FindRefPose();
  CCharacterPose* bind = CCharacterPose::BuildPoseFromRefPoseState(_character);
  ASSERT_NE(bind, nullptr);
  // Building the bind pose does not show it; making it the current pose is what gives mode 2. With
  // the reference pose still current the mode would be 3.
  SetMemberValue(_character, CCharacter::__CurrentPose, bind);
  Finalize("Bind pose");
  ASSERT_EQ(_knee->GetCurrentTransformMode(false), 2);

  SelectOnly(_knee);
  const Vec3f placed(3.f, 5.f, 0.f);  // the knee stands at (0, 5, 0)
  CJoint* foot = Create(placed);
  ASSERT_NE(foot, nullptr);
  // Only the bind pose is shown during the creation, so the pass over the reference pose proves
  // that the hidden pose is oriented as well.
  for (CCharacterPose* pose : {bind, reference}) {
    SCOPED_TRACE(pose == bind ? "bind pose" : "reference pose");
    // Column 2 of the matrix is the Z axis and column 3 the position. From the knee at (0, 5, 0)
    // to the foot at (3, 5, 0) the direction is (3, 0, 0), so Z must become (1, 0, 0).
    const Mat4f knee = Global(pose, _knee);
    // Default preferences: the knee's Z axis aims at the foot, the knee stays where it was.
    ExpectNear(Vec3f(knee[2]), glm::normalize(placed - Vec3f(knee[3])));
    ExpectNear(Vec3f(knee[3]), Vec3f(0.f, 5.f, 0.f));
    // The foot's own rotation is the identity: its axes are the knee's new ones.
    const Mat4f* local = pose->GetMatrix(foot->GetControllerIndex());
    // The pose hands out a pointer, which is dereferenced just below, so a missing matrix has to
    // end the test here.
    ASSERT_NE(local, nullptr);
    EXPECT_TRUE(pomtest::MatricesNear(Mat4f(glm::mat3(*local)), Mat4f(1.f)));
    // With Z aimed at the foot and no turn of its own, the foot's local offset is 3 along the
    // knee's Z, which brings it back to the requested point.
    ExpectNear(Vec3f(Global(pose, foot)[3]), placed, 1e-4f);
  }

  // A second child of the knee re-orients nothing.
  const std::vector<Mat4f> before = bind->GetMatrices();
  // Create left the foot selected. Without this line the heel would go under the foot, and the
  // case of a second child would not be tested.
  SelectOnly(_knee);
  // The heel lies along -Z from the knee, far from the foot's direction along X, so aiming the
  // knee again would visibly change its matrix.
  CJoint* heel = Create(Vec3f(0.f, 5.f, -2.f));
  ASSERT_NE(heel, nullptr);
  // Compared exactly, without a tolerance: the stored matrix must be left untouched, not computed
  // again to nearly the same value. The matrices are indexed by controller index.
  EXPECT_EQ(bind->GetMatrices()[size_t(_knee->GetControllerIndex())],
            before[size_t(_knee->GetControllerIndex())]);
  EXPECT_EQ(bind->GetMatrices()[size_t(foot->GetControllerIndex())],
            before[size_t(foot->GetControllerIndex())]);
}

TEST_F(JointToolsTest, WithoutAutoOrientTheParentKeepsItsAxesAndTheJointTakesTheWorlds) {
  SetAutoOrient(false);
  CCharacterPose* reference = _character->FindRefPose();
  // A turned parent: the new joint's axes must still be the world's.
  reference->SetMatrix(_knee->GetControllerIndex(), Translation(0.f, -5.f, 0.f) * TurnedAboutZ(30.f));
  Finalize("Turn");
  // Taken after the turn, so the check below compares with the turned knee and not with the one
  // from SetUp.
  const Mat4f kneeBefore = Global(reference, _knee);
  SelectOnly(_knee);
  CJoint* foot = Create(Vec3f(3.f, 5.f, 1.f));
  ASSERT_NE(foot, nullptr);
  EXPECT_EQ(foot->GetParent(), _knee);
  EXPECT_TRUE(pomtest::MatricesNear(Global(reference, _knee), kneeBefore));
  // The local matrix has to undo the knee's turn: a rotation of -30 degrees, and the world offset
  // (3, 0, 1) becomes about (2.6, -1.5, 1) in the knee's axes.
  EXPECT_TRUE(pomtest::MatricesNear(Global(reference, foot), Translation(3.f, 5.f, 1.f)));
}

TEST_F(JointToolsTest, InsertingOnTheSecondBoneSplitsItAndKeepsTheChildInPlace) {
  CCharacterPose* reference = _character->FindRefPose();
  // Built before the reference pose is edited, so the bind pose keeps the spine unturned at (0,
  // 14, 0) while the reference pose moves it to (1, 14, 0) and turns it by 20 degrees.
  CCharacterPose* bind = CCharacterPose::BuildPoseFromRefPoseState(_character);
  ASSERT_NE(bind, nullptr);
  // The spine differs between the poses, so both must keep it where it was.
  reference->SetMatrix(_spine->GetControllerIndex(), Translation(1.f, 4.f, 0.f) * TurnedAboutZ(20.f));
  SetMemberValue(_character, CCharacter::__CurrentPose, bind);
  Finalize("Poses");

  // Elements of the hip's pick: 0 the hip itself, 1 the bone to the knee, 2 the bone to the spine.
  EXPECT_EQ(CActionInsertJoint::BoneChild(_hip, 0), nullptr);
  EXPECT_EQ(CActionInsertJoint::BoneChild(_hip, 1), _knee);
  EXPECT_EQ(CActionInsertJoint::BoneChild(_hip, 2), _spine);
  // The hip has two child joints, so element 3 is past the last bone and yields null instead of a
  // joint.
  EXPECT_EQ(CActionInsertJoint::BoneChild(_hip, 3), nullptr);

  // Both poses are recorded before the insertion, as the spine gets a new parent and so needs a
  // new local matrix in each of them.
  const Mat4f spineBind = Global(bind, _spine);
  const Mat4f spineReference = Global(reference, _spine);
  const Vec3f at(0.f, 12.f, 0.f);  // half way up the bone in the bind pose
  // The bone is named by its child joint, and the matrix passed is that of the joint at its other
  // end.
  CJoint* middle = CActionInsertJoint::InsertJointAt(_spine, Vec4f(at, 1.f), CurrentGlobal(_hip));
  Finalize("Insert");
  ASSERT_NE(middle, nullptr);
  EXPECT_EQ(middle->GetName().GetName(), QStringLiteral("Joint_01"));
  EXPECT_EQ(middle->GetParent(), _hip);
  EXPECT_EQ(_spine->GetParent(), middle);
  EXPECT_EQ(_knee->GetParent(), _hip);
  // With the new joint at (0, 12, 0), the spine's local offset in the bind pose has to shrink from
  // (0, 4, 0) to (0, 2, 0) for it to stay at (0, 14, 0).
  EXPECT_TRUE(pomtest::MatricesNear(Global(bind, _spine), spineBind, 1e-5f));
  EXPECT_TRUE(pomtest::MatricesNear(Global(reference, _spine), spineReference, 1e-5f));
  // The new joint has the hip's axes and stands at the given point.
  EXPECT_TRUE(pomtest::MatricesNear(Global(bind, middle), Translation(at.x, at.y, at.z)));
  EXPECT_TRUE(middle->IsLastSelected());

  // A single undo must bring back both the old parent and the old local matrix; restoring the
  // parent alone would leave the spine 2 units too low.
  Undo(_scene);
  EXPECT_EQ(_spine->GetParent(), _hip);
  EXPECT_TRUE(pomtest::MatricesNear(Global(bind, _spine), spineBind, 1e-5f));
}

TEST_F(JointToolsTest, ABoneInsideAConstrainedChainIsLeftAlone) {
  CJoint* target = Joint("Target", _character, Vec3f(5.f, 5.f, 5.f));
  Finalize("Target");
  // The constraint reference holds a controller: an IK controller of the character serves here.
  auto* controller = Make<CControllerIK>("IK", _character);
  Finalize("Controller");
  // The three checks on the spine go from no constraint, to the child's alone, to both ends of the
  // bone. Just the last counts as inside a chain.
  EXPECT_FALSE(CActionInsertJoint::InConstrainedChain(_spine));
  _spine->SetConstraint(controller);
  EXPECT_FALSE(CActionInsertJoint::InConstrainedChain(_spine)) << "the parent has no constraint";
  _hip->SetConstraint(controller);
  EXPECT_TRUE(CActionInsertJoint::InConstrainedChain(_spine));
  EXPECT_FALSE(CActionInsertJoint::InConstrainedChain(target));
}

// These geometry tests use no fixture: the functions are static and work on plain values, so no
// scene or character is needed.
TEST(JointToolsGeometry, TheNearestPointOfABoneStaysBetweenItsEnds) {
  const Vec4f a(0.f, 0.f, 0.f, 1.f), b(10.f, 0.f, 0.f, 1.f);
  // Builds a vertical ray from y = 5 to y = -5. Start, end, length and direction must agree, since
  // nothing here derives one from another.
  auto downFrom = [](float x, float z) {
    Geo3D::Segment ray{};
    ray.start = Vec4f(x, 5.f, z, 1.f);
    ray.end = Vec4f(x, -5.f, z, 1.f);
    ray.length = 10.f;
    ray.direction = Vec4f(0.f, -1.f, 0.f, 0.f);
    return ray;
  };
  // The first ray passes 2 units beside the bone and still finds x = 4. Beyond the ends the answer
  // is clamped: -3 gives 0 and 15 gives 10. A parallel ray has no single nearest point, so it
  // reports false.
  struct Case {
    const char* what;
    Geo3D::Segment ray;
    bool found;
    float x;
  } const cases[] = {
      {"over the bone", downFrom(4.f, 2.f), true, 4.f},
      {"before its start", downFrom(-3.f, 0.f), true, 0.f},
      {"past its end", downFrom(15.f, -1.f), true, 10.f},
      {"along the bone",
       Geo3D::Segment{Vec4f(1.f, 0.f, 0.f, 0.f), 10.f, Vec4f(0.f, 0.f, 1.f, 1.f), Vec4f(10.f, 0.f, 1.f, 1.f)},
       false, 0.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts at a point off the bone, so a function that returned true without writing its result
    // would fail the check.
    Vec4f out(-1.f);
    EXPECT_EQ(CActionInsertJoint::NearestOnBone(a, b, c.ray, out), c.found);
    if (c.found) ExpectNear(Vec3f(out), Vec3f(c.x, 0.f, 0.f));
  }
  // Equal ends give the bone no direction to measure along, so the function must refuse, as it
  // does for a parallel ray.
  Vec4f out(0.f);
  EXPECT_FALSE(CActionInsertJoint::NearestOnBone(a, a, downFrom(0.f, 0.f), out)) << "a bone of no length";
}

TEST(JointToolsGeometry, AMeshUnderTheCursorGivesTheMidpointOfItsFirstAndLastSurfaces) {
  // A box from (0, 0, 0) to (2, 2, 4): six quads.
  const std::vector<Vec4f> box = {{0, 0, 0, 1}, {2, 0, 0, 1}, {2, 2, 0, 1}, {0, 2, 0, 1},
                                  {0, 0, 4, 1}, {2, 0, 4, 1}, {2, 2, 4, 1}, {0, 2, 4, 1}};
  // Each face lists indices into the box's vertices, so valid values run from 0 to 7.
  const std::vector<std::vector<uint32_t>> faces = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                                    {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 3, 7, 4}};
  // The direction is normalized first, so a length of 100 is a true distance and the end point
  // matches it whatever vector is passed.
  auto ray = [](const Vec3f& from, const Vec3f& direction) {
    Geo3D::Segment r{};
    r.start = Vec4f(from, 1.f);
    r.direction = Vec4f(glm::normalize(direction), 0.f);
    r.length = 100.f;
    r.end = r.start + 100.f * r.direction;
    return r;
  };
  // Coming down from z = 10, the ray meets the box at z = 4 and z = 0, which gives z = 2. With one
  // surface, first and last are the same hit, so the point lies on it at z = 4. Index 60 is past
  // the eight vertices: such a face gives no hit.
  struct Case {
    const char* what;
    Geo3D::Segment ray;
    std::vector<std::vector<uint32_t>> faces;
    bool found;
    Vec3f expected;
  } const cases[] = {
      {"straight through the box", ray({1.f, 1.f, 10.f}, {0.f, 0.f, -1.f}), faces, true, {1.f, 1.f, 2.f}},
      {"slanted through the box", ray({0.5f, 1.f, 10.f}, {0.f, 0.f, -1.f}), faces, true, {0.5f, 1.f, 2.f}},
      {"one surface only", ray({1.f, 1.f, 10.f}, {0.f, 0.f, -1.f}), {{4, 5, 6, 7}}, true, {1.f, 1.f, 4.f}},
      {"beside the box", ray({3.f, 1.f, 10.f}, {0.f, 0.f, -1.f}), faces, false, {}},
      {"the box behind the ray", ray({1.f, 1.f, 10.f}, {0.f, 0.f, 1.f}), faces, false, {}},
      {"faces naming missing vertices", ray({1.f, 1.f, 10.f}, {0.f, 0.f, -1.f}), {{4, 5, 60}}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Vec4f out(-7.f);
    EXPECT_EQ(CActionCenteredElement::MidpointThrough(c.ray, box, c.faces, out), c.found);
    if (c.found) ExpectNear(Vec3f(out), c.expected);
  }
}

TEST(JointToolsGeometry, ThePlacementPlaneFacesTheCameraThroughTheOrigin) {
  EXPECT_EQ(CActionCenteredElement::MostParallelAxis(Vec3f(0.f, 0.f, -1.f)), 2);
  // The component of largest magnitude decides and its sign is ignored: -0.8 beats 0.5, so the
  // answer is X.
  EXPECT_EQ(CActionCenteredElement::MostParallelAxis(Vec3f(-0.8f, 0.3f, 0.5f)), 0);
  EXPECT_EQ(CActionCenteredElement::MostParallelAxis(Vec3f(0.1f, -0.9f, 0.4f)), 1);
  Geo3D::Segment ray{};
  ray.start = Vec4f(3.f, 4.f, 10.f, 1.f);
  // From (3, 4, 10) the ray drops 1 in y for each 2 in z. Reaching z = 0 takes 5 such steps, so y
  // ends at 4 - 5 = -1. X does not change along the ray, so it cannot cross a plane of constant x.
  ray.direction = Vec4f(0.f, glm::normalize(Vec2f(-1.f, -2.f)), 0.f);
  ray.length = 100.f;
  ray.end = ray.start + 100.f * ray.direction;
  Vec4f out(0.f);
  ASSERT_TRUE(CActionCenteredElement::OnAxisPlane(ray, 2, out));
  ExpectNear(Vec3f(out), Vec3f(3.f, -1.f, 0.f));
  EXPECT_FALSE(CActionCenteredElement::OnAxisPlane(ray, 0, out)) << "the ray runs along the plane x = 0";
}

TEST_F(JointToolsTest, AScriptedDragOfEachToolIsOneUndoStepAndOneLogLine) {
  CUserActionManager* manager = CUserActionManager::Get();
  CFileObject* document = _scene->GetFileRoot<CFileObject>();
  manager->AfterMessage();

  // Create Joint: three steps, the last position stays.
  SelectOnly(_spine);
  manager->BeginInteractiveAction(CActionCreateJoint::ActionInfo);
  // Counted once the tool is active, so the difference measured later covers the drag alone.
  size_t lines = manager->GetLogLines().size();
  manager->BeginMouseAction(CActionCreateJoint::ActionInfo);
  // Each step passes a full new position and supersedes the one before: three calls must leave one
  // joint, standing at x = 3.
  for (float x : {1.f, 2.f, 3.f})
    manager->ExecuteMouseAction(CParamList(2, new CParameterDirect<CCharacter*>(_character),
                                           new CParameterDirect<Vec4f>(Vec4f(x, 16.f, 0.f, 1.f))),
                                nullptr);
  manager->EndMouseAction();
  manager->AfterMessage();
  ASSERT_EQ(manager->GetLogLines().size(), lines + 1);
  EXPECT_TRUE(manager->GetLogLines().back().startsWith(QStringLiteral("CreateJoint ")))
      << manager->GetLogLines().back().toStdString();
  // Fatal, because the next line takes the first element and an empty list has none.
  ASSERT_EQ(JointChildren(_spine).size(), 1u);
  CJoint* made = JointChildren(_spine).front();
  EXPECT_EQ(made->GetName().GetName(), QStringLiteral("Joint_01"));
  ExpectNear(Vec3f(CurrentGlobal(made)[3]), Vec3f(3.f, 16.f, 0.f), 1e-4f);
  EXPECT_EQ(_character->GetJointArray().GetCount(), 4u);
  // One undo has to bring the count from 4 back to the 3 joints of the rig; a step left over from
  // the drag would show up here.
  CUndoRedoManager::Get()->Undo(document);
  EXPECT_EQ(_character->GetJointArray().GetCount(), 3u);
  EXPECT_TRUE(JointChildren(_spine).empty());
  // The first tool is ended before the second begins, so the two drags do not overlap.
  manager->EndInteractiveAction();

  // Insert Joint on the hip-to-spine bone.
  manager->BeginInteractiveAction(CActionInsertJoint::ActionInfo);
  lines = manager->GetLogLines().size();
  manager->BeginMouseAction(CActionInsertJoint::ActionInfo);
  // The bone is again named by its child joint. The spine must end at (0, 14, 0) although it is
  // put under a joint at y = 11, 12 and then 13, so the steps must not add up.
  for (float y : {11.f, 12.f, 13.f})
    manager->ExecuteMouseAction(CParamList(2, new CParameterDirect<CJoint*>(_spine),
                                           new CParameterDirect<Vec4f>(Vec4f(0.f, y, 0.f, 1.f))),
                                nullptr);
  manager->EndMouseAction();
  manager->AfterMessage();
  ASSERT_EQ(manager->GetLogLines().size(), lines + 1);
  EXPECT_TRUE(manager->GetLogLines().back().startsWith(QStringLiteral("InsertJoint ")))
      << manager->GetLogLines().back().toStdString();
  EXPECT_EQ(_character->GetJointArray().GetCount(), 4u);
  // If the parent were still the hip, no joint was inserted and the position check below would
  // measure the wrong object.
  ASSERT_NE(_spine->GetParent(), _hip);
  ExpectNear(Vec3f(CurrentGlobal(static_cast<CObject3D*>(_spine->GetParent()))[3]), Vec3f(0.f, 13.f, 0.f),
             1e-4f);
  ExpectNear(Vec3f(CurrentGlobal(_spine)[3]), Vec3f(0.f, 14.f, 0.f), 1e-4f);
  CUndoRedoManager::Get()->Undo(document);
  EXPECT_EQ(_spine->GetParent(), _hip);
  EXPECT_EQ(_character->GetJointArray().GetCount(), 3u);
  manager->EndInteractiveAction();
}

TEST_F(JointToolsTest, TheToggleCommandsSwitchTheToolsInTheRiggingContextOnly) {
  CUserActionManager* manager = CUserActionManager::Get();
  // Compares the address of the action info, so it tells which tool runs and not just that one
  // does. Without an active tool it gives false.
  auto activeIs = [manager](const CUserActionInfoBase& info) {
    const CInteractiveUserAction* tool = manager->GetActiveTool();
    return tool && &tool->GetActionInfo() == &info;
  };
  ASSERT_TRUE(CActionToggleCreateJointButton::CanSelfExec());
  ASSERT_TRUE(manager->ExecuteActionSelf(CAtom("ToggleCreateJointButton")));
  manager->AfterMessage();
  EXPECT_TRUE(activeIs(CActionCreateJoint::ActionInfo));
  // The other toggle replaces the tool; toggling it again ends it.
  ASSERT_TRUE(manager->ExecuteActionSelf(CAtom("ToggleInsertJointButton")));
  manager->AfterMessage();
  EXPECT_TRUE(activeIs(CActionInsertJoint::ActionInfo));
  ASSERT_TRUE(manager->ExecuteActionSelf(CAtom("ToggleInsertJointButton")));
  manager->AfterMessage();
  EXPECT_EQ(manager->GetActiveTool(), nullptr);

  // No tool is active at this point, so the null check at the end shows that the refused command
  // did not start one.
  SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t(1));
  Finalize("Animation context");
  EXPECT_FALSE(CActionToggleCreateJointButton::CanSelfExec());
  EXPECT_FALSE(CActionToggleInsertJointButton::CanSelfExec());
  EXPECT_FALSE(manager->ExecuteActionSelf(CAtom("ToggleCreateJointButton")));
  EXPECT_EQ(manager->GetActiveTool(), nullptr);
}

TEST_F(JointToolsTest, TheToolsAreAvailableInTransformModesTwoAndFourWithWhatTheyNeed) {
  CCharacter* lone = NewCharacter("Lone");
  CJoint* only = Joint("Only", lone, Vec3f(0.f, 1.f, 0.f));
  CMesh* prop = Make<CMesh>("Prop", _scene);
  Finalize("Lone");
  // Create Joint needs a joint or the character selected, although the future parent would fall
  // back to the character. Insert Joint ignores the selection but needs a bone, which a character
  // with a single joint does not have.
  struct Case {
    const char* what;
    CCharacter* current;
    CDataObject* selected;
    bool create, insert;
  } const cases[] = {
      {"nothing selected", _character, nullptr, false, true},
      {"a joint selected", _character, _knee, true, true},
      {"the character selected", _character, _character, true, true},
      {"a mesh selected", _character, prop, false, true},
      {"a character with one joint", lone, only, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    _scene->SetCurrentCharacter(c.current);
    SelectOnly(c.selected);
    // Comes after the character and the selection are set, so the dialog manager is up to date
    // with both before the tools are asked.
    CDialogManager::Get()->OnFileChanged();
    EXPECT_EQ(CActionCreateJoint::CanActivate(), c.create);
    EXPECT_EQ(CActionInsertJoint::CanActivate(), c.insert);
  }
  // Outside transform modes 2 and 4 (the reference pose beside a bind pose: mode 3) neither is.
  _scene->SetCurrentCharacter(_character);
  // With the knee selected both tools were available in the table above, so the refusals below can
  // come from the transform mode alone.
  SelectOnly(_knee);
  // The new bind pose is deliberately not made current: the reference pose stays shown beside it,
  // which is what mode 3 means.
  ASSERT_NE(CCharacterPose::BuildPoseFromRefPoseState(_character), nullptr);
  Finalize("Bind pose");
  CDialogManager::Get()->OnFileChanged();
  ASSERT_EQ(_character->GetCurrentTransformMode(false), 3);
  EXPECT_FALSE(CActionCreateJoint::CanActivate());
  EXPECT_FALSE(CActionInsertJoint::CanActivate());
}

TEST_F(JointToolsTest, StartingCreateJointShowsTheJointsInEveryViewOfTheLayout) {
  _scene->CreateLayouts();
  std::vector<CPomeliaView>* views = _scene->GetLayoutViews(_scene->GetLayoutIndex());
  ASSERT_NE(views, nullptr);
  // An empty list would let both loops below pass without checking a single view.
  ASSERT_FALSE(views->empty());
  for (CPomeliaView& view : *views) {
    ASSERT_NE(view.m_camera, nullptr);
    // Clears the joints bit and keeps the other render flags, so the check after the start cannot
    // pass on a flag that was already set.
    SetMemberValue(view.m_camera, CCameraBase::__RenderFlags,
                   view.m_camera->GetRenderFlags() & ~uint32_t(CCameraBase::RenderJoints));
  }
  Finalize("Hide joints");
  CUserActionManager::Get()->BeginInteractiveAction(CActionCreateJoint::ActionInfo);
  for (CPomeliaView& view : *views) EXPECT_TRUE(view.m_camera->HasRenderFlag(CCameraBase::RenderJoints));
  // Ends the tool before the teardown releases the action manager.
  CUserActionManager::Get()->EndInteractiveAction();
}

}  // namespace
