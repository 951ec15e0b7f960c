// The commands that put chain controllers on a skeleton and lock IK keys, on a character with a leg
// (hip, knee, ankle, ball, toe) and a spine beside it: which selections the IK and reverse-foot
// commands accept, in which interface context and transform mode; the same chain whichever end is
// selected first; the IK lock following the clicked controller's current key; and one undo step
// and one log line for each command run as the interface runs it.

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/Animation.h"
#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/services/LogProgressManager.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "rig/ActionAddIK.h"
#include "rig/ActionAddLooker.h"
#include "rig/ActionAddReverseFoot.h"
#include "rig/ActionOpenLookerDialog.h"
#include "rig/ActionToggleIKLock.h"
#include "rig/AnimTrackIK_VK.h"
#include "rig/ControllerIK.h"
#include "rig/ControllerReverseFoot.h"
#include "rig/HideJointForLooker.h"
#include "rig/KeyIK.h"
#include "rig/Looker.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/tests/SceneTestSupport.h"
#include "ui/dialogs/DialogManager.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

class ControllerCreationTest : public scenetest::SceneKeysFixture {
 protected:
  void SetUp() override {
    SceneKeysFixture::SetUp();
    _character = NewCharacter("Hero");
    _hip = Joint("Hip", _character, Vec3f(2.f, 10.f, 0.f));
    _knee = Joint("Knee", _hip, Vec3f(0.f, -5.f, 0.f));
    _ankle = Joint("Ankle", _knee, Vec3f(0.f, -4.f, 0.f));
    _ball = Joint("Ball", _ankle, Vec3f(0.f, -1.f, 10.f));
    _toe = Joint("Toe", _ball, Vec3f(0.f, 0.f, 3.f));
    _spine = Joint("Spine", _hip, Vec3f(0.f, 4.f, 0.f));
    _animation = Make<CAnimation>("Walk", _character->GetAnimDummy());
    _character->SetCurrentAnim(_animation);
    _stack = NewKeyedLayer(_animation, {0, 10, 20, 30}, {_hip, _knee, _ankle, _ball, _toe, _spine});
    _stack->CleanTrackList();
    Finalize("Rig");
    MakeCurrent();
    CDialogManager::Get()->OnFileChanged();
    CDialogManager::Get()->SetCurrentStack(_stack);
  }
  void TearDown() override {
    CUserActionManager::Release();
    CDialogManager::Release();
    SceneKeysFixture::TearDown();
  }

  CJoint* Named(const QString& name) const {
    for (CJoint* joint : {_hip, _knee, _ankle, _ball, _toe, _spine})
      if (joint->GetName().GetName() == name) return joint;
    return nullptr;
  }
  // Makes the named joints the selection, in order.
  void SelectOnly(const QStringList& names) {
    CSelectionManager::Get(_scene)->DeselectAllControllers();
    for (const QString& name : names) CSelection::SelectObject(Named(name));
    Finalize("Select");
  }
  // The chain of `controller`, root first, as joint names.
  static QStringList Chain(const CControllerIK* controller) {
    QStringList names;
    const CReferenceArray<CObject3D>& chain = controller->GetJointsString();
    for (size_t i = 0; i < chain.GetCount(); ++i)
      names << (chain.GetAt(i) ? chain.GetAt(i)->GetName().GetName() : QStringLiteral("?"));
    return names;
  }
  // The animation context at `frame`.
  void At(int frame) {
    SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t(1));
    SetMemberValue(_scene, CScene::__Time, int32_t(frame));
    SetMemberValue(_animation, CAnimation::__CurrentTime, int32_t(frame));
    Finalize("Time");
  }

  CCharacter* _character = nullptr;
  CJoint* _hip = nullptr;
  CJoint* _knee = nullptr;
  CJoint* _ankle = nullptr;
  CJoint* _ball = nullptr;
  CJoint* _toe = nullptr;
  CJoint* _spine = nullptr;
  CAnimation* _animation = nullptr;
  CAnimStack* _stack = nullptr;
};

TEST_F(ControllerCreationTest, TheChainCommandsAcceptTwoEndsOfAFreeChainInEitherOrder) {
  // The ball and the toe carry an IK: the ball may end a new chain, no chain may pass through it.
  ASSERT_NE(CActionAddIK::PublicExecute(_ball, _toe), nullptr);
  Finalize("IK on the toes");
  struct Case {
    QStringList selection;
    bool ik, foot;
    QStringList top;  // the ordered pair the rule reports, top first
  } const cases[] = {
      {{"Hip", "Ball"}, true, true, {"Hip", "Ball"}},
      {{"Ball", "Hip"}, true, true, {"Hip", "Ball"}},
      {{"Knee", "Ball"}, true, false, {"Knee", "Ball"}},    // three joints: too short for a foot
      {{"Ankle", "Ankle"}, false, false, {}},               // one object selected
      {{"Ball", "Ankle"}, true, false, {"Ankle", "Ball"}},  // two joints are enough for an IK
      {{"Spine", "Ball"}, false, false, {}},                // neither is the other's ancestor
      {{"Hip", "Toe"}, false, false, {}},                   // the driven ball lies between
      {{"Hip"}, false, false, {}},
      {{"Hip", "Knee", "Ball"}, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selection.join(QStringLiteral(", ")).toStdString());
    SelectOnly(c.selection);
    EXPECT_EQ(CActionAddIK::CanSelfExec(), c.ik);
    EXPECT_EQ(CActionAddReverseFoot::CanSelfExec(), c.foot);
    CObject3D* root = nullptr;
    CObject3D* end = nullptr;
    EXPECT_EQ(CActionAddConstrainedStringController3D::IsSelectionValid(&root, &end, true), c.ik);
    if (c.top.isEmpty()) continue;
    ASSERT_TRUE(root && end);
    EXPECT_EQ(QStringList({root->GetName().GetName(), end->GetName().GetName()}), c.top);
  }
}

TEST_F(ControllerCreationTest, TheChainCommandsAreOfferedInTheRigContextInTransformModesTwoAndFour) {
  SelectOnly({"Hip", "Ball"});
  ASSERT_EQ(_hip->GetCurrentTransformMode(false), 4);  // the reference pose, no bind pose
  ASSERT_TRUE(CActionAddIK::CanSelfExec());
  CCharacterPose* reference = _character->GetCurrentPose();
  CCharacterPose* bind = CCharacterPose::BuildPoseFromRefPoseState(_character);
  ASSERT_NE(bind, nullptr);
  Finalize("Bind pose");
  struct Case {
    const char* what;
    CCharacterPose* current;
    uint8_t context;
    int mode;
    bool offered;
  } const cases[] = {
      {"the bind pose shown", bind, 0, 2, true},
      {"the reference pose shown beside a bind pose", reference, 0, 3, false},
      {"no pose shown", nullptr, 0, 5, false},
      {"the animation context", bind, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetMemberValue(_character, CCharacter::__CurrentPose, c.current);
    SetMemberValue(_scene, CScene::__InterfaceContextIndex, c.context);
    Finalize("Mode");
    if (c.context == 0) {
      EXPECT_EQ(_hip->GetCurrentTransformMode(false), c.mode);
    }
    EXPECT_EQ(CActionAddIK::CanSelfExec(), c.offered);
    EXPECT_EQ(CActionAddReverseFoot::CanSelfExec(), c.offered);
  }
}

TEST_F(ControllerCreationTest, EachCommandIsOneUndoStepAndOneLogLine) {
  CUserActionManager* manager = CUserActionManager::Get();
  CFileObject* document = _scene->GetFileRoot<CFileObject>();
  struct Case {
    const char* command;
    QStringList selection;
    std::function<size_t()> count;  // the number of controllers of the kind the command makes
  } const cases[] = {
      {"AddIK",
       {"Ball", "Knee"},
       [&] {
         std::vector<CControllerIK*> all;
         _character->GetChildrenOfKindRec(all);
         size_t plain = 0;
         for (CControllerIK* each : all) plain += each->DataObjectRegVirtual() == CControllerIK::ClassReg();
         return plain;
       }},
      {"AddReverseFoot",
       {"Ball", "Hip"},
       [&] {
         std::vector<CControllerReverseFoot*> all;
         _character->GetChildrenOfKindRec(all);
         return all.size();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    SelectOnly(c.selection);
    manager->AfterMessage();
    const size_t lines = manager->GetLogLines().size();
    ASSERT_EQ(c.count(), 0u);
    ASSERT_TRUE(manager->ExecuteActionSelf(CAtom(QString::fromLatin1(c.command))));
    manager->AfterMessage();
    ASSERT_EQ(manager->GetLogLines().size(), lines + 1);
    EXPECT_TRUE(manager->GetLogLines().back().startsWith(QLatin1String(c.command) + ' '))
        << manager->GetLogLines().back().toStdString();
    ASSERT_EQ(c.count(), 1u);
    // The chain runs from the top whichever end was selected first.
    std::vector<CControllerIK*> made;
    _character->GetChildrenOfKindRec(made);
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(Chain(made.back()).first(), c.selection.last());
    EXPECT_EQ(Chain(made.back()).last(), c.selection.first());
    CUndoRedoManager::Get()->Undo(document);
    EXPECT_EQ(c.count(), 0u);
    EXPECT_EQ(_knee->GetConstraint(), nullptr);
  }
  // The look-at: one controller per selected joint, all in one step.
  SelectOnly({"Spine", "Knee"});
  const size_t lines = manager->GetLogLines().size();
  manager->ExecuteAction(CActionAddLooker::ActionInfo, CParamList(1, new CParameterDirect<unsigned>(3u)),
                         nullptr);
  manager->AfterMessage();
  EXPECT_EQ(manager->GetLogLines().size(), lines + 1);
  std::vector<CLooker*> lookers;
  _character->GetChildrenOfKindRec(lookers);
  EXPECT_EQ(lookers.size(), 2u);
  CUndoRedoManager::Get()->Undo(document);
  lookers.clear();
  _character->GetChildrenOfKindRec(lookers);
  EXPECT_TRUE(lookers.empty());
  std::vector<CHideJointForLooker*> hidden;
  _character->GetChildrenOfKindRec(hidden);
  EXPECT_TRUE(hidden.empty());
}

TEST_F(ControllerCreationTest, TheLockFollowsTheClickedControllersCurrentKey) {
  CControllerIK* leg = CActionAddIK::PublicExecute(_hip, _ankle);
  CControllerIK* toes = CActionAddIK::PublicExecute(_ball, _toe);
  ASSERT_TRUE(leg && toes);
  Finalize("IKs");
  ASSERT_TRUE(leg->GetIKTrack(_stack) && toes->GetIKTrack(_stack));
  const auto locks = [&](CControllerIK* controller) {
    std::string bits;
    for (uint32_t k = 0; k < 3; ++k)
      bits += controller->GetIKTrack(_stack)->GetKeyIK(k)->IsLocked() ? '1' : '0';
    return bits;
  };
  const auto toggle = [&](CControllerIK* clicked) {
    CActionToggleIKLock action;
    action.Execute(CParamList(1, new CParameterDirect<CControllerIK*>(clicked)), nullptr);
    Finalize("Toggle");
  };

  // Without a key selection the current key alone is toggled (frame 10: key 1).
  At(10);
  toggle(leg);
  EXPECT_EQ(locks(leg), "010");
  EXPECT_EQ(locks(toes), "000");

  // Keys 0 and 1 selected, both controllers selected: the clicked controller's current key is
  // locked, so every selected key of both is unlocked, whatever its lock was.
  auto* keys = CAnimStackSelection::Create_();
  keys->SetParent(_stack);
  keys->SetSelectionArray({1, 1, 0, 0});
  CSelectionManager::Get(_scene)->DeselectAllControllers();
  CSelection::SelectObject(leg);
  CSelection::SelectObject(toes);
  Finalize("Selections");
  toggle(leg);
  EXPECT_EQ(locks(leg), "000");
  EXPECT_EQ(locks(toes), "000");
  // Clicked on the toes (key 1 unlocked there): both lock keys 0 and 1.
  toggle(toes);
  EXPECT_EQ(locks(leg), "110");
  EXPECT_EQ(locks(toes), "110");
  // An unselected controller acts alone.
  CSelectionManager::Get(_scene)->DeselectAllControllers();
  Finalize("Deselect");
  toggle(toes);
  EXPECT_EQ(locks(leg), "110");
  EXPECT_EQ(locks(toes), "000");

  // Between keys there is no current key: the lock cannot be toggled.
  At(15);
  EXPECT_FALSE(CActionToggleIKLock::CanToggleLock(leg));
  At(20);
  EXPECT_TRUE(CActionToggleIKLock::CanToggleLock(leg));
  // A controller whose track is not in the current layer has nothing to toggle.
  EXPECT_FALSE(CActionToggleIKLock::CanToggleLock(nullptr));
}

}  // namespace

TEST_F(ControllerCreationTest, TheCreationCallsOfOtherSubsystemsRefuseObjectsOfNoOneChain) {
  // Import and auto-rigging call the creation directly, without the selection rule: a pair of
  // which neither is the other's ancestor makes nothing; the foot says so in the log.
  const size_t logged = CLogProgressManager::Get()->GetMessages().size();
  EXPECT_EQ(CActionAddIK::PublicExecute(_spine, _ball), nullptr);
  EXPECT_EQ(CActionAddReverseFoot::PublicExecute(_spine, _ball), nullptr);
  EXPECT_EQ(CActionAddReverseFoot::PublicExecute(_ball, _spine), nullptr);
  CLogProgressManager::Get()->Flush();
  EXPECT_EQ(CLogProgressManager::Get()->GetMessages().size(), logged + 2);
  Finalize("Refused");
  std::vector<CControllerIK*> controllers;
  _character->GetChildrenOfKindRec(controllers);
  EXPECT_TRUE(controllers.empty());
  for (CJoint* joint : {_hip, _knee, _ankle, _ball, _spine}) EXPECT_EQ(joint->GetConstraint(), nullptr);
}

TEST_F(ControllerCreationTest, TheLookAtDialogIsOfferedForFreeJointsOfOneCharacter) {
  CCharacter* villain = NewCharacter("Villain");
  Joint("Head", villain, Vec3f(0.f, 15.f, 0.f));
  ASSERT_NE(CActionAddIK::PublicExecute(_ball, _toe), nullptr);
  Finalize("Villain and toes");
  const auto select = [&](std::initializer_list<CDataObject*> objects) {
    CSelectionManager::Get(_scene)->DeselectAllControllers();
    for (CDataObject* object : objects) CSelection::SelectObject(object);
    Finalize("Select");
  };
  CDataObject* villainsHead = villain->GetChild(CJoint::ClassReg());
  ASSERT_NE(villainsHead, nullptr);
  struct Case {
    const char* what;
    std::initializer_list<CDataObject*> selection;
    bool offered;
  } const cases[] = {
      {"nothing selected", {}, false},
      {"a joint", {_spine}, true},
      {"two joints of one character", {_spine, _knee}, true},
      {"a joint driven by a controller", {_spine, _toe}, false},
      {"the character itself", {_character}, false},
      {"joints of two characters", {_spine, villainsHead}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    select(c.selection);
    EXPECT_EQ(CActionOpenLookerDialog::CanSelfExec(), c.offered);
  }
  // The reference pose shown beside a bind pose is not edited here (transform mode 3).
  select({_spine});
  ASSERT_NE(CCharacterPose::BuildPoseFromRefPoseState(_character), nullptr);
  Finalize("Bind pose");
  EXPECT_FALSE(CActionOpenLookerDialog::CanSelfExec());
}
