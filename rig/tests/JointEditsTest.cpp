// The skeleton edits on a character "Hero" in its reference pose (transform mode 4), whose joints
// are turned and moved so that a joint that jumped when re-parented would show it: parenting,
// unparenting and removing keep every moved joint where it was in the world (the current pose and
// the plain local matrix, 1e-5); orientation aims the joints at their aim child with the skeleton
// preferences' axes, or with explicit axes; each command run as the interface runs it is one undo
// step and one log line.

#include "app/actions/UserActionManager.h"
#include "app/preferences/SkeletonPreferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "rig/ActionAddIK.h"
#include "rig/ActionJointEdits.h"
#include "rig/HideJointForLooker.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "scene/tests/SceneTestSupport.h"
#include "tests/support/MatrixCompare.h"
#include "ui/dialogs/DialogManager.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <QStringList>

#include <map>
#include <vector>

namespace {

constexpr float kKept = 1e-5f;

Mat4f Placed(const Vec3f& offset, float degrees, const Vec3f& axis) {
  return glm::rotate(glm::translate(Mat4f(1.f), offset), glm::radians(degrees), glm::normalize(axis));
}

Vec3f Column(const Mat4f& m, int c) {
  return Vec3f(m[c]);
}

void ExpectDirection(const Vec3f& actual, const Vec3f& expected, const char* what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-4f) << what << " component " << i;
}

class JointEditsTest : public scenetest::SceneFixture {
 protected:
  // Hero > Root > Spine > Chest > Neck, Chest > Arm; Root > Leg > Knee; every joint turned and
  // moved in its parent.
  void SetUp() override {
    SceneFixture::SetUp();
    _character = NewCharacter("Hero");
    _root = Joint("Root", _character, Placed({1.f, 2.f, 0.5f}, 20.f, {0.f, 0.f, 1.f}));
    _spine = Joint("Spine", _root, Placed({0.f, 3.f, 0.f}, -35.f, {1.f, 0.2f, 0.f}));
    _chest = Joint("Chest", _spine, Placed({0.5f, 2.f, 0.f}, 50.f, {0.f, 1.f, 0.3f}));
    _neck = Joint("Neck", _chest, Placed({0.f, 1.5f, 0.2f}, 15.f, {1.f, 0.f, 0.f}));
    _arm = Joint("Arm", _chest, Placed({2.f, 0.5f, 0.f}, -70.f, {0.f, 0.f, 1.f}));
    _leg = Joint("Leg", _root, Placed({1.f, -2.f, 0.f}, 10.f, {0.f, 1.f, 0.f}));
    _knee = Joint("Knee", _leg, Placed({0.f, -4.f, 0.5f}, 25.f, {1.f, 0.f, 0.f}));
    for (CJoint* joint : All()) joint->SetLTM(_character->FindRefPose()->GetMatrixOrLTM(joint));
    _scene->SetCurrentCharacter(_character);
    Finalize("Rig");
    MakeCurrent();
    CDialogManager::Get()->OnFileChanged();
    ASSERT_EQ(_character->GetCurrentTransformMode(false), 4);
  }
  void TearDown() override {
    CUserActionManager::Release();
    CDialogManager::Release();
    SceneFixture::TearDown();
  }

  std::vector<CJoint*> All() const { return {_root, _spine, _chest, _neck, _arm, _leg, _knee}; }
  CCharacterPose* Pose() const { return _character->GetCurrentPose(); }
  // Where the object stands: in the character's current pose and by its plain local matrices.
  struct Place {
    Mat4f pose;
    Mat4f plain;
  };
  Place PlaceOf(CObject3D* object) const {
    CCharacter* character = CCharacter::FindCharacter(object);
    const CCharacterPose* pose = character ? character->GetCurrentPose() : nullptr;
    return {pose ? character->GetPoseCTM(pose, object) : object->GetNoPoseGTT().matrix,
            object->GetNoPoseGTT().matrix};
  }
  std::map<CObject3D*, Place> Places(const std::vector<CObject3D*>& objects) const {
    std::map<CObject3D*, Place> places;
    for (CObject3D* object : objects) places[object] = PlaceOf(object);
    return places;
  }
  void ExpectInPlace(const std::map<CObject3D*, Place>& before) const {
    for (const auto& [object, place] : before) {
      SCOPED_TRACE(object->GetName().GetName().toStdString());
      const Place now = PlaceOf(object);
      EXPECT_TRUE(pomtest::MatricesNear(now.pose, place.pose, kKept));
      EXPECT_TRUE(pomtest::MatricesNear(now.plain, place.plain, kKept));
    }
  }
  void SelectOnly(const std::vector<CDataObject*>& objects) {
    CSelectionManager::Get(_scene)->DeselectAllControllers();
    for (CDataObject* object : objects) CSelection::SelectObject(object);
    Finalize("Select");
  }
  // Runs the command as its button does; false when it refused.
  static bool Run(const char* name) {
    CUserActionManager* manager = CUserActionManager::Get();
    manager->AfterMessage();
    const bool ran = manager->ExecuteActionSelf(CAtom(QString::fromLatin1(name)));
    manager->AfterMessage();
    return ran;
  }

  CCharacter* _character = nullptr;
  CJoint* _root = nullptr;
  CJoint* _spine = nullptr;
  CJoint* _chest = nullptr;
  CJoint* _neck = nullptr;
  CJoint* _arm = nullptr;
  CJoint* _leg = nullptr;
  CJoint* _knee = nullptr;
};

TEST_F(JointEditsTest, ParentingPutsTheSelectedJointsUnderTheLastOneInPlace) {
  const auto before = Places({_neck, _knee, _arm, _leg});
  SelectOnly({_neck, _knee, _arm});
  ASSERT_TRUE(CActionParentJoints::CanSelfExec());
  ASSERT_TRUE(Run("ParentJoints"));
  EXPECT_EQ(_neck->GetParent(), _arm);
  EXPECT_EQ(_knee->GetParent(), _arm);
  EXPECT_EQ(_leg->GetParent(), _root);
  ExpectInPlace(before);

  // Undo gives the old parents and matrices back in one step.
  Undo(_character);
  EXPECT_EQ(_neck->GetParent(), _chest);
  EXPECT_EQ(_knee->GetParent(), _leg);
  ExpectInPlace(before);
}

TEST_F(JointEditsTest, ParentingRefusesAnAncestorOfTheTargetAndExecuteSkipsIt) {
  struct Case {
    const char* name;
    std::vector<CDataObject*> selection;
    bool enabled;
  } const cases[] = {
      {"a joint then an unrelated joint", {_knee, _neck}, true},
      {"the target's parent, then the target", {_chest, _neck}, false},
      {"the target's grand-parent among others", {_knee, _spine, _neck}, false},
      {"the target alone", {_neck}, false},
      {"the last selected is not a joint", {_knee, _character}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SelectOnly(c.selection);
    EXPECT_EQ(CActionParentJoints::CanSelfExec(), c.enabled);
  }
  // Run anyway (a replayed log line), the ancestor is skipped and the other joint still moves.
  SelectOnly({_spine, _knee, _neck});
  const auto before = Places({_spine, _knee});
  CActionParentJoints::Apply(_scene);
  Finalize("Parent");
  EXPECT_EQ(_spine->GetParent(), _root);
  EXPECT_EQ(_knee->GetParent(), _neck);
  ExpectInPlace(before);
}

TEST_F(JointEditsTest, UnparentingMovesAJointToItsOwnCharacterRootInPlace) {
  // Three levels deep under the root joint.
  const auto before = Places({_neck, _arm});
  SelectOnly({_neck});
  ASSERT_TRUE(CActionUnparentJoints::CanSelfExec());
  ASSERT_TRUE(Run("UnparentJoints"));
  EXPECT_EQ(_neck->GetParent(), _character);
  ExpectInPlace(before);

  // A joint of another character than the current one stays in its own character, in place.
  CCharacter* other = NewCharacter("Other");
  CJoint* hips = Joint("Hips", other, Placed({-5.f, 1.f, 0.f}, 30.f, {0.f, 1.f, 0.f}));
  CJoint* thigh = Joint("Thigh", hips, Placed({0.f, -2.f, 1.f}, -40.f, {1.f, 0.f, 1.f}));
  thigh->SetLTM(other->FindRefPose()->GetMatrixOrLTM(thigh));
  hips->SetLTM(other->FindRefPose()->GetMatrixOrLTM(hips));
  Finalize("Other");
  // A joint under no character goes under the scene, in place.
  CObject3D* folder = Make<CObject3D>("Props", _scene);
  folder->SetLTM(Placed({3.f, 0.f, -2.f}, 45.f, {0.f, 0.f, 1.f}));
  CJoint* loose = Make<CJoint>("Loose", folder);
  loose->SetLTM(Placed({0.f, 1.f, 0.f}, 60.f, {1.f, 0.f, 0.f}));
  Finalize("Loose");
  const auto elsewhere = Places({thigh, loose});
  SelectOnly({thigh, loose});
  CActionUnparentJoints::Apply(_scene);
  Finalize("Unparent");
  EXPECT_EQ(thigh->GetParent(), other);
  EXPECT_EQ(loose->GetParent(), _scene);
  ExpectInPlace(elsewhere);
}

TEST_F(JointEditsTest, JointsDrivenByAControllerAreRefusedAndSkipped) {
  // An IK chain from Spine to Neck drives Spine and Chest.
  ASSERT_NE(CActionAddIK::PublicExecute(_spine, _neck), nullptr);
  Finalize("IK");
  ASSERT_NE(_chest->GetConstraint(), nullptr);
  SelectOnly({_chest, _knee});
  EXPECT_FALSE(CActionUnparentJoints::CanSelfExec());
  SelectOnly({_chest, _knee, _arm});
  EXPECT_FALSE(CActionParentJoints::CanSelfExec());
  // Run anyway, only the free joint moves.
  const auto before = Places({_knee});
  CActionParentJoints::Apply(_scene);
  CActionUnparentJoints::Apply(_scene);
  Finalize("Edits");
  EXPECT_EQ(_chest->GetParent(), _spine);
  EXPECT_EQ(_knee->GetParent(), _character);
  ExpectInPlace(before);
}

TEST_F(JointEditsTest, TheCommandsAreRefusedOutsideTheRigModes) {
  SelectOnly({_knee, _arm});
  EXPECT_TRUE(CActionParentJoints::CanSelfExec());
  EXPECT_TRUE(CActionUnparentJoints::CanSelfExec());
  EXPECT_TRUE(CActionRemoveJoints::CanSelfExec());
  EXPECT_TRUE(CActionOrientJoints::CanSelfExec());
  // Without a current pose nothing of the rig is edited (mode 5).
  SetMemberValue(_character, CCharacter::__CurrentPose, nullptr);
  Finalize("No pose");
  ASSERT_EQ(_character->GetCurrentTransformMode(false), 5);
  EXPECT_FALSE(CActionParentJoints::CanSelfExec());
  EXPECT_FALSE(CActionUnparentJoints::CanSelfExec());
  EXPECT_FALSE(CActionRemoveJoints::CanSelfExec());
  EXPECT_FALSE(CActionOrientJoints::CanSelfExec());
}

TEST_F(JointEditsTest, RemovingAJointMovesItsChildrenToTheCharacterRootInPlace) {
  // Chest has Neck and Arm, and a hidden look-at joint that may not be re-parented.
  Make<CHideJointForLooker>("Hidden", _chest);
  Finalize("Hidden");
  const auto before = Places({_neck, _arm, _root, _spine});
  SelectOnly({_chest});
  ASSERT_TRUE(CActionRemoveJoints::CanSelfExec());
  ASSERT_TRUE(Run("RemoveJoints"));
  // The children go to the character's root, not to the removed joint's parent.
  EXPECT_EQ(_neck->GetParent(), _character);
  EXPECT_EQ(_arm->GetParent(), _character);
  ExpectInPlace(before);
  std::vector<CJoint*> left;
  _character->GetChildrenOfKindRec(left);
  for (CJoint* joint : left) {
    EXPECT_NE(joint->GetName().GetName(), QStringLiteral("Chest"));
    EXPECT_NE(joint->GetName().GetName(), QStringLiteral("Hidden"));
  }
  EXPECT_EQ(left.size(), 6u);

  // Undo brings the chest back (a new object) with its three children.
  Undo(_character);
  EXPECT_EQ(_neck->GetParent()->GetName(), CAtom(QStringLiteral("Chest")));
  EXPECT_EQ(_arm->GetParent(), _neck->GetParent());
  std::vector<CHideJointForLooker*> hiddenJoints;
  _neck->GetParent()->GetChildrenOfKindRec(hiddenJoints);
  EXPECT_EQ(hiddenJoints.size(), 1u);
  ExpectInPlace(before);
}

TEST_F(JointEditsTest, RemovingAJointAndItsSelectedChildKeepsTheGrandChildren) {
  // Spine and Chest go; Neck and Arm, Chest's children, survive under the root of the character.
  const auto before = Places({_neck, _arm});
  SelectOnly({_spine, _chest});
  ASSERT_TRUE(Run("RemoveJoints"));
  EXPECT_EQ(_neck->GetParent(), _character);
  EXPECT_EQ(_arm->GetParent(), _character);
  ExpectInPlace(before);
  std::vector<CJoint*> left;
  _character->GetChildrenOfKindRec(left);
  EXPECT_EQ(left.size(), 5u);
}

TEST_F(JointEditsTest, RemovingWithNothingSelectedIsOfferedAndChangesNothing) {
  SelectOnly({});
  ASSERT_TRUE(CActionRemoveJoints::CanSelfExec());
  const auto before = Places({_root, _spine, _chest, _neck, _arm, _leg, _knee});
  ASSERT_TRUE(Run("RemoveJoints"));
  std::vector<CJoint*> left;
  _character->GetChildrenOfKindRec(left);
  EXPECT_EQ(left.size(), 7u);
  ExpectInPlace(before);
}

TEST_F(JointEditsTest, RemovingAJointUnderNoCharacterGivesItsChildrenToItsParent) {
  CObject3D* folder = Make<CObject3D>("Props", _scene);
  folder->SetLTM(Placed({3.f, 0.f, -2.f}, 45.f, {0.f, 0.f, 1.f}));
  CJoint* mast = Make<CJoint>("Mast", folder);
  mast->SetLTM(Placed({0.f, 4.f, 0.f}, 30.f, {1.f, 0.f, 0.f}));
  CJoint* flag = Make<CJoint>("Flag", mast);
  flag->SetLTM(Placed({1.f, 1.f, 0.f}, -20.f, {0.f, 1.f, 0.f}));
  CJoint* rope = Make<CJoint>("Rope", mast);
  rope->SetLTM(Placed({0.f, -1.f, 1.f}, 80.f, {0.f, 0.f, 1.f}));
  Finalize("Props");
  const auto before = Places({flag, rope});
  SelectOnly({mast});
  CActionRemoveJoints::Apply(_scene);
  Finalize("Remove");
  EXPECT_EQ(flag->GetParent(), folder);
  EXPECT_EQ(rope->GetParent(), folder);
  ExpectInPlace(before);
}

TEST_F(JointEditsTest, OrientingAimsZAtTheAimChildWithTheDefaultPreferences) {
  // Chest's aim child is Neck (listed first among the controllers); Knee has no child joint,
  // and a mesh under it does not count.
  Make<CMesh>("Pad", _knee);
  Finalize("Pad");
  const Mat4f kneeBefore = PlaceOf(_knee).pose;
  const auto children = Places({_neck, _arm});
  SelectOnly({_knee, _chest});
  ASSERT_TRUE(CActionOrientJoints::CanSelfExec());
  ASSERT_TRUE(Run("OrientJoints"));
  const Mat4f chest = PlaceOf(_chest).pose;
  const Vec3f toNeck = glm::normalize(Vec3f(PlaceOf(_neck).pose[3]) - Vec3f(chest[3]));
  ExpectDirection(glm::normalize(Column(chest, 2)), toNeck, "chest Z");
  EXPECT_TRUE(pomtest::MatricesNear(PlaceOf(_knee).pose, kneeBefore, kKept));
  ExpectInPlace(children);
}

TEST_F(JointEditsTest, OrientingWithMinusXAsAimPointsXAwayFromTheChild) {
  CSkeletonPreferences* preferences = CSkeletonPreferences::Find();
  ASSERT_NE(preferences, nullptr);
  // "-X": axis 0 with the reversal bit.
  SetMemberValue(preferences, CSkeletonPreferences::__JointAimInt, int32_t(3));
  Finalize("Preferences");
  ASSERT_EQ(preferences->GetJointAim(), 0);
  SelectOnly({_spine});
  ASSERT_TRUE(Run("OrientJoints"));
  const Mat4f spine = PlaceOf(_spine).pose;
  const Vec3f toChest = glm::normalize(Vec3f(PlaceOf(_chest).pose[3]) - Vec3f(spine[3]));
  ExpectDirection(glm::normalize(Column(spine, 0)), -toChest, "spine X");
}

TEST_F(JointEditsTest, PublicOrientationTakesItsAxesWhateverThePreferencesSay) {
  CSkeletonPreferences* preferences = CSkeletonPreferences::Find();
  ASSERT_NE(preferences, nullptr);
  // The preferences aim Y.
  SetMemberValue(preferences, CSkeletonPreferences::__JointAimInt, int32_t(1));
  Finalize("Preferences");
  ASSERT_EQ(preferences->GetJointAim(), 1);
  // Second axis X, aim Z.
  CActionOrientJoints::PublicExecute(nullptr, {_spine}, 0, 2);
  Finalize("Import");
  const Mat4f spine = PlaceOf(_spine).pose;
  const Mat4f root = PlaceOf(_root).pose;
  const Vec3f toChest = glm::normalize(Vec3f(PlaceOf(_chest).pose[3]) - Vec3f(spine[3]));
  ExpectDirection(glm::normalize(Column(spine, 2)), toChest, "spine Z");
  // X lies in the plane of the bone from the root, across the aim.
  const Vec3f bone = Vec3f(spine[3]) - Vec3f(root[3]);
  const Vec3f across = glm::normalize(bone - glm::dot(bone, toChest) * toChest);
  ExpectDirection(glm::normalize(Column(spine, 0)), across, "spine X");
}

TEST_F(JointEditsTest, EachCommandIsOneUndoStepAndOneLogLine) {
  CUserActionManager* manager = CUserActionManager::Get();
  CFileObject* document = _scene->GetFileRoot<CFileObject>();
  struct Case {
    const char* command;
    std::vector<CDataObject*> selection;
  } const cases[] = {
      {"ParentJoints", {_knee, _arm}},
      {"UnparentJoints", {_neck}},
      {"OrientJoints", {_spine}},
      {"RemoveJoints", {_chest}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    SelectOnly(c.selection);
    const std::vector<Mat4f> pose = Pose()->GetMatrices();
    const size_t lines = manager->GetLogLines().size();
    ASSERT_TRUE(Run(c.command));
    ASSERT_EQ(manager->GetLogLines().size(), lines + 1);
    EXPECT_TRUE(manager->GetLogLines().back().startsWith(QLatin1String(c.command) + ' '))
        << manager->GetLogLines().back().toStdString();
    EXPECT_NE(Pose()->GetMatrices(), pose);
    CUndoRedoManager::Get()->Undo(document);
    EXPECT_EQ(Pose()->GetMatrices(), pose);
    CUndoRedoManager::Get()->Redo(document);
  }
}

}  // namespace
