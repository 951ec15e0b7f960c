// The character bank and the two questions of leaving the rigging context in the running program:
// a document with the walker opens in the rigging context, where the bank lists the walker; its
// create button makes "New character", current, with its name edit open. Leaving rigging through the
// mode button asks the two questions: the reference-pose one after the hip's reference moved, the
// new-controllers one after a joint was made, whose "YES" gives the walker's new joint a track in
// the walk's bottom layer. The windows are goldens.
#include "shell/tests/program/UserSession.h"

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "app/actions/UserActionManager.h"
#include "menus/ModesButton.h"
#include "objectmodel/AccessorBase.h"
#include "rig/CharacterBank.h"
#include "rig/LeavingRigMode.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "tests/support/ScreenshotCompare.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/host/CustomControlGL.h"

#include <gtest/gtest.h>

namespace {

QPoint Centre(const QRectangle& rect) {
  return QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

class CharacterBankSession : public UserSession {
 protected:
  QImage WindowShot(const CRenderControl* window) {
    const QImage frame = Frame();
    const QRectangle rect = window->GetWindowRect();
    return frame.copy(rect.left, rect.top, rect.Width(), rect.Height());
  }
  static QString Golden(const char* name) {
    return QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/") + QString::fromLatin1(name);
  }
};

TEST_F(CharacterBankSession, TheBankMakesACharacterAndTheQuestionsOfLeavingRigModeAnswer) {
  ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 0)), nullptr);
  Frame();
  CCharacterBankDialog* bank = CCharacterBankDialog::FindOpen();
  ASSERT_NE(bank, nullptr) << "the bank opens with the rigging windows";
  auto* walker = dynamic_cast<CCharacter*>(Find(QStringLiteral("Walker")));
  ASSERT_NE(walker, nullptr);
  EXPECT_TRUE(pomtest::MatchesGolden(WindowShot(bank), Golden("CharacterBank.png")));

  // The create button: a new character, current, its name edit open.
  Click(Centre(bank->GetCreateButton()->GetWindowRect()));
  Frame();
  auto* made = dynamic_cast<CCharacter*>(Scene()->GetCurrentCharacter());
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made, walker);
  EXPECT_EQ(made->GetName().GetName(), QStringLiteral("New character"));
  EXPECT_EQ(bank->GetList()->GetRenameItem(), made);
  Key(Qt::Key_Return);
  Frame();

  // The walker again, its reference pose as it was when rigging was last left.
  Edit([&] {
    Scene()->SetCurrentCharacter(walker);
    CActionRecomputeAnimationsAndUpdateRefPoseOld::UpdateRefPoseOld(walker);
    for (size_t i = 0; i < walker->GetControllers().GetCount(); ++i)
      walker->GetControllers().GetAt(i)->ModifyFlags(0, CObject3D::FlagNewController);
  });
  CRenderControl* root = _host->GetControlHost()->GetRoot();
  auto* modes = dynamic_cast<CModesButton*>(root->GetChild(CLocalString(CModesButton::NameText)));
  ASSERT_NE(modes, nullptr);
  CDialogManager* dialogs = CDialogManager::Get();

  // The hip's reference moved: leaving rigging asks the reference-pose question.
  size_t hip = 0;
  while (hip < walker->GetControllers().GetCount() &&
         walker->GetControllers().GetAt(hip) != Find(JointNames[0]))
    ++hip;
  ASSERT_LT(hip, walker->GetRefPose()->GetMatrices().size());
  Edit([&] {
    std::vector<Mat4f> matrices = walker->GetRefPose()->GetMatrices();
    matrices[hip][3][0] += 2.f;
    SetMemberValue(walker->GetRefPose(), CCharacterPose::__Matrices, matrices);
  });
  Click(Centre(modes->GetWindowRect()));
  Frame();
  ASSERT_EQ(Scene()->GetInterfaceContextIndex(), 1);
  CRenderDialog* refPose = dialogs->FindDialog(&CRecomputeAnimationDialog::DialogReg);
  ASSERT_NE(refPose, nullptr);
  EXPECT_EQ(dialogs->FindDialog(&CAddNewControllersToAnimationsDialog::DialogReg), nullptr);
  EXPECT_TRUE(pomtest::MatchesGolden(WindowShot(refPose), Golden("ReferencePoseDialog.png")));
  CRenderControl* keep = refPose->GetChild(CLocalString(CRecomputeAnimationDialog::DoNotConvertText));
  ASSERT_NE(keep, nullptr);
  Click(Centre(keep->GetWindowRect()));
  Frame();

  // Back in rigging, a new joint: leaving rigging asks the new-controllers question, "YES".
  Click(Centre(modes->GetWindowRect()));
  Frame();
  ASSERT_EQ(Scene()->GetInterfaceContextIndex(), 0);
  CJoint* tail = nullptr;
  Edit([&] {
    tail = CJoint::Create_();
    tail->SetName(CAtom("Tail"));
    tail->SetParent(Find(JointNames[0]));
  });
  ASSERT_NE(tail, nullptr);
  Click(Centre(modes->GetWindowRect()));
  Frame();
  CRenderDialog* question = dialogs->FindDialog(&CAddNewControllersToAnimationsDialog::DialogReg);
  ASSERT_NE(question, nullptr);
  EXPECT_TRUE(pomtest::MatchesGolden(WindowShot(question), Golden("NewControllersDialog.png")));
  CRenderControl* yes = question->GetChild(CLocalString(CAddNewControllersToAnimationsDialog::YesText));
  ASSERT_NE(yes, nullptr);
  Click(Centre(yes->GetWindowRect()));
  Frame();
  std::vector<CAnimStack*> layers;
  walker->GetCurrentAnim()->GetMRSStackList(layers);
  ASSERT_FALSE(layers.empty());
  EXPECT_NE(tail->GetTrack(layers.back()), nullptr);
  EXPECT_FALSE(tail->GetFlags() & CObject3D::FlagNewController);
}

}  // namespace
