// The log window: opened once from the log bar above it, its list following new messages, closed by
// a click, and neither side left pointing at the other when one goes first.
#include "app/services/LogProgressManager.h"
#include "ui/core/ControlHost.h"
#include "ui/core/HostServices.h"
#include "ui/controls/LogBarCtrl.h"
#include "ui/dialogs/LogDialog.h"
#include "ui/controls/MultiLineEditLog.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/tests/TestFonts.h"

#include <gtest/gtest.h>

namespace {

class LogDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    bar = new CLogBarCtrl(host.GetRoot());
    bar->SetLocalRect(QRectangle(10, 570, 389, 589));
  }
  TestFonts fonts;  // client rectangle 800 x 600
  CControlHost host;
  CLogBarCtrl* bar = nullptr;
};

TEST_F(LogDialogTest, OpensOnceAboveTheBarAndClosesOnAClick) {
  bar->OnLButtonDown(0, QPoint(20, 575), 0);
  CLogDialog* dialog = bar->GetLogDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->GetParent(), host.GetRoot());
  const QRectangle rect = dialog->GetLocalRect();
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.right, 389);
  EXPECT_EQ(rect.bottom, 570);  // its bottom row is the bar's top row
  EXPECT_EQ(rect.Height(), 600 / 4 + 10);
  bar->OnLButtonDown(0, QPoint(20, 575), 0);
  EXPECT_EQ(bar->GetLogDialog(), dialog);

  CLogProgressManager* log = CLogProgressManager::Get();
  log->PostLogMessage(QStringLiteral("new line"), CLogProgressManager::LogWarning, false);
  dialog->GetList()->OnRefresh();
  EXPECT_EQ(dialog->GetList()->GetLineCounts().size(), log->GetMessages().size());

  dialog->OnLButtonDown(0, QPoint(20, 500), 0);
  EXPECT_EQ(bar->GetLogDialog(), nullptr);
  host.DestroyControls();
  bar->OnLButtonDown(0, QPoint(20, 575), 0);
  EXPECT_NE(bar->GetLogDialog(), nullptr);
}

TEST_F(LogDialogTest, ABarGoneFirstLeavesTheWindowNothingToTell) {
  bar->OnLButtonDown(0, QPoint(20, 575), 0);
  CLogDialog* dialog = bar->GetLogDialog();
  delete bar;
  dialog->OnLButtonDown(0, QPoint(20, 500), 0);  // tells nobody
  host.DestroyControls();
}

}  // namespace
