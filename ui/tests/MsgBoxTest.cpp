// The message box and the data-privacy notice: captions, button layout, Run's results and its end
// when the box goes without a click, and the notice's OK and link.
#include "app/preferences/GeneralPreferences.h"
#include "app/preferences/Preferences.h"
#include "render/RenderEngine.h"
#include "tests/support/WorkspaceTestSupport.h"
#include "ui/core/ControlHost.h"
#include "ui/core/HostServices.h"
#include "ui/buttons/RenderButtonText.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/RenderMsgBox.h"
#include "ui/controls/RenderText.h"
#include "ui/dialogs/UserDataConsentMsgBox.h"
#include "ui/core/WebPages.h"
#include "ui/tests/TestFonts.h"
#include "ui/tests/UrlRecorder.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QObject>
#include <QSettings>
#include <QTimer>
#include <QUrl>

#include <functional>

namespace {

void Click(CRenderControl* button) {
  button->LButtonDown(1, QPoint(), 0);
  button->LButtonUp(0, QPoint(), 0);
}

// Runs `step` once the event loop of Run is waiting.
void Soon(std::function<void()> step) {
  QTimer::singleShot(0, std::move(step));
}

class MsgBox : public testing::Test {
 protected:
  TestFonts fonts;
  CControlHost host;
  int h = CHostServices::GetFontHeight(3);
};

TEST_F(MsgBox, CaptionsAndButtonLayout) {
  auto* one =
      new CRenderMsgBox(host.GetRoot(), QStringLiteral("Saved."), CRenderMsgBox::FlagNoCancel, 0, true);
  ASSERT_NE(one->GetOkButton(), nullptr);
  EXPECT_EQ(one->GetOkButton()->GetCaption(), QStringLiteral("OK"));
  EXPECT_EQ(one->GetCancelButton(), nullptr);
  EXPECT_EQ(host.GetModalTop(), one);
  // One button, centred.
  const QRectangle ok = one->GetOkButton()->GetLocalRect();
  EXPECT_EQ(ok.left, (one->GetBoxWidth() - ok.Width()) / 2);
  // The box is centred in the client rectangle.
  EXPECT_EQ(one->GetLocalRect().left, (800 - one->GetBoxWidth()) / 2);
  EXPECT_EQ(one->GetLocalRect().top, (600 - one->GetBoxHeight()) / 2);

  // Two buttons centred as a pair, OK on the left, both as wide as the caption gives.
  auto* two = new CRenderMsgBox(host.GetRoot(), QStringLiteral("Discard?"), 0, 139, false);
  EXPECT_EQ(two->GetOkButton()->GetCaption(), QStringLiteral("Close file"));
  ASSERT_NE(two->GetCancelButton(), nullptr);
  EXPECT_EQ(two->GetCancelButton()->GetCaption(), QStringLiteral("Cancel"));
  const QRectangle a = two->GetOkButton()->GetLocalRect(), b = two->GetCancelButton()->GetLocalRect();
  const int natural = two->GetOkButton()->CaptionWidth() + CRenderEngine::ButtonTextHalfOffsetWidth;
  EXPECT_EQ(a.Width(), 2 * (h + natural));
  EXPECT_EQ(b.Width(), a.Width());
  EXPECT_EQ(a.Height(), 2 * (h + h / 2));
  EXPECT_LT(a.left, b.left);
  EXPECT_EQ(b.left - a.right - 1, CRenderEngine::MsgBoxOKCancelButtonsGap);
  EXPECT_EQ(a.left, (two->GetBoxWidth() - 2 * a.Width() - CRenderEngine::MsgBoxOKCancelButtonsGap) / 2);
  EXPECT_EQ(host.GetModalTop(), one);  // not modal
}

TEST_F(MsgBox, RunReturnsTheClickedButton) {
  struct Case {
    bool ok;
    unsigned expected;
  };
  for (const Case c : {Case{true, CRenderMsgBox::IdOk}, Case{false, CRenderMsgBox::IdCancel}}) {
    auto* box = new CRenderMsgBox(host.GetRoot(), QStringLiteral("Go on?"), 0, 0, true);
    Soon([box, c] {
      Click(c.ok ? static_cast<CRenderControl*>(box->GetOkButton()) : box->GetCancelButton());
    });
    EXPECT_EQ(CRenderMsgBox::Run(box), c.expected);
    // The click queued the box for deletion and took it off the modal stack.
    EXPECT_TRUE(host.IsPendingDestruction(box));
    EXPECT_EQ(host.GetModalTop(), nullptr);
    host.DestroyControls();
  }
}

TEST_F(MsgBox, RunEndsWhenTheBoxIsDestroyedWithoutAClick) {
  auto* box = new CRenderMsgBox(host.GetRoot(), QStringLiteral("Waiting"), 0, 0, true);
  Soon([this, box] {
    box->DestroyWindow();
    host.DestroyControls();
  });
  EXPECT_EQ(CRenderMsgBox::Run(box), CRenderMsgBox::IdCancel);

  // Deleted outright (the host's teardown) ends the wait as well.
  auto* other = new CRenderMsgBox(host.GetRoot(), QStringLiteral("Waiting"), 0, 0, true);
  Soon([other] { delete other; });
  EXPECT_EQ(CRenderMsgBox::Run(other), CRenderMsgBox::IdCancel);
  EXPECT_EQ(CRenderMsgBox::Run(nullptr), CRenderMsgBox::IdCancel);
}

TEST_F(MsgBox, OtherIdentifiersDoNothing) {
  auto* box = new CRenderMsgBox(host.GetRoot(), QStringLiteral("x"), 0, 0, true);
  box->OnMenuButtonClicked(139);
  EXPECT_FALSE(host.IsPendingDestruction(box));
}

class ConsentBox : public MsgBox {
 protected:
  void TearDown() override { pomtest::ReleaseWorkspace(); }
  static CGeneralPreferences* General() { return CPreferences::Get()->GetPrefNode<CGeneralPreferences>(); }
};

TEST_F(ConsentBox, OkRecordsTheChoiceAndTheLinkOpensThePageKeepingTheBoxOpen) {
  UrlRecorder recorder;
  ASSERT_FALSE(General()->GetSkipUserDataConsentMsgBox());
  auto* box = new CUserDataConsentMsgBox(host.GetRoot(), CLocalString(802), CRenderMsgBox::FlagNoCancel, 0);
  EXPECT_EQ(host.GetModalTop(), box);
  EXPECT_EQ(box->GetCancelButton(), nullptr);
  // The OK button is centred at the bottom.
  const QRectangle ok = box->GetOkButton()->GetLocalRect();
  EXPECT_EQ(ok.left, box->GetBoxWidth() / 2 - ok.Width() / 2);
  EXPECT_EQ(ok.bottom, box->GetBoxHeight() - CRenderEngine::UserDataConsentOtherOffset - 1);
  EXPECT_EQ(box->GetLocalRect().Height(), box->GetBoxHeight());

  // The link shows and opens the privacy address; the box stays open and modal.
  CRenderText* link = box->GetLink();
  QString shown;
  link->GetText(shown);
  EXPECT_EQ(shown, CWebPages::PrivacyPolicyAddress());
  link->LButtonUp(0, QPoint(), 0);
  EXPECT_EQ(recorder.opened, QStringList{CWebPages::PrivacyPolicyAddress()});
  EXPECT_FALSE(host.IsPendingDestruction(box));
  EXPECT_EQ(host.GetModalTop(), box);

  Click(box->GetOkButton());
  EXPECT_TRUE(General()->GetSkipUserDataConsentMsgBox());
  EXPECT_TRUE(host.IsPendingDestruction(box));
  host.DestroyControls();
}

TEST_F(ConsentBox, AddressesFollowTheConfiguredBase) {
  QSettings settings;
  settings.setValue(QStringLiteral("Web/BaseAddress"), QStringLiteral("http://127.0.0.1:8123/"));
  EXPECT_EQ(CWebPages::PrivacyPolicyAddress(), QStringLiteral("http://127.0.0.1:8123/privacy-policy"));
  settings.remove(QStringLiteral("Web/BaseAddress"));
  EXPECT_EQ(CWebPages::PrivacyPolicyAddress(), QStringLiteral("https://www.veltrisko.com/privacy-policy"));
}

}  // namespace
