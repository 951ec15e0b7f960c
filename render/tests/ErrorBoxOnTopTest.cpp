// The main window with its real OpenGL host, at a first start with a file that cannot be opened:
// the error box stays above the welcome window and the data-privacy notice that open after it,
// takes the clicks until its OK closes it, and the notice then takes them.
#include "ui/host/CustomControlGL.h"

#include "app/services/AppShellHooks.h"
#include "app/workspace/WorkspaceManager.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "shell/PomeliaWindow.h"
#include "shell/internal/FileOpenQueue.h"
#include "tests/support/HostSurfaceFormat.h"
#include "tests/support/TestHome.h"
#include "tests/support/WorkspaceTestSupport.h"
#include "ui/buttons/RenderButtonText.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/dialogs/MessageBoxHooks.h"
#include "ui/dialogs/RenderMsgBox.h"
#include "ui/dialogs/UserDataConsentMsgBox.h"
#include "ui/dialogs/WelcomeDialog.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QSurfaceFormat>
#include <QTest>

#include <memory>
#include <vector>

namespace {

class ErrorBoxOnTop : public testing::Test {
 protected:
  static void SetUpTestSuite() { CDataObjectContentRegManager::FinalizeAll(); }
  void SetUp() override {
    _savedFormat = pomtest::UseHostSurfaceFormat();
    _window = std::make_unique<PomeliaWindow>();
    _window->init();
    _host = _window->GetGLHost();
    ASSERT_NE(_host, nullptr);
    QSignalSpy loaded(_host, &CCustomControlGL::loaded);
    _window->resize(1200, 800);
    _window->show();
    ASSERT_TRUE(loaded.count() == 1 || loaded.wait(30000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(_window.get()));
    _window->PostInit();
    CWorkspaceManager::Get()->NewFile();
    _missing = pomtest::MakeTempFolder("missing") + "absent.pom";
  }
  void TearDown() override {
    if (_window) _window->deInit();
    _window.reset();
    CDialogManager::Release();
    pomtest::ReleaseWorkspace();
    QSurfaceFormat::setDefaultFormat(_savedFormat);
  }

  CRenderControl* Root() const { return _host->GetRoot(); }
  CControlHost* Controls() const { return _host->GetControlHost(); }
  // The boxes and windows under the root that are not being destroyed, in drawing order.
  template <class T>
  std::vector<T*> Shown() const {
    std::vector<T*> found;
    for (CRenderControl* child : Root()->GetChildren())
      if (auto* item = dynamic_cast<T*>(child); item && !Controls()->IsPendingDestruction(child))
        found.push_back(item);
    return found;
  }
  static int IndexOf(const std::vector<CRenderControl*>& list, const CRenderControl* control) {
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i] == control) return int(i);
    return -1;
  }
  // The command-line file opened as start-up opens it; its error box, once shown.
  CRenderMsgBox* OpenMissingFile() {
    OpenFileWhenNoCommandRuns(_missing);
    CRenderMsgBox* box = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
          for (CRenderMsgBox* shown : Shown<CRenderMsgBox>())
            if (shown->GetMessage().contains(_missing)) box = shown;
          return box != nullptr;
        },
        30000);
    return shown ? box : nullptr;
  }
  // The windows start-up opens after the command-line file: the welcome window, then the notice.
  void OpenWelcomeAndNotice() {
    ASSERT_TRUE(AppShellHooks().openWelcomeDialog);
    AppShellHooks().openWelcomeDialog(_host);
    ShowDataConsentMessage();
    ASSERT_EQ(Shown<CWelcomeDialog>().size(), 1u);
    ASSERT_EQ(Shown<CUserDataConsentMsgBox>().size(), 1u);
  }
  // The control a click at the centre of `control` reaches, after a frame.
  CRenderControl* PickAtCentre(CRenderControl* control) {
    const QRectangle rect = control->GetWindowRect();
    const QPoint centre((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    _host->update();
    QTest::qWait(50);
    unsigned part = 0;
    _host->makeCurrent();
    CRenderControl* picked = _host->InterfacePick(centre, part);
    _host->doneCurrent();
    return picked;
  }
  void ClickAtCentre(CRenderControl* control) {
    const QRectangle rect = control->GetWindowRect();
    QTest::mouseClick(_host, Qt::LeftButton, Qt::NoModifier,
                      QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
    QTest::qWait(50);
  }
  // Checks that `box` is drawn above every other window of the root and is the modal top.
  void ExpectOnTop(CRenderMsgBox* box) {
    const std::vector<CRenderControl*>& children = Root()->GetChildren();
    std::vector<CRenderControl*> live;
    for (CRenderControl* child : children)
      if (!Controls()->IsPendingDestruction(child)) live.push_back(child);
    ASSERT_FALSE(live.empty());
    EXPECT_EQ(live.back(), box) << "the box is drawn last, above every other window";
    EXPECT_EQ(Controls()->GetModalTop(), box) << "the box takes the clicks";
    EXPECT_EQ(PickAtCentre(box->GetOkButton()), box->GetOkButton());
  }

  std::unique_ptr<PomeliaWindow> _window;
  CCustomControlGL* _host = nullptr;
  QString _missing;
  QSurfaceFormat _savedFormat;
};

TEST_F(ErrorBoxOnTop, AnErrorBeforeTheWelcomeWindowAndTheNoticeStaysAboveThemUntilItsOk) {
  CRenderMsgBox* error = OpenMissingFile();
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(error->IsKeptOnTop());
  OpenWelcomeAndNotice();
  CUserDataConsentMsgBox* notice = Shown<CUserDataConsentMsgBox>().front();
  CWelcomeDialog* welcome = Shown<CWelcomeDialog>().front();
  ExpectOnTop(error);
  // The notice waits under the error box, modal below it; the welcome window is under both.
  const std::vector<CRenderControl*>& modal = Controls()->GetModalStack();
  EXPECT_EQ(IndexOf(modal, notice), int(modal.size()) - 2);
  const std::vector<CRenderControl*>& children = Root()->GetChildren();
  EXPECT_LT(IndexOf(children, welcome), IndexOf(children, notice));
  // A click where the notice's OK lies does not reach the notice while the error box shows.
  EXPECT_NE(PickAtCentre(notice->GetOkButton()), notice->GetOkButton());

  // Its OK closes the error box only; the notice then takes the clicks.
  ClickAtCentre(error->GetOkButton());
  EXPECT_TRUE(Shown<CRenderMsgBox>().size() == 1 && Shown<CRenderMsgBox>().front() == notice);
  EXPECT_EQ(Controls()->GetModalTop(), notice);
  EXPECT_EQ(PickAtCentre(notice->GetOkButton()), notice->GetOkButton());
  ClickAtCentre(notice->GetOkButton());
  EXPECT_TRUE(Shown<CRenderMsgBox>().empty());
  EXPECT_EQ(Controls()->GetModalTop(), nullptr);
  EXPECT_EQ(Shown<CWelcomeDialog>().size(), 1u) << "the welcome window stays open";
}

TEST_F(ErrorBoxOnTop, ErrorsAfterTheNoticeComeAboveItTheLaterAboveTheEarlier) {
  OpenWelcomeAndNotice();
  CUserDataConsentMsgBox* notice = Shown<CUserDataConsentMsgBox>().front();
  CRenderMsgBox* first = OpenMissingFile();
  ASSERT_NE(first, nullptr);
  ShowInterfaceMessageBox(QStringLiteral("Please open one file at once."), CRenderMsgBox::FlagNoCancel, 0,
                          true);
  std::vector<CRenderMsgBox*> boxes = Shown<CRenderMsgBox>();
  ASSERT_EQ(boxes.size(), 3u);
  CRenderMsgBox* second = boxes.back();
  EXPECT_EQ(boxes[0], notice);
  EXPECT_EQ(boxes[1], first);
  ExpectOnTop(second);

  // A window opened over them (the welcome window again, as a later start shows it) goes under.
  AppShellHooks().openWelcomeDialog(_host);
  ExpectOnTop(second);
  ClickAtCentre(second->GetOkButton());
  ExpectOnTop(first);
  ClickAtCentre(first->GetOkButton());
  EXPECT_EQ(Controls()->GetModalTop(), notice);
  EXPECT_EQ(PickAtCentre(notice->GetOkButton()), notice->GetOkButton());
}

}  // namespace
