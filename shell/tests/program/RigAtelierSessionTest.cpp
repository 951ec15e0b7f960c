// The Rig Atelier in the running program: a document with the walker opens in the rigging context,
// where the window opens with the other rigging windows. The walker's top joint is clicked, the
// Create Joint button switches the tool on, and a drag in the view places a new joint under the
// top joint where the mouse was let go, on the plane facing the camera: one log line, one undo
// step. Two more drags extend the chain; the picture of the chain, of the window and of its
// preferences page are the goldens. Enter ends the tool and J starts it again.
#include "shell/tests/program/UserSession.h"

#include "app/actions/InteractiveUserAction.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/Preferences.h"
#include "app/preferences/SkeletonPreferences.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "rig/ActionCreateJoint.h"
#include "rig/SkeletonDialog.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "tests/support/ScreenshotCompare.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/pages/PreferencesDialog.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

QPoint Centre(const QRectangle& rect) {
  return QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

class RigAtelierSession : public UserSession {
 protected:
  CSkeletonDialog* Atelier() const {
    return dynamic_cast<CSkeletonDialog*>(CDialogManager::Get()->FindDialog(&CSkeletonDialog::DialogReg));
  }
  static bool CreateJointIsActive() {
    const CInteractiveUserAction* tool = CUserActionManager::Get()->GetActiveTool();
    return tool && &tool->GetActionInfo() == &CActionCreateJoint::ActionInfo;
  }
  // A press, a few moves and a release in the views, from `from` to `to`.
  void DragInView(QPoint from, QPoint to) {
    Move(from, Qt::NoButton);
    Press(Qt::LeftButton, from);
    for (int i = 1; i <= 4; ++i) {
      Move(from + (to - from) * i / 4, Qt::LeftButton);
      Wait(1);
    }
    Release(Qt::LeftButton, to);
    Wait(10);
  }
  // The one joint child of `parent`, or null.
  static CJoint* OnlyJointChild(CObject3D* parent) {
    CJoint* found = nullptr;
    for (CDataObject* child : parent->GetChildren()) {
      if (!child->IsKindOf(CJoint::ClassReg())) continue;
      if (found) return nullptr;
      found = static_cast<CJoint*>(child);
    }
    return found;
  }
};

TEST_F(RigAtelierSession, TheWindowsCreateJointToolBuildsAChainByDraggingInTheView) {
  ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 0)), nullptr);
  Frame();
  CSkeletonDialog* atelier = Atelier();
  ASSERT_NE(atelier, nullptr) << "the Rig Atelier opens with the rigging windows";
  CObject3D* top = Find(JointNames.last());
  ASSERT_NE(top, nullptr);
  Click(ScreenOf(JointNames.last()));
  ASSERT_EQ(Selected(), JointNames.last().toStdString());
  Frame();

  CRenderButtonStampBox* create = atelier->GetButton(CSkeletonDialog::CreateJointButton);
  ASSERT_FALSE(create->IsDisabled());
  EXPECT_TRUE(atelier->GetButton(CSkeletonDialog::InsertJointButton)->IsVisible());
  Click(Centre(create->GetWindowRect()));
  Frame();
  ASSERT_TRUE(CreateJointIsActive());
  EXPECT_TRUE(create->IsPushed());

  // The camera looks along -Z: the joint lands on the plane z = 0 where the mouse was let go.
  const Vec3f topAt(top->GetRenderGTM()[3]);
  const QPoint start = OnScreen(topAt + Vec3f(6.f, 6.f, 0.f));
  const QPoint end = OnScreen(topAt + Vec3f(10.f, 8.f, 0.f));
  const std::vector<QString>& log = CUserActionManager::Get()->GetLogLines();
  const size_t lines = log.size();
  DragInView(start, end);
  Frame();
  CJoint* first = OnlyJointChild(top);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetName().GetName(), QStringLiteral("Joint_01"));
  const Vec3f placed(first->GetRenderGTM()[3]);
  EXPECT_NEAR(placed.z, 0.f, 1e-3f);
  const QPoint shown = OnScreen(placed);
  EXPECT_LE((shown - end).manhattanLength(), 2) << "placed under the release point";
  ASSERT_EQ(log.size(), lines + 1);
  EXPECT_TRUE(log.back().startsWith(QStringLiteral("CreateJoint "))) << log.back().toStdString();
  EXPECT_EQ(Selected(), "Joint_01");

  // One undo takes the whole drag back; redo brings the joint again.
  CUndoRedoManager::Get()->Undo(Document());
  Frame();
  EXPECT_EQ(OnlyJointChild(top), nullptr);
  CUndoRedoManager::Get()->Redo(Document());
  Frame();
  first = dynamic_cast<CJoint*>(Find(QStringLiteral("Joint_01")));
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(CreateJointIsActive());

  // Two more drags: each new joint hangs under the one made before.
  DragInView(OnScreen(topAt + Vec3f(14.f, 2.f, 0.f)), OnScreen(topAt + Vec3f(16.f, 0.f, 0.f)));
  DragInView(OnScreen(topAt + Vec3f(18.f, -6.f, 0.f)), OnScreen(topAt + Vec3f(20.f, -10.f, 0.f)));
  CJoint* second = OnlyJointChild(first);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetName().GetName(), QStringLiteral("Joint_02"));
  CJoint* third = OnlyJointChild(second);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->GetName().GetName(), QStringLiteral("Joint_03"));
  // Auto-orientation: each parent's Z axis aims at its child.
  const Vec3f firstZ = glm::normalize(Vec3f(first->GetRenderGTM()[2]));
  const Vec3f toSecond = glm::normalize(Vec3f(second->GetRenderGTM()[3] - first->GetRenderGTM()[3]));
  EXPECT_GT(glm::dot(firstZ, toSecond), 0.9999f);
  const QImage chain = Frame();
  const QPoint a = OnScreen(topAt + Vec3f(-4.f, 14.f, 0.f)), b = OnScreen(topAt + Vec3f(24.f, -14.f, 0.f));
  EXPECT_TRUE(
      pomtest::MatchesGolden(chain.copy(QRect(a, b).normalized()),
                             QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/RigAtelierChain.png")));

  // Enter ends the tool; J, its shortcut, starts it again.
  Key(Qt::Key_Enter);
  EXPECT_FALSE(CreateJointIsActive());
  Frame();
  EXPECT_FALSE(create->IsPushed());
  Key(Qt::Key_J);
  Frame();
  EXPECT_TRUE(CreateJointIsActive());
  Key(Qt::Key_Return);
  EXPECT_FALSE(CreateJointIsActive());
}

TEST_F(RigAtelierSession, TheWindowAndItsPreferencesPageAsTheUserSeesThem) {
  ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 0)), nullptr);
  Click(ScreenOf(JointNames[1]));
  QImage frame = Frame();
  CSkeletonDialog* atelier = Atelier();
  ASSERT_NE(atelier, nullptr);
  QRectangle rect = atelier->GetWindowRect();
  EXPECT_TRUE(pomtest::MatchesGolden(
      frame.copy(rect.left, rect.top, rect.Width(), rect.Height()),
      QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/RigAtelierWindow.png")));

  // The options button of the title bar opens the preferences on the node's page.
  OpenPreferencesOnNode(CDialogManager::Get()->GetRoot(), CSkeletonPreferences::Find());
  frame = Frame();
  auto* preferences =
      dynamic_cast<CPreferencesDialog*>(CDialogManager::Get()->FindDialog(&CPreferencesDialog::DialogReg));
  ASSERT_NE(preferences, nullptr);
  EXPECT_EQ(preferences->GetActivePreferences(), CSkeletonPreferences::Find());
  rect = preferences->GetWindowRect();
  EXPECT_TRUE(pomtest::MatchesGolden(
      frame.copy(rect.left, rect.top, rect.Width(), rect.Height()),
      QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/RigAtelierPreferences.png")));
}

}  // namespace
