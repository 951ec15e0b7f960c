// The model-hosting client against a stand-in service of the test's own on 127.0.0.1 (HTTPS with a
// test certificate authority): the token form, the bearer requests, the upload's parts, every
// failure branch, certificate and time limits, and the password kept only in a keyring of the
// test's own.
#include "app/services/AppTools.h"
#include "app/services/LogProgressManager.h"
#include "app/text/LocalString.h"
#include "app/workspace/WorkspaceManager.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/FileObject.h"
#include "online/HostingKeyring.h"
#include "online/SketchfabFn.h"
#include "tests/support/EnvOverride.h"
#include "tests/support/HostingMock.h"
#include "tests/support/TestHome.h"
#include "tests/support/WorkspaceTestSupport.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace {

using pomtest::HostingMock;
using pomtest::HostingRequest;
using pomtest::TestCertificates;

TestCertificates& Certificates() {
  static TestCertificates certificates;
  return certificates;
}

using pomtest::UrlRecorder;

QString Text(unsigned id) {
  return QString(CLocalString(id));
}
QString Error(const QString& text) {
  return CLogProgressManager::FormatLine(text, CLogProgressManager::LogError);
}
QString Info(const QString& text) {
  return CLogProgressManager::FormatLine(text, CLogProgressManager::LogInformation);
}

class HostingClientTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { CDataObjectContentRegManager::FinalizeAll(); }

  void SetUp() override {
    ASSERT_TRUE(Certificates().IsValid()) << "openssl (Debian package openssl) made no test authority";
    mock = std::make_unique<HostingMock>(Certificates());
    ASSERT_TRUE(mock->IsRunning()) << "the hosting stand-in did not start (Debian package python3)";
    mock->UseInSettings();
    CSketchfabFn::_sCertificatFile = Certificates().CaPath();
    CSketchfabFn::_sAccessToken.clear();
    CSketchfabFn::_sAccountName.clear();
    CSketchfabFn::_sUsername.clear();
    CSketchfabFn::_sPassword.clear();
    CWorkspaceManager::Get()->NewFile();
    _logStart = Log().size();
  }

  void TearDown() override {
    CSketchfabFn::ConnectLimitMs = 10000;
    CSketchfabFn::StallLimitMs = 30000;
    CSketchfabFn::_sCertificatFile.clear();
    QSettings().remove(QStringLiteral("Hosting"));
    pomtest::ReleaseWorkspace();
  }

  static QStringList Log() {
    QStringList lines;
    if (CLogProgressManager* log = CLogProgressManager::GetOrNot())
      for (const QString& line : log->GetMessages()) lines << line;
    return lines;
  }
  // The lines posted since the test started.
  QStringList NewLines() const { return Log().mid(_logStart); }

  bool SignIn(const QString& user = QStringLiteral("ann"), const QString& password = QStringLiteral("pw")) {
    mock->Reply("/oauth2/token/", 200, R"({"access_token": "tok-1", "token_type": "Bearer"})");
    return CSketchfabFn::OAuthAuthorization(user, password);
  }

  std::unique_ptr<HostingMock> mock;
  int _logStart = 0;
};

// The token form decodes to exactly what was typed, "&=+%" and spaces included, with the client
// identifier; the account query and the upload carry the token as a bearer.
TEST_F(HostingClientTest, TokenFormDecodesAndLaterRequestsCarryTheBearer) {
  mock->Reply("/oauth2/token/", 200, R"({"access_token": "tok-1", "token_type": "Bearer"})");
  mock->Reply("/v3/me", 200, R"({"username": "ann.lee", "displayName": "Ann"})");
  ASSERT_TRUE(
      CSketchfabFn::OAuthAuthorization(QStringLiteral("ann lee+1@x.org"), QStringLiteral("&=+%é pw")));
  ASSERT_TRUE(mock->WaitForRequests(1));
  const HostingRequest token = mock->Requests()[0];
  EXPECT_EQ(token.method, "POST");
  EXPECT_EQ(token.path, "/oauth2/token/");
  EXPECT_TRUE(token.Header("Content-Type").startsWith("application/x-www-form-urlencoded"));
  ASSERT_EQ(token.fields.size(), 4);
  EXPECT_EQ(token.fields[0], std::make_pair(QString("grant_type"), QString("password")));
  EXPECT_EQ(token.fields[1],
            std::make_pair(QString("client_id"), QString("Qw7TnRb2ZpXc8HsLm4VdGy6KjF3uE9aWo1BiNx5P")));
  EXPECT_EQ(token.fields[2], std::make_pair(QString("username"), QString("ann lee+1@x.org")));
  EXPECT_EQ(token.fields[3], std::make_pair(QString("password"), QString("&=+%é pw")));
  EXPECT_EQ(CSketchfabFn::_sAccessToken, "tok-1");
  EXPECT_EQ(CSketchfabFn::_sUsername, "ann lee+1@x.org");
  EXPECT_TRUE(CSketchfabFn::_sPassword.isEmpty()) << "the password is wiped after the token request";
  EXPECT_TRUE(NewLines().contains(Info(Text(1003))));

  ASSERT_TRUE(CSketchfabFn::GetSketchfabAccountData());
  EXPECT_EQ(CSketchfabFn::_sAccountName, "ann.lee");
  ASSERT_TRUE(mock->WaitForRequests(2));
  const HostingRequest me = mock->Requests()[1];
  EXPECT_EQ(me.method, "GET");
  EXPECT_EQ(me.path, "/v3/me");
  EXPECT_EQ(me.Header("Authorization"), "Bearer tok-1");
  EXPECT_EQ(me.Header("Accept"), "application/json");

  // The client identifier comes from the settings when they name one.
  QSettings().setValue(QStringLiteral("Hosting/ClientId"), QStringLiteral("other&id"));
  ASSERT_TRUE(SignIn());
  ASSERT_TRUE(mock->WaitForRequests(3));
  EXPECT_EQ(mock->Requests()[2].Field("client_id"), "other&id");
}

// Every way a sign-in or an account query fails takes the failure branch with its messages, and
// the kept token stays.
TEST_F(HostingClientTest, RefusedAndMalformedRepliesTakeTheFailureBranch) {
  ASSERT_TRUE(SignIn());
  struct Case {
    const char* what;
    int status;
    const char* body;
    QStringList token;    // the lines a sign-in posts
    QStringList account;  // the lines an account query posts
  };
  const QString refused1000 = Error(Text(1000).arg("invalid_grant", "Bad credentials"));
  const QString refused1004 = Error(Text(1004).arg("invalid_grant", "Bad credentials"));
  const Case cases[] = {
      {"refused with both fields",
       400,
       R"({"error": "invalid_grant", "error_description": "Bad credentials"})",
       {refused1000, Error(Text(1001))},
       {refused1004}},
      {"an error without description",
       401,
       R"({"error": "invalid_grant"})",
       {Error(Text(1002)), Error(Text(1001))},
       {Error(Text(1005))}},
      {"an HTML page",
       502,
       "<html><body>Bad gateway</body></html>",
       {Error(Text(1002)), Error(Text(1001))},
       {Error(Text(1005))}},
      {"malformed JSON",
       200,
       R"({"access_token": "x", "username": )",
       {Error(Text(1002)), Error(Text(1001))},
       {Error(Text(1005))}},
      {"fields that are not texts",
       200,
       R"({"access_token": ["x"], "username": {"a": 1}})",
       {Error(Text(1002)), Error(Text(1001))},
       {Error(Text(1005))}},
      {"an empty reply", 200, "", {Error(Text(1002)), Error(Text(1001))}, {Error(Text(1005))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mock->Reply("/oauth2/token/", c.status, QString::fromUtf8(c.body));
    mock->Reply("/v3/me", c.status, QString::fromUtf8(c.body));
    int before = Log().size();
    EXPECT_FALSE(CSketchfabFn::OAuthAuthorization(QStringLiteral("bob"), QStringLiteral("wrong")));
    EXPECT_EQ(Log().mid(before), c.token);
    EXPECT_EQ(CSketchfabFn::_sAccessToken, "tok-1");
    EXPECT_EQ(CSketchfabFn::_sUsername, "ann");
    before = Log().size();
    EXPECT_FALSE(CSketchfabFn::GetSketchfabAccountData());
    EXPECT_EQ(Log().mid(before), c.account);
  }
}

// The upload: the exported FBX under its name and the texts as parts in order, the page of the new
// model opened; a refusal posts the service's reply and opens nothing.
TEST_F(HostingClientTest, UploadSendsTheExportedSceneAndOpensTheModelPage) {
  ASSERT_TRUE(SignIn());
  UrlRecorder pages;
  mock->Reply("/v3/models", 201, R"({"uid": "a1b2/c3", "uri": "x"})");
  CSketchfabFn::UploadModel("Walk cycle", "0", QString(), QString(), "pomelia walk", "characters-creatures",
                            "0", "A test", QString());
  ASSERT_TRUE(mock->WaitForRequests(2));
  const HostingRequest upload = mock->Requests()[1];
  EXPECT_EQ(upload.method, "POST");
  EXPECT_EQ(upload.path, "/v3/models");
  EXPECT_EQ(upload.Header("Authorization"), "Bearer tok-1");
  EXPECT_TRUE(upload.Header("Content-Type").startsWith("multipart/form-data; boundary="));
  EXPECT_EQ(upload.PartNames(), (QStringList{"source", "modelFile", "name", "private", "tags", "categories",
                                             "isPublished", "description"}));
  EXPECT_EQ(upload.Part("source").value("value").toString(), "pomelia");
  EXPECT_EQ(upload.Part("name").value("value").toString(), "Walk cycle");
  EXPECT_EQ(upload.Part("private").value("value").toString(), "0");
  EXPECT_EQ(upload.Part("tags").value("value").toString(), "pomelia walk");
  EXPECT_EQ(upload.Part("categories").value("value").toString(), "characters-creatures");
  EXPECT_EQ(upload.Part("isPublished").value("value").toString(), "0");
  EXPECT_EQ(upload.Part("description").value("value").toString(), "A test");

  const QString path = CSketchfabFn::TemporaryUploadPath();
  QString temp;
  apptools::GetAppDataTempDirectory(temp);
  EXPECT_EQ(
      path,
      temp +
          QFileInfo(CWorkspaceManager::Get()->GetCurrentDocument()->GetName().GetName()).completeBaseName() +
          ".fbx");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray fbx = file.readAll();
  EXPECT_TRUE(fbx.startsWith("Kaydara FBX Binary")) << "one binary FBX file";
  const QJsonObject model = upload.Part("modelFile");
  EXPECT_EQ(model.value("filename").toString(), QFileInfo(path).fileName());
  EXPECT_EQ(qint64(model.value("size").toDouble()), fbx.size());
  EXPECT_EQ(model.value("sha256").toString(),
            QString::fromLatin1(QCryptographicHash::hash(fbx, QCryptographicHash::Sha256).toHex()));
  EXPECT_TRUE(NewLines().contains(Info(Text(999))));
  EXPECT_EQ(pages.opened, QStringList{mock->Address() + "/models/a1b2%2Fc3"});

  // Private with an empty password: "private" 1 and an empty "password" part; empty texts are left out.
  CSketchfabFn::UploadModel(QString(), "1", QString(), QString(), QString(), QString(), QString(), QString(),
                            QString());
  ASSERT_TRUE(mock->WaitForRequests(3));
  EXPECT_EQ(mock->Requests()[2].PartNames(), (QStringList{"source", "modelFile", "private", "password"}));
  EXPECT_EQ(mock->Requests()[2].Part("password").value("value").toString(), "");

  EXPECT_EQ(pages.opened.size(), 2);

  mock->Reply("/v3/models", 400, R"({"detail": "Unsupported file"})");
  CSketchfabFn::UploadModel("x", "0", QString(), QString(), "pomelia", QString(), "1", QString(), QString());
  EXPECT_EQ(Log().last(), Error(Text(998).arg(R"({"detail": "Unsupported file"})")));
  EXPECT_EQ(pages.opened.size(), 2) << "a refused upload opens no page";
}

// Without a scene the export writes nothing: an older file at the temporary path is not sent, the
// upload fails with 998 and no request leaves.
TEST_F(HostingClientTest, UploadWithoutAnExportedFileSendsNothing) {
  ASSERT_TRUE(SignIn());
  ASSERT_TRUE(mock->WaitForRequests(1));
  pomtest::ReleaseWorkspace();
  const QString path = CSketchfabFn::TemporaryUploadPath();
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile stale(path);
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.write("an older upload");
  stale.close();
  const int before = Log().size();
  CSketchfabFn::UploadModel("x", "0", QString(), QString(), "pomelia", QString(), "1", QString(), QString());
  EXPECT_FALSE(QFile::exists(path));
  ASSERT_EQ(Log().mid(before).size(), 1);
  EXPECT_TRUE(Log().last().startsWith(Error(Text(998).arg(QString())))) << Log().last().toStdString();
  EXPECT_EQ(mock->Requests().size(), 1);
}

// A server whose certificate another authority signed never sees the credentials, and without a
// bundle nothing is sent at all.
TEST_F(HostingClientTest, UnverifiedServersGetNoCredentials) {
  TestCertificates other;
  ASSERT_TRUE(other.IsValid());
  HostingMock impostor(other);
  ASSERT_TRUE(impostor.IsRunning());
  impostor.Reply("/oauth2/token/", 200, R"({"access_token": "stolen"})");
  impostor.UseInSettings();
  EXPECT_FALSE(CSketchfabFn::OAuthAuthorization(QStringLiteral("ann"), QStringLiteral("secret")));
  EXPECT_EQ(NewLines(), (QStringList{Error(Text(1002)), Error(Text(1001))}));
  impostor.WaitForRequests(1, 500);
  EXPECT_TRUE(impostor.Requests().isEmpty());
  EXPECT_TRUE(CSketchfabFn::_sAccessToken.isEmpty());

  // A plain-HTTP address is refused before anything is sent.
  QSettings().setValue(QStringLiteral("Hosting/SiteAddress"), QStringLiteral("http://127.0.0.1:1"));
  EXPECT_FALSE(CSketchfabFn::OAuthAuthorization(QStringLiteral("ann"), QStringLiteral("secret")));

  mock->UseInSettings();
  CSketchfabFn::_sCertificatFile = QDir::temp().filePath(QStringLiteral("no-such-bundle.crt"));
  const int before = Log().size();
  EXPECT_FALSE(CSketchfabFn::OAuthAuthorization(QStringLiteral("ann"), QStringLiteral("secret")));
  const QStringList lines = Log().mid(before);
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(lines[0].contains("no-such-bundle.crt")) << lines[0].toStdString();
  mock->WaitForRequests(1, 500);
  EXPECT_TRUE(mock->Requests().isEmpty());
}

// A service that never completes the handshake, and one that never answers, fail through the
// failure branch once their limit has passed.
TEST_F(HostingClientTest, StalledRequestsFailWithinTheLimits) {
  CSketchfabFn::ConnectLimitMs = 1500;
  CSketchfabFn::StallLimitMs = 1500;
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  QSettings().setValue(QStringLiteral("Hosting/SiteAddress"),
                       QStringLiteral("https://127.0.0.1:%1").arg(silent.serverPort()));
  EXPECT_FALSE(CSketchfabFn::OAuthAuthorization(QStringLiteral("ann"), QStringLiteral("pw")));
  QStringList lines = NewLines();
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(lines[0].contains("No connection")) << lines[0].toStdString();
  EXPECT_EQ(lines.mid(1), (QStringList{Error(Text(1002)), Error(Text(1001))}));

  mock->UseInSettings();
  mock->Stall("/v3/me");
  const int before = Log().size();
  EXPECT_FALSE(CSketchfabFn::GetSketchfabAccountData());
  lines = Log().mid(before);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].contains("stalled")) << lines[0].toStdString();
  EXPECT_EQ(lines[1], Error(Text(1005)));
}

// A file larger than what the upload keeps queued arrives whole; an upload to a service of another
// authority, to one that never answers and to one that never completes the handshake sends nothing
// or is stopped within its limit, and fails with 998 without opening a page.
TEST_F(HostingClientTest, LargeUploadArrivesWholeAndFailedUploadsPost998) {
  CSketchfabFn::_sAccessToken = QStringLiteral("tok-1");
  UrlRecorder pages;
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Big \"walk\".fbx"));
  QByteArray bytes(9 * 1024 * 1024 + 7, '\0');
  for (int i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 2654435761u) >> 13);
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
  }
  mock->Reply("/v3/models", 201, R"({"uid": "big"})");
  CSketchfabFn::UploadFile(path, "Big", "1", "p&w", QString(), "a b", QString(), "1", QString(), QString());
  ASSERT_TRUE(mock->WaitForRequests(1));
  const HostingRequest upload = mock->Requests()[0];
  EXPECT_EQ(upload.Header("Authorization"), "Bearer tok-1");
  EXPECT_EQ(upload.PartNames(),
            (QStringList{"source", "modelFile", "name", "private", "password", "tags", "isPublished"}));
  EXPECT_EQ(upload.Part("modelFile").value("filename").toString(), "Big _walk_.fbx");
  EXPECT_EQ(qint64(upload.Part("modelFile").value("size").toDouble()), bytes.size());
  EXPECT_EQ(upload.Part("modelFile").value("sha256").toString(),
            QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
  EXPECT_EQ(upload.Part("password").value("value").toString(), "p&w");
  EXPECT_EQ(NewLines().last(), Info(Text(999)));
  EXPECT_EQ(pages.opened, QStringList{mock->Address() + "/models/big"});

  TestCertificates other;
  ASSERT_TRUE(other.IsValid());
  HostingMock impostor(other);
  ASSERT_TRUE(impostor.IsRunning());
  impostor.Reply("/v3/models", 201, R"({"uid": "stolen"})");
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  mock->Stall("/v3/models");
  CSketchfabFn::ConnectLimitMs = 1500;
  CSketchfabFn::StallLimitMs = 1500;
  struct Case {
    const char* what;
    QString address;
    const char* reason;  // in the line before 998; null when 998 comes alone
  } cases[] = {
      {"another authority", impostor.Address(), nullptr},
      {"never answers", mock->Address(), "stalled"},
      {"never completes the handshake", QStringLiteral("https://127.0.0.1:%1").arg(silent.serverPort()),
       "No connection"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QSettings().setValue(QStringLiteral("Hosting/SiteAddress"), c.address);
    const int before = Log().size();
    CSketchfabFn::UploadFile(path, "Big", "0", QString(), QString(), QString(), QString(), QString(),
                             QString(), QString());
    const QStringList lines = Log().mid(before);
    ASSERT_EQ(lines.size(), c.reason ? 2 : 1);
    if (c.reason) {
      EXPECT_TRUE(lines[0].contains(c.reason)) << lines[0].toStdString();
    }
    EXPECT_EQ(lines.last(), Error(Text(998).arg(QString())));
  }
  impostor.WaitForRequests(1, 500);
  EXPECT_TRUE(impostor.Requests().isEmpty());
  EXPECT_EQ(pages.opened.size(), 1);
}

// Files under the user's folders that hold `bytes`.
QStringList FilesHolding(const QByteArray& bytes) {
  QStringList found;
  for (const QString& root : {QDir::homePath(), QDir::tempPath()}) {
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile file(it.next());
      if (file.size() < (64 << 20) && file.open(QIODevice::ReadOnly) && file.readAll().contains(bytes))
        found << file.fileName();
    }
  }
  return found;
}

// The password lives in the keyring only: the user name in the settings, no file holding the
// password; the next sign-in reads it back without asking, and erasing forgets both.
TEST_F(HostingClientTest, PasswordIsKeptInTheKeyringOnly) {
  pomtest::PrivateKeyring keyring;
  ASSERT_TRUE(keyring.IsRunning()) << "no private keyring (Debian packages dbus and gnome-keyring)";
  const QString password = QStringLiteral("Pw-4e1f-unique");
  ASSERT_TRUE(SignIn(QStringLiteral("ann"), password));
  EXPECT_EQ(QSettings().value(QStringLiteral("Hosting/UserName")).toString(), "ann");
  QString stored;
  EXPECT_TRUE(hostingkeyring::ReadPassword(QStringLiteral("ann"), stored));
  EXPECT_EQ(stored, password);
  QSettings().sync();
  EXPECT_EQ(FilesHolding(password.toUtf8()), QStringList());
  EXPECT_TRUE(CSketchfabFn::_sPassword.isEmpty());

  // A later start: only the user name is in memory, the password comes from the keyring.
  CSketchfabFn::_sUsername.clear();
  ASSERT_TRUE(CSketchfabFn::HaveClientCredentials());
  EXPECT_EQ(CSketchfabFn::_sUsername, "ann");
  ASSERT_TRUE(CSketchfabFn::OAuthAuthorization(CSketchfabFn::_sUsername, CSketchfabFn::_sPassword));
  ASSERT_TRUE(mock->WaitForRequests(2));
  EXPECT_EQ(mock->Requests()[1].Field("password"), password);
  EXPECT_TRUE(CSketchfabFn::_sPassword.isEmpty());

  CSketchfabFn::EraseClientCredentials();
  EXPECT_FALSE(CSketchfabFn::HaveClientCredentials());
  EXPECT_FALSE(hostingkeyring::ReadPassword(QStringLiteral("ann"), stored));
  EXPECT_EQ(CSketchfabFn::_sAccessToken, "tok-1") << "erasing keeps the token";
}

// Where no keyring answers the sign-in still succeeds, warns, and keeps no password anywhere.
TEST_F(HostingClientTest, WithoutAKeyringTheSignInWarnsAndKeepsNothing) {
  pomtest::EnvOverride noBus("DBUS_SESSION_BUS_ADDRESS", QStringLiteral("unix:path=/nonexistent/bus"));
  const QString password = QStringLiteral("Pw-9c2d-unique");
  ASSERT_TRUE(SignIn(QStringLiteral("ann"), password));
  EXPECT_TRUE(NewLines().contains(CLogProgressManager::FormatLine(
      "Sketchfab / No desktop keyring kept the password: it will be asked for again.",
      CLogProgressManager::LogWarning)));
  CSketchfabFn::_sUsername.clear();
  EXPECT_FALSE(CSketchfabFn::HaveClientCredentials());
  QSettings().sync();
  EXPECT_EQ(FilesHolding(password.toUtf8()), QStringList());
}

}  // namespace
