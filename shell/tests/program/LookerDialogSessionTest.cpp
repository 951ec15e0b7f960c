// The look-at dialog in the running program: a character document is opened, the head is clicked
// and the "OpenLookerDialog" command run as its shortcut runs it. The dialog opens modal in the
// middle of the window (compared with its golden picture); the user opens the axis combo, picks
// "-X" and presses the dialog's button, which adds a look-at on the head aimed along its -X axis and
// closes the dialog; one undo removes it again.
#include "shell/tests/program/UserSession.h"

#include "app/actions/UserActionManager.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "rig/HideJointForLooker.h"
#include "rig/Looker.h"
#include "rig/LookerDialog.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "tests/support/ScreenshotCompare.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/controls/RenderComboText.h"
#include "ui/controls/RenderDropList.h"
#include "ui/core/ControlHost.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/host/CustomControlGL.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <vector>

namespace {

QPoint Centre(const QRectangle& rect) {
  return QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

Vec3f BindPosition(const CObject3D* object) {
  Mat4f matrix(1.f);
  object->GetBindPoseOrBuildPoseCTM(matrix);
  return Vec3f(matrix[3]);
}

std::vector<CLooker*> Lookers(CCharacter* character) {
  std::vector<CLooker*> lookers;
  if (character) character->GetChildrenOfKindRec(lookers);
  return lookers;
}

CLookerDialog* OpenDialog() {
  CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? dynamic_cast<CLookerDialog*>(manager->FindDialog(&CLookerDialog::DialogReg)) : nullptr;
}

TEST_F(UserSession, TheLookAtDialogAddsALookAtAlongTheChosenAxisOnTheClickedHead) {
  ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 0)), nullptr);
  CObject3D* head = Find(QStringLiteral("Head"));
  ASSERT_NE(head, nullptr);
  CCharacter* walker = CCharacter::FindCharacter(head);
  Frame();
  // Nothing selected (a click on empty space): nothing to put a look-at on.
  Click(InView(0, 0.05f, 0.9f));
  ASSERT_EQ(Selected(), "");
  EXPECT_FALSE(Run("OpenLookerDialog"));
  Click(ScreenOf(QStringLiteral("Head")));
  ASSERT_EQ(Selected(), "Head");
  const size_t lines = CUserActionManager::Get()->GetLogLines().size();
  ASSERT_TRUE(Run("OpenLookerDialog"));
  CLookerDialog* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  // Opening the dialog is no step of its own.
  EXPECT_EQ(CUserActionManager::Get()->GetLogLines().size(), lines);
  EXPECT_EQ(_host->GetControlHost()->GetModalTop(), dialog);
  EXPECT_EQ(dialog->GetAxisCombo()->GetCurrentIndex(), 0);

  // In the middle of the window, titled "LOOKER", with its axis label, combo and button.
  const QRectangle rect = dialog->GetWindowRect();
  const QImage frame = Frame();
  EXPECT_NEAR(Centre(rect).x(), frame.width() / 2, 2);
  EXPECT_NEAR(Centre(rect).y(), frame.height() / 2, 2);
  EXPECT_TRUE(
      pomtest::MatchesGolden(frame.copy(rect.left, rect.top, rect.Width(), rect.Height()),
                             QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/LookerDialog.png")));

  // The combo opens its list; "-X", the fourth row, is chosen.
  CRenderComboTextString* combo = dialog->GetAxisCombo();
  Click(Centre(combo->GetWindowRect()));
  ASSERT_TRUE(combo->IsOpen());
  const QRectangle list = combo->GetDropList()->GetWindowRect();
  const int row = combo->GetWindowRect().Height();
  Click(QPoint((list.left + list.right) / 2, list.top + 3 * row + row / 2));
  EXPECT_FALSE(combo->IsOpen());
  ASSERT_EQ(combo->GetCurrentIndex(), 3);
  Frame();

  // The button adds the look-at, in one step with its log line, and closes the dialog.
  Click(Centre(dialog->GetAddButton()->GetWindowRect()));
  CUserActionManager::Get()->AfterMessage();
  Wait(20);
  EXPECT_EQ(OpenDialog(), nullptr);
  EXPECT_EQ(_host->GetControlHost()->GetModalTop(), nullptr);
  ASSERT_EQ(CUserActionManager::Get()->GetLogLines().size(), lines + 1);
  EXPECT_TRUE(CUserActionManager::Get()->GetLogLines().back().startsWith(QStringLiteral("AddLooker ")));
  const std::vector<CLooker*> lookers = Lookers(walker);
  ASSERT_EQ(lookers.size(), 1u);
  EXPECT_EQ(lookers[0]->GetName(), CAtom(QStringLiteral("Looker_Head")));
  EXPECT_EQ(lookers[0]->GetChainRootObject(), head);
  // The hidden joint stands nine neck-to-head distances along the head's -X.
  CObject3D* hidden = lookers[0]->GetChainEndObject();
  ASSERT_NE(hidden, nullptr);
  EXPECT_TRUE(hidden->IsKindOf(CHideJointForLooker::ClassReg()));
  const float distance = glm::distance(BindPosition(head), BindPosition(Find(QStringLiteral("Neck"))));
  ASSERT_GT(distance, 0.f);
  const Vec3f local(hidden->GetLTM()[3]);
  EXPECT_NEAR(local.x, -9.f * distance, 1e-3f);
  EXPECT_NEAR(local.y, 0.f, 1e-5f);
  EXPECT_NEAR(local.z, 0.f, 1e-5f);
  EXPECT_EQ(Selected(), "Head");
  Frame();

  // One undo removes the controller and its hidden joint.
  ASSERT_TRUE(Run("Undo"));
  Wait(20);
  EXPECT_TRUE(Lookers(walker).empty());
  std::vector<CHideJointForLooker*> hiddenJoints;
  walker->GetChildrenOfKindRec(hiddenJoints);
  EXPECT_TRUE(hiddenJoints.empty());
}

}  // namespace
