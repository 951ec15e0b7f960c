// Uploading a scene to the model-hosting service in the running program, against a stand-in
// service of the test's own (HTTPS on 127.0.0.1 with a test authority) and a keyring of its own:
// the upload command opens "SKETCHFAB LOGIN" (compared with its golden picture, the password shown
// hidden), the typed user name and password sign in, "SKETCHFAB EXPORT" (golden) takes a title,
// tags, category and the draft box, and "Upload" sends the exported FBX and opens the model's page.
// The next upload command signs in silently from the keyring.
#include "shell/tests/program/UserSession.h"

#include "mesh/Mesh.h"
#include "online/RenderComboCategories.h"
#include "online/RenderPublishableCheckBox.h"
#include "online/RenderStringHiddenEdit.h"
#include "online/SketchfabExportDialog.h"
#include "online/SketchfabFn.h"
#include "online/SketchfabLoginDialog.h"
#include "scene/Character.h"
#include "tests/support/HostingMock.h"
#include "tests/support/ScreenshotCompare.h"
#include "ui/buttons/RenderButtonText.h"
#include "ui/controls/RenderStringEdit.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/host/CustomControlGL.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QSettings>

namespace {

QPoint Centre(const QRectangle& rect) {
  return QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

template <class T>
T* OpenDialog() {
  CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? dynamic_cast<T*>(manager->FindDialog(&T::DialogReg)) : nullptr;
}

class HostingSession : public UserSession {
 protected:
  void TearDown() override {
    CSketchfabFn::_sCertificatFile.clear();
    CSketchfabFn::_sAccessToken.clear();
    CSketchfabFn::_sUsername.clear();
    CSketchfabFn::_sAccountName.clear();
    QSettings().remove(QStringLiteral("Hosting"));
    UserSession::TearDown();
  }

  QImage Picture(const CRenderControl* dialog) {
    const QRectangle rect = dialog->GetWindowRect();
    return Frame().copy(rect.left, rect.top, rect.Width(), rect.Height());
  }
};

TEST_F(HostingSession, SignInThroughTheWindowUploadTheSceneAndSignInSilentlyNextTime) {
  pomtest::TestCertificates certificates;
  ASSERT_TRUE(certificates.IsValid()) << "openssl (package openssl) made no test certificates";
  pomtest::HostingMock service(certificates);
  ASSERT_TRUE(service.IsRunning()) << "the hosting stand-in did not start (package python3)";
  pomtest::PrivateKeyring keyring;
  ASSERT_TRUE(keyring.IsRunning()) << "no private keyring (packages dbus and gnome-keyring)";
  service.UseInSettings();
  CSketchfabFn::_sCertificatFile = certificates.CaPath();
  service.Reply("/oauth2/token/", 200, R"({"access_token": "tok-7", "token_type": "Bearer"})");
  service.Reply("/v3/me", 200, R"({"username": "ann.lee"})");
  service.Reply("/v3/models", 201, R"({"uid": "5f2e9a"})");

  ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 0)), nullptr);
  Frame();
  // Without a mesh the command does not run.
  EXPECT_FALSE(Run("ExportToSketchfab"));
  EXPECT_EQ(OpenDialog<CSketchfabLoginDialog>(), nullptr);
  CCharacter* walker = CCharacter::FindCharacter(Find(JointNames.first()));
  Edit([&] { AddSkinnedPlane(walker, QStringLiteral("Body"), -10.f, 0.f, 0.f, 5.f, 5.f); });
  Frame();

  // No remembered credentials: the sign-in window, in the middle of the host.
  ASSERT_TRUE(Run("ExportToSketchfab"));
  Frame();
  CSketchfabLoginDialog* login = OpenDialog<CSketchfabLoginDialog>();
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(login->GetTitle(), "SKETCHFAB LOGIN");
  const QImage frame = Frame();
  EXPECT_NEAR(Centre(login->GetWindowRect()).x(), frame.width() / 2, 2);
  EXPECT_NEAR(Centre(login->GetWindowRect()).y(), frame.height() / 2, 2);
  Click(Centre(login->GetUserNameEdit()->GetWindowRect()));
  Type(QStringLiteral("ann"));
  Click(Centre(login->GetPasswordEdit()->GetWindowRect()));
  Type(QStringLiteral("&=+% pw"));
  EXPECT_EQ(login->GetPasswordEdit()->GetString(), "&=+% pw");
  EXPECT_EQ(login->GetPasswordEdit()->GetDisplayText(), "XXXXXXX");
  EXPECT_TRUE(pomtest::MatchesGolden(
      Picture(login), QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/SketchfabLogin.png")));

  // "Login" signs in with what was typed and replaces the window by the upload window.
  CRenderControl* loginButton = nullptr;
  for (CRenderControl* child : login->GetChildren())
    if (dynamic_cast<CRenderButtonText*>(child)) loginButton = child;
  ASSERT_NE(loginButton, nullptr);
  Click(Centre(loginButton->GetWindowRect()));
  Wait(50);
  ASSERT_TRUE(service.WaitForRequests(2));
  EXPECT_EQ(service.Requests()[0].Field("username"), "ann");
  EXPECT_EQ(service.Requests()[0].Field("password"), "&=+% pw");
  EXPECT_EQ(service.Requests()[1].Header("Authorization"), "Bearer tok-7");
  EXPECT_EQ(OpenDialog<CSketchfabLoginDialog>(), nullptr);
  CSketchfabExportDialog* upload = OpenDialog<CSketchfabExportDialog>();
  ASSERT_NE(upload, nullptr);
  EXPECT_EQ(upload->GetTitle(), "SKETCHFAB EXPORT");
  EXPECT_TRUE(pomtest::MatchesGolden(
      Picture(upload), QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/SketchfabExport.png")));

  // The fields as a user fills them; a 49th title character is refused.
  Click(Centre(upload->GetTitleEdit()->GetWindowRect()));
  Type(QString(48, QLatin1Char('w')) + QStringLiteral("x"));
  EXPECT_EQ(upload->GetTitleEdit()->GetString(), QString(48, QLatin1Char('w')));
  Click(Centre(upload->GetTagsEdit()->GetWindowRect()));
  Type(QStringLiteral("walk"));
  upload->GetCategoryCombo()->SetSel(5);
  Click(Centre(upload->GetDraftBox()->GetWindowRect()));
  Frame();
  EXPECT_TRUE(upload->GetDraftBox()->IsChecked());

  pomtest::UrlRecorder browser;
  CRenderControl* uploadButton = nullptr;
  for (CRenderControl* child : upload->GetChildren())
    if (dynamic_cast<CRenderButtonText*>(child)) uploadButton = child;
  ASSERT_NE(uploadButton, nullptr);
  Click(Centre(uploadButton->GetWindowRect()));
  Wait(50);
  ASSERT_TRUE(service.WaitForRequests(3));
  const pomtest::HostingRequest sent = service.Requests()[2];
  EXPECT_EQ(sent.PartNames(),
            (QStringList{"source", "modelFile", "name", "private", "tags", "categories", "isPublished"}));
  EXPECT_EQ(sent.Part("name").value("value").toString(), QString(48, QLatin1Char('w')));
  EXPECT_EQ(sent.Part("private").value("value").toString(), "0");
  EXPECT_EQ(sent.Part("tags").value("value").toString(), "pomelia walk");
  EXPECT_EQ(sent.Part("categories").value("value").toString(), "characters-creatures");
  EXPECT_EQ(sent.Part("isPublished").value("value").toString(), "0");
  QFile fbx(CSketchfabFn::TemporaryUploadPath());
  ASSERT_TRUE(fbx.open(QIODevice::ReadOnly));
  const QByteArray written = fbx.readAll();
  EXPECT_EQ(sent.Part("modelFile").value("filename").toString(), "walker.fbx");
  EXPECT_EQ(sent.Part("modelFile").value("sha256").toString(),
            QString::fromLatin1(QCryptographicHash::hash(written, QCryptographicHash::Sha256).toHex()));
  EXPECT_EQ(browser.opened, QStringList{service.Address() + "/models/5f2e9a"});
  Wait(50);
  EXPECT_EQ(OpenDialog<CSketchfabExportDialog>(), nullptr) << "the upload window closes";
  EXPECT_FALSE(QSettings().value(QStringLiteral("Hosting/UserName")).toString().isEmpty());

  // The next upload signs in from the keyring without asking.
  CSketchfabFn::_sUsername.clear();
  ASSERT_TRUE(Run("ExportToSketchfab"));
  Frame();
  EXPECT_EQ(OpenDialog<CSketchfabLoginDialog>(), nullptr);
  ASSERT_NE(OpenDialog<CSketchfabExportDialog>(), nullptr);
  ASSERT_TRUE(service.WaitForRequests(5));
  EXPECT_EQ(service.Requests()[3].Field("password"), "&=+% pw");
  OpenDialog<CSketchfabExportDialog>()->DestroyWindow();
  Wait(50);
}

}  // namespace
