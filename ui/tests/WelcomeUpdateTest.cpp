// The update message (its check box and its download button) and the welcome dialog (its place in
// both contexts, its check box, its links and sample scenes).
#include "app/preferences/DialogPosition.h"
#include "app/preferences/GeneralPreferences.h"
#include "app/preferences/Preferences.h"
#include "app/shell/AppShellHooks.h"
#include "app/shell/HttpRequesterPomelia.h"
#include "app/workspace/WorkspaceManager.h"
#include "tests/support/ActionTestSupport.h"
#include "ui/ControlHost.h"
#include "ui/DialogCentring.h"
#include "ui/DialogManager.h"
#include "ui/HostServices.h"
#include "ui/RenderCheckBoxData.h"
#include "ui/RenderControlRoot.h"
#include "ui/RenderMsgBox.h"
#include "ui/RenderMsgBoxUpdateAccess.h"
#include "ui/RenderText.h"
#include "ui/WebPages.h"
#include "ui/WelcomeDialog.h"
#include "ui/tests/TestFonts.h"
#include "ui/tests/UrlRecorder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

class WelcomeUpdateTest : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    QFile::remove(CPreferences::GetDefaultPath());
    CHostServices::SetMainRoot(host.GetRoot());
  }
  void TearDown() override {
    for (CRenderControl* child : std::vector<CRenderControl*>(host.GetRoot()->GetChildren()))
      child->DestroyWindow();
    host.DestroyControls();
    CDialogManager::Release();
    CPreferences::Release();
    QFile::remove(CPreferences::GetDefaultPath());
    ActionTest::TearDown();
  }
  CGeneralPreferences* General() { return CPreferences::Get()->GetPrefNode<CGeneralPreferences>(); }

  TestFonts fonts;
  CControlHost host;
};

TEST_F(WelcomeUpdateTest, UpdateMessageBindsItsBoxAndOpensTheDownloadPage) {
  ASSERT_NE(AppShellHooks().showUpdateMessage, nullptr);
  AppShellHooks().showUpdateMessage();
  ASSERT_EQ(host.GetRoot()->GetChildren().size(), 1u);
  auto* box = dynamic_cast<CRenderMsgBoxUpdateAccess*>(host.GetRoot()->GetChildren()[0]);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(host.GetModalTop(), nullptr);  // not modal
  CRenderCheckBoxData* skip = box->GetSkipBox();
  const QRectangle client = box->GetClientRect();
  const QRectangle check = skip->GetLocalRect();
  EXPECT_EQ(check.left, (client.right - client.left) - (check.right - check.left) - 10);
  EXPECT_EQ(check.top, (client.bottom - client.top) - 24);
  EXPECT_FALSE(skip->IsChecked());
  skip->SetCheck(true);
  EXPECT_TRUE(General()->GetSkipUpdateWindow());

  UrlRecorder urls;
  box->OnMenuButtonClicked(CRenderMsgBox::IdOk);
  ASSERT_EQ(urls.opened.size(), 1);
  EXPECT_EQ(urls.opened[0], CHttpRequesterPomelia::DownloadPageAddress());
  EXPECT_TRUE(host.IsPendingDestruction(box));
}

TEST_F(WelcomeUpdateTest, WelcomeIsCentredInBothContextsAndKeepsItsLinks) {
  ASSERT_NE(AppShellHooks().openWelcomeDialog, nullptr);
  AppShellHooks().openWelcomeDialog(nullptr);
  auto* welcome =
      dynamic_cast<CWelcomeDialog*>(CDialogManager::Get()->FindDialog(&CWelcomeDialog::DialogReg));
  ASSERT_NE(welcome, nullptr);
  EXPECT_TRUE(welcome->HasFocus());
  const QRectangle local = welcome->GetLocalRect();
  EXPECT_EQ(local.left, 400 - local.Width() / 2);
  EXPECT_EQ(local.top, 300 - local.Height() / 2);
  const CAtom name = CWelcomeDialog::DialogReg.GetDialogAtom();
  for (const CAtom& context : CPreferences::InterfaceContexts) {
    CDialogPosition* position = CPreferences::Get()->GetDialogPositionOrNot(context, name, false);
    ASSERT_NE(position, nullptr);
    EXPECT_FLOAT_EQ(position->GetPosX(), dialogcentring::CentredPosX(800, local.Width()));
    EXPECT_FLOAT_EQ(position->GetPosY(), dialogcentring::CentredPosY(600, local.Height()));
  }
  EXPECT_FLOAT_EQ(dialogcentring::CentredPosY(600, 188), (300.f - 94.f) / 600.f);

  welcome->GetSkipBox()->SetCheck(true);
  EXPECT_TRUE(General()->GetSkipWelcomeWindow());

  UrlRecorder urls;
  welcome->OnMenuButtonClicked(CWelcomeDialog::LinkForum);
  ASSERT_EQ(urls.opened.size(), 1);
  EXPECT_EQ(urls.opened[0], CWebPages::BaseAddress() + QStringLiteral("/forum"));
  // A missing sample scene opens nothing; the dialog stays open after every link.
  const QString sample = CWelcomeDialog::SamplePath(CWelcomeDialog::SampleLinks[0]);
  EXPECT_TRUE(sample.endsWith(QStringLiteral("/Templates/Nilo.pom")));
  ASSERT_FALSE(QFileInfo::exists(sample));
  const size_t documents = CWorkspaceManager::Get()->GetDocumentCount();
  welcome->OnMenuButtonClicked(CWelcomeDialog::SampleLinks[0]);
  EXPECT_EQ(CWorkspaceManager::Get()->GetDocumentCount(), documents);
  EXPECT_FALSE(host.IsPendingDestruction(welcome));
  EXPECT_TRUE(CWelcomeDialog::SamplePath(CWelcomeDialog::LinkForum).isEmpty());
}

TEST_F(WelcomeUpdateTest, SampleLinksAreGreyedUntilTheirSceneIsInstalled) {
  // Only the second sample is installed.
  const QString installed = CWelcomeDialog::SamplePath(CWelcomeDialog::SampleLinks[1]);
  ASSERT_TRUE(QDir().mkpath(QFileInfo(installed).path()));
  {
    QFile file(installed);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  CWelcomeDialog* welcome = OpenWelcomeDialog(host.GetRoot());
  ASSERT_NE(welcome, nullptr);
  const auto link = [welcome](unsigned id) -> CRenderText* {
    for (CRenderControl* child : welcome->GetChildren())
      if (child->GetName().GetId() == id) return dynamic_cast<CRenderText*>(child);
    return nullptr;
  };
  struct Case {
    unsigned id;
    bool active;
  };
  const Case cases[] = {
      {CWelcomeDialog::LinkManual, true},      {CWelcomeDialog::LinkHome, true},
      {CWelcomeDialog::SampleLinks[0], false}, {CWelcomeDialog::SampleLinks[1], true},
      {CWelcomeDialog::SampleLinks[4], false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    CRenderText* text = link(c.id);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ((text->GetStyle() & CRenderText::StyleLink) != 0, c.active);
    EXPECT_EQ(text->IsDisabled(), !c.active);
  }
  QFile::remove(installed);
}

TEST_F(WelcomeUpdateTest, ALinkNoBrowserCanOpenSaysSoInABox) {
  // No address handler is installed, so the desktop is asked; an address that does not parse (a
  // port out of range) is refused before any browser starts.
  QSettings().setValue(QStringLiteral("Web/BaseAddress"), QStringLiteral("http://example.invalid:99999"));
  CWelcomeDialog* welcome = OpenWelcomeDialog(host.GetRoot());
  welcome->OnMenuButtonClicked(CWelcomeDialog::LinkForum);
  const auto boxes = [this] {
    std::vector<CRenderMsgBox*> live;
    for (CRenderControl* child : host.GetRoot()->GetChildren())
      if (auto* box = dynamic_cast<CRenderMsgBox*>(child))
        if (!host.IsPendingDestruction(box)) live.push_back(box);
    return live;
  };
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0]->GetMessage(),
            CWebPages::OpenFailedText(QStringLiteral("http://example.invalid:99999/forum")));
  EXPECT_TRUE(boxes()[0]->GetMessage().contains(QStringLiteral("http://example.invalid:99999/forum")));
  QSettings().remove(QStringLiteral("Web/BaseAddress"));

  // A page that opens shows no box.
  UrlRecorder urls;
  welcome->OnMenuButtonClicked(CWelcomeDialog::LinkForum);
  EXPECT_EQ(urls.opened.size(), 1);
  EXPECT_EQ(boxes().size(), 1u);
}

}  // namespace
