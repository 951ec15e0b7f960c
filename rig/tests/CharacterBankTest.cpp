// The character bank without GL: its rows and texts, the commands its rows and buttons run, and
// the enabling of its reference-pose buttons.

#include "animeditors/tests/StackCommandsFixture.h"
#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/Preferences.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "rig/CharacterBank.h"
#include "rig/CharacterBankActions.h"
#include "rig/tests/RigWindowFixture.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Scene.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/pages/InterfaceInformation.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace stackcommandstest;

// Exercises the character bank against a live document: a test changes characters or poses, calls
// Finalize, then reads back the list's rows, the focus, the current character or pose, or whether
// a command may run. The fixture supplies the window, the scene and a first character, "Hero", so
// expected row lists count it too. SetUp must open the window before it takes the list from it,
// and a fatal failure while opening ends SetUp before the window pointer is used.
class CharacterBankTest : public rigtest::RigWindowFixture<CCharacterBankDialog> {
 protected:
  void SetUp() override {
    StackCommandsFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(OpenWindow(true));
    _list = _window->GetList();
    _list->SetLocalRect(QRectangle(0, 40, 199, 459));
    Refresh();
  }
  // A null item lists the top-level rows, the characters; a character lists the rows beneath it.
  // Texts keep the order of EnumChildren, so comparing whole vectors checks order as well as
  // content.
  std::vector<QString> Texts(void* item) const {
    std::vector<void*> rows;
    _list->EnumChildren(item, rows);
    std::vector<QString> texts;
    for (void* row : rows) {
      QString text;
      _list->GetString(row, text);
      texts.push_back(text);
    }
    return texts;
  }
  // A custom reference pose under the character.
  CCharacterPose* AddCustomRefPose(CCharacter* character) {
    CCharacterPose* pose = CCharacterPose::Create_();
    pose->SetParent(character);
    pose->SetName(CCharacter::RefPoseName());
    // Parenting and naming the pose does not fill the character's __RefPose member, so it is set
    // separately, before the Finalize that covers both changes.
    SetMemberValue(character, CCharacter::__RefPose, pose);
    Finalize("Ref pose");
    return pose;
  }

  CCharacterListCtrl* _list = nullptr;
};

TEST_F(CharacterBankTest, CharactersAreListedByCaseSensitiveName) {
  NewCharacter("dragon");
  NewCharacter("Robot");
  Finalize("Characters");
  // Upper-case letters sort before lower-case ones, so "Robot" precedes "dragon". Ignoring case
  // would put "dragon" first, and creation order would put it ahead of "Robot".
  EXPECT_EQ(Texts(nullptr), (std::vector<QString>{"Hero", "Robot", "dragon"}));
}

TEST_F(CharacterBankTest, NewCharactersAreMadeUniqueCurrentAndSelected) {
  ASSERT_TRUE(RunSelf("CharacterBankCreateCharacter"));
  // The second run meets a name already taken, which forces the unique-name path.
  ASSERT_TRUE(RunSelf("CharacterBankCreateCharacter"));
  std::vector<QString> names = Texts(nullptr);
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[1], QStringLiteral("New character"));
  // Only the prefix and the difference are checked, so the form of the added suffix is left open.
  EXPECT_NE(names[2], names[1]);
  EXPECT_TRUE(names[2].startsWith(QStringLiteral("New character")));
  CCharacter* current = _scene->GetCurrentCharacter();
  ASSERT_NE(current, nullptr);
  EXPECT_NE(current, _character);
  EXPECT_TRUE(current->IsSelected());
  EXPECT_FALSE(_character->IsSelected());
  // One undo takes back only the second creation: three rows become two.
  UndoLast();
  EXPECT_EQ(Texts(nullptr).size(), 2u);
}

TEST_F(CharacterBankTest, TheReferencePoseRowReadsBuildPoseUntilTheCharacterIsBound) {
  // A character without skinned mesh: its default data hold a reference pose, no bind pose.
  CCharacter* robot = NewCharacter("Robot");
  Finalize("Robot");
  robot->BuildCharacterDefaultData();
  robot->BuildRigAnimation();
  Finalize("Default data");
  ASSERT_NE(robot->FindRefPose(), nullptr);
  ASSERT_EQ(robot->FindBindPose(), nullptr);
  // The same reference pose row changes its text to "Ref Pose" below, once a bind pose exists.
  EXPECT_EQ(Texts(robot), (std::vector<QString>{"Build Pose", "Paint & Check"}));
  CCharacterPose* bind = CCharacterPose::Create_();
  bind->SetParent(robot->GetBindPosesDummy());
  bind->SetName(CAtom("Bind Pose"));
  Finalize("Bind pose");
  EXPECT_EQ(Texts(robot), (std::vector<QString>{"Ref Pose", "Bind Pose", "Paint & Check"}));
}

TEST_F(CharacterBankTest, PaintAndCheckClearsTheCurrentPose) {
  // Reuses a reference pose the character already has, so the test runs with either starting
  // state.
  CCharacterPose* ref = _character->FindRefPose() ? _character->FindRefPose() : AddCustomRefPose(_character);
  SetMemberValue(_character, CCharacter::__CurrentPose, ref);
  Finalize("Current pose");
  CAnimation* rig = _character->GetRigPseudoAnim();
  if (!rig) {
    _character->BuildRigAnimation();
    Finalize("Rig animation");
    rig = _character->GetRigPseudoAnim();
  }
  ASSERT_NE(rig, nullptr);
  _list->ActivateData(ref);
  Refresh();
  EXPECT_TRUE(_list->IsFocus(ref));
  // Activating the rig animation's row must both reset the current pose to null and take the focus
  // from the pose row.
  _list->ActivateData(rig);
  Refresh();
  EXPECT_EQ(_character->GetCurrentPose(), nullptr);
  EXPECT_TRUE(_list->IsFocus(rig));
  EXPECT_FALSE(_list->IsFocus(ref));
}

TEST_F(CharacterBankTest, ReferencePoseButtonsFollowTheirRules) {
  // Without a custom reference pose there is nothing to delete; without a bind pose neither.
  if (CCharacterPose* custom = _character->FindRefPose()) {
    custom->Erase();
    Finalize("No custom pose");
  }
  EXPECT_FALSE(CActionCharacterBankDeleteRefPose::CanSelfExec());
  AddCustomRefPose(_character);
  // The expected value is read from the character, so the check holds with or without a bind pose.
  EXPECT_EQ(CActionCharacterBankDeleteRefPose::CanSelfExec(), _character->FindBindPose() != nullptr);
  // A custom reference pose exists: none is added.
  EXPECT_FALSE(CActionCharacterBankAddRefPose::CanSelfExec());
}

TEST_F(CharacterBankTest, RenamingACharacterRefusesUnsafeNames) {
  // A slash, an empty name and a tab are each refused, leaving "Hero" in place for the next round.
  for (const QString& name : {QStringLiteral("a/b"), QString(), QStringLiteral("a\tb")}) {
    Run(CActionCharacterRename::ActionInfo,
        CParamList(2, new CParameterDirect<CDataObject*>(_character), new CParameterDirect<QString>(name)));
    EXPECT_EQ(_character->GetName().GetName(), QStringLiteral("Hero"));
  }
  // The accepted name goes through the list control instead of the action directly, with
  // AfterMessage called before the result is read.
  _list->Rename(_character, QStringLiteral("Knight"));
  CUserActionManager::Get()->AfterMessage();
  EXPECT_EQ(_character->GetName().GetName(), QStringLiteral("Knight"));
}

}  // namespace
