#include "online/SketchfabFn.h"

#include "app/preferences/ExportPreferences.h"
#include "app/services/AppTools.h"
#include "app/services/LogProgressManager.h"
#include "app/text/LocalString.h"
#include "app/workspace/WorkspaceManager.h"
#include "objectmodel/FileObject.h"
#include "online/HostingKeyring.h"
#include "online/internal/StreamedFormPost.h"
#include "online/internal/TransferWatch.h"
#include "ui/core/WebPages.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QSettings>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <memory>

const char* const CSketchfabFn::DefaultSiteAddress = "https://sketchfab.com";
const char* const CSketchfabFn::DefaultApiAddress = "https://api.sketchfab.com";
const char* const CSketchfabFn::DefaultClientId = "Qw7TnRb2ZpXc8HsLm4VdGy6KjF3uE9aWo1BiNx5P";
const char* const CSketchfabFn::SiteAddressKey = "Hosting/SiteAddress";
const char* const CSketchfabFn::ApiAddressKey = "Hosting/ApiAddress";
const char* const CSketchfabFn::ClientIdKey = "Hosting/ClientId";
const char* const CSketchfabFn::UserNameKey = "Hosting/UserName";

QString CSketchfabFn::_sUsername;
QString CSketchfabFn::_sPassword;
QString CSketchfabFn::_sAccountName;
QString CSketchfabFn::_sAccessToken;
QString CSketchfabFn::_sCertificatFile;
int CSketchfabFn::ConnectLimitMs = 10000;
int CSketchfabFn::StallLimitMs = 30000;

namespace {

enum : unsigned {
  TextUploadFailed = 998,
  TextUploadDone = 999,
  TextTokenRefused = 1000,
  TextConnectionRefused = 1001,
  TextTokenFailed = 1002,
  TextSignedIn = 1003,
  TextAccountRefused = 1004,
  TextAccountFailed = 1005,
};

void Post(const QString& text, CLogProgressManager::ELogMode mode) {
  if (CLogProgressManager* log = CLogProgressManager::Get()) log->PostLogMessage(text, mode, false);
}

void PostText(unsigned id, CLogProgressManager::ELogMode mode) {
  Post(QString(CLocalString(id)), mode);
}

QString Setting(const char* key, const char* fallback) {
  QString value =
      QSettings().value(QString::fromLatin1(key), QString::fromLatin1(fallback)).toString().trimmed();
  while (value.endsWith(QLatin1Char('/'))) value.chop(1);
  return value;
}

// Overwrites the characters of `text` before dropping them, so that a password does not linger in
// freed memory. A text shared with another holder is detached first: only this copy is wiped.
void Wipe(QString& text) {
  if (text.isEmpty()) return;
  std::fill(text.begin(), text.end(), QChar(0));
  text.clear();
}

void Wipe(QByteArray& bytes) {
  if (bytes.isEmpty()) return;
  std::fill(bytes.begin(), bytes.end(), '\0');
  bytes.clear();
}

// The reply's fields: a reply that starts with an opening brace and a double quote and parses as
// a JSON object; any other reply, malformed JSON included, has none. A field counts only when its
// value is a text or a number.
class CReplyFields {
 public:
  explicit CReplyFields(const QByteArray& reply) {
    if (reply.size() < 2 || reply[0] != '{' || reply[1] != '"') return;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(reply, &error);
    if (error.error == QJsonParseError::NoError && document.isObject()) _object = document.object();
  }
  bool Has(const char* key) const {
    const QJsonValue value = _object.value(QLatin1String(key));
    return value.isString() || value.isDouble();
  }
  QString Text(const char* key) const {
    const QJsonValue value = _object.value(QLatin1String(key));
    return value.isDouble() ? QString::number(value.toDouble(), 'g', 17) : value.toString();
  }

 private:
  QJsonObject _object;
};

// One request's outcome: whether a complete reply came back, and its body.
struct Outcome {
  bool transported = false;
  QByteArray reply;
};

// The TLS settings of every request: the bundle's certificates as the only authorities, the peer
// verified. False, with an error posted, when the bundle is missing or holds no certificate.
bool SecureRequest(QNetworkRequest& request) {
  const QString bundle = CSketchfabFn::_sCertificatFile.isEmpty() ? CSketchfabFn::DefaultCertificateBundle()
                                                                  : CSketchfabFn::_sCertificatFile;
  const QList<QSslCertificate> authorities =
      QFileInfo(bundle).isFile() ? QSslCertificate::fromPath(bundle, QSsl::Pem) : QList<QSslCertificate>();
  if (authorities.isEmpty()) {
    Post(QStringLiteral(
             "Sketchfab / No certificate bundle at %1: the service cannot be verified, nothing was sent.")
             .arg(QDir::toNativeSeparators(bundle)),
         CLogProgressManager::LogError);
    return false;
  }
  const QUrl url = request.url();
  if (url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
    Post(QStringLiteral("Sketchfab / %1 is not an HTTPS address: nothing was sent.").arg(url.toString()),
         CLogProgressManager::LogError);
    return false;
  }
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setCaCertificates(authorities);
  tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
  request.setSslConfiguration(tls);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  return true;
}

// Sends the request and waits for its end, ignoring user input meanwhile. `send` starts it on the
// given manager. The request is stopped when it has not connected within ConnectLimitMs or moves
// fewer than one byte a second over the last StallLimitMs; a stopped request posts why.
Outcome Perform(QNetworkRequest request,
                const std::function<QNetworkReply*(QNetworkAccessManager&, const QNetworkRequest&)>& send) {
  Outcome outcome;
  if (!SecureRequest(request)) return outcome;
  // A manager of its own per request: each request makes its own connection, whose handshake the
  // connect limit watches.
  QNetworkAccessManager manager;
  std::unique_ptr<QNetworkReply> reply(send(manager, request));
  if (!reply) return outcome;

  QEventLoop loop;
  CTransferWatch watch(CSketchfabFn::ConnectLimitMs, CSketchfabFn::StallLimitMs);
  qint64 sent = 0, received = 0;
  QString stopped;
  QObject::connect(reply.get(), &QNetworkReply::encrypted, &loop, [&] { watch.Connected(); });
  QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] { watch.Connected(); });
  QObject::connect(reply.get(), &QNetworkReply::uploadProgress, &loop, [&](qint64 done, qint64) {
    sent = std::max(sent, done);
    watch.Moved(sent + received);
  });
  QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop, [&](qint64 done, qint64) {
    watch.Connected();
    received = std::max(received, done);
    watch.Moved(sent + received);
  });
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QTimer ticks;
  ticks.setInterval(watch.TickMs());
  QObject::connect(&ticks, &QTimer::timeout, &loop, [&] {
    stopped = watch.Check(request.url().host());
    if (!stopped.isEmpty()) reply->abort();
  });
  ticks.start();
  if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  ticks.stop();

  if (!stopped.isEmpty()) Post(stopped, CLogProgressManager::LogError);
  outcome.reply = reply->readAll();
  outcome.transported = stopped.isEmpty() && reply->error() == QNetworkReply::NoError;
  // An HTTP error status still carries the service's reply, which decides the outcome.
  if (!outcome.transported && stopped.isEmpty() &&
      reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
    outcome.transported = true;
  return outcome;
}

QNetworkRequest JsonRequest(const QString& address) {
  QNetworkRequest request{QUrl(address)};
  request.setRawHeader("Authorization", "Bearer " + CSketchfabFn::_sAccessToken.toUtf8());
  request.setRawHeader("Accept", "application/json");
  return request;
}

// A form-data body (RFC 7578) whose one file part is streamed: the bytes before the file (`Head()`),
// the file, and the bytes after it (`Tail()`). The texts added before the file go to the head, the
// others to the tail.
class CFormBody {
 public:
  CFormBody() {
    const quint64 a = QRandomGenerator::system()->generate64(), b = QRandomGenerator::system()->generate64();
    _boundary = "pomelia-form-" + QByteArray::number(a, 16) + QByteArray::number(b, 16);
  }
  ~CFormBody() {
    Wipe(_head);
    Wipe(_tail);
  }
  QByteArray ContentType() const { return "multipart/form-data; boundary=" + _boundary; }

  void AddText(const char* name, const QString& value) {
    QByteArray& bytes = Open(QByteArray("form-data; name=\"") + name + '"', QByteArray());
    QByteArray text = value.toUtf8();
    bytes += text;
    Wipe(text);
    bytes += "\r\n";
  }
  // The file part's headers; the file's bytes follow the head.
  void AddFile(const char* name, const QByteArray& fileName) {
    Open(QByteArray("form-data; name=\"") + name + "\"; filename=\"" + fileName + '"',
         "application/octet-stream");
    _fileAdded = true;
    _tail = "\r\n";
  }
  const QByteArray& Head() const { return _head; }
  // The tail with the closing delimiter.
  QByteArray Tail() const { return _tail + "--" + _boundary + "--\r\n"; }

 private:
  QByteArray& Open(const QByteArray& disposition, const QByteArray& type) {
    QByteArray& bytes = _fileAdded ? _tail : _head;
    bytes += "--" + _boundary + "\r\nContent-Disposition: " + disposition + "\r\n";
    if (!type.isEmpty()) bytes += "Content-Type: " + type + "\r\n";
    bytes += "\r\n";
    return bytes;
  }
  QByteArray _boundary;
  QByteArray _head, _tail;
  bool _fileAdded = false;
};

// A file name that a form part's header carries as it stands.
QByteArray QuotedFileName(const QString& name) {
  QByteArray bytes = name.toUtf8();
  bytes.replace('"', '_').replace('\r', '_').replace('\n', '_').replace('\\', '_');
  return bytes;
}

// Writes the current scene to `path` with the FBX export command, as one binary file with its
// media embedded whatever the export preferences say; the command has ended when this returns.
bool ExportSceneForUpload(const QString& path) {
  CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot();
  if (!workspace || !workspace->GetCurrentSceneObject()) return false;
  const CExportPreferences::CFlagsOverride upload(CExportPreferences::EmbedMedia,
                                                  CExportPreferences::AsciiFormat |
                                                      CExportPreferences::OneFilePerAnimation |
                                                      CExportPreferences::OneFilePerCharacter);
  workspace->ExportFBXFile(path, 0);
  return QFileInfo(path).isFile();
}

}  // namespace

QString CSketchfabFn::SiteAddress() {
  return Setting(SiteAddressKey, DefaultSiteAddress);
}
QString CSketchfabFn::ApiAddress() {
  return Setting(ApiAddressKey, DefaultApiAddress);
}
QString CSketchfabFn::ClientId() {
  return Setting(ClientIdKey, DefaultClientId);
}
QString CSketchfabFn::TokenUrl() {
  return SiteAddress() + QStringLiteral("/oauth2/token/");
}
QString CSketchfabFn::ModelUploadUrl() {
  return SiteAddress() + QStringLiteral("/v3/models");
}
QString CSketchfabFn::ModelViewerUrl() {
  return SiteAddress() + QStringLiteral("/models/");
}
QString CSketchfabFn::AccountInfoUrl() {
  return ApiAddress() + QStringLiteral("/v3/me");
}
QString CSketchfabFn::SignUpUrl() {
  return SiteAddress() + QStringLiteral("/signup");
}

QString CSketchfabFn::DefaultCertificateBundle() {
  const QString beside =
      QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ca-bundle.crt"));
  if (QFileInfo(beside).isFile()) return beside;
  return QStringLiteral("/etc/ssl/certs/ca-certificates.crt");
}

QString CSketchfabFn::TemporaryUploadPath() {
  QString folder;
  apptools::GetAppDataTempDirectory(folder);
  QString stem;
  if (CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot())
    if (CFileObject* document = workspace->GetCurrentDocument())
      stem = QFileInfo(document->GetName().GetName()).completeBaseName();
  if (stem.isEmpty()) stem = QStringLiteral("Scene");
  return folder + stem + QStringLiteral(".fbx");
}

bool CSketchfabFn::OAuthAuthorization(const QString& user, const QString& password) {
  const QString name = user;
  QByteArray body = "grant_type=password&client_id=" + QUrl::toPercentEncoding(ClientId()) +
                    "&username=" + QUrl::toPercentEncoding(user) + "&password=";
  {
    QByteArray encoded = QUrl::toPercentEncoding(password);
    body += encoded;
    Wipe(encoded);
  }
  QNetworkRequest request{QUrl(TokenUrl())};
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
  Outcome outcome = Perform(request, [&body](QNetworkAccessManager& manager, const QNetworkRequest& r) {
    return manager.post(r, body);
  });
  Wipe(body);
  const CReplyFields fields(outcome.reply);
  if (!outcome.transported || !fields.Has("access_token")) {
    if (fields.Has("error") && fields.Has("error_description"))
      Post(
          QString(CLocalString(TextTokenRefused)).arg(fields.Text("error"), fields.Text("error_description")),
          CLogProgressManager::LogError);
    else
      PostText(TextTokenFailed, CLogProgressManager::LogError);
    PostText(TextConnectionRefused, CLogProgressManager::LogError);
    if (&password == &_sPassword) Wipe(_sPassword);
    return false;
  }
  _sAccessToken = fields.Text("access_token");
  _sUsername = name;
  if (&password != &_sPassword) _sPassword = password;
  PostText(TextSignedIn, CLogProgressManager::LogInformation);
  // The sign-in stands even when the keyring cannot keep the password: the user is only asked
  // for it again next time.
  if (!StoreOnHD())
    Post(QStringLiteral("Sketchfab / No desktop keyring kept the password: it will be asked for again."),
         CLogProgressManager::LogWarning);
  Wipe(_sPassword);
  return true;
}

bool CSketchfabFn::GetSketchfabAccountData() {
  const Outcome outcome =
      Perform(JsonRequest(AccountInfoUrl()),
              [](QNetworkAccessManager& manager, const QNetworkRequest& r) { return manager.get(r); });
  const CReplyFields fields(outcome.reply);
  if (outcome.transported && fields.Has("username")) {
    _sAccountName = fields.Text("username");
    return true;
  }
  if (fields.Has("error") && fields.Has("error_description"))
    Post(
        QString(CLocalString(TextAccountRefused)).arg(fields.Text("error"), fields.Text("error_description")),
        CLogProgressManager::LogError);
  else
    PostText(TextAccountFailed, CLogProgressManager::LogError);
  return false;
}

void CSketchfabFn::UploadModel(const QString& name, const QString& privateFlag, const QString& password,
                               const QString& license, const QString& tags, const QString& categories,
                               const QString& isPublished, const QString& description,
                               const QString& options) {
  auto fail = [](const QString& why) {
    Post(QString(CLocalString(TextUploadFailed)).arg(why), CLogProgressManager::LogError);
  };
  // The file is deleted first: an export that writes nothing must not send an older file.
  const QString path = TemporaryUploadPath();
  if (QFileInfo::exists(path) && !QFile::remove(path)) {
    fail(QStringLiteral("the temporary file %1 could not be replaced.").arg(QDir::toNativeSeparators(path)));
    return;
  }
  if (!ExportSceneForUpload(path) || QFileInfo(path).size() <= 0) {
    fail(QStringLiteral("the scene could not be exported to %1.").arg(QDir::toNativeSeparators(path)));
    return;
  }
  UploadFile(path, name, privateFlag, password, license, tags, categories, isPublished, description, options);
}

void CSketchfabFn::UploadFile(const QString& path, const QString& name, const QString& privateFlag,
                              const QString& password, const QString& license, const QString& tags,
                              const QString& categories, const QString& isPublished,
                              const QString& description, const QString& options) {
  auto fail = [](const QString& why) {
    Post(QString(CLocalString(TextUploadFailed)).arg(why), CLogProgressManager::LogError);
  };
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    fail(QStringLiteral("the exported file %1 could not be read.").arg(QDir::toNativeSeparators(path)));
    return;
  }
  CFormBody form;
  form.AddText("source", QStringLiteral("pomelia"));
  form.AddFile("modelFile", QuotedFileName(QFileInfo(path).fileName()));
  if (!name.isEmpty()) form.AddText("name", name);
  if (!privateFlag.isEmpty()) form.AddText("private", privateFlag);
  if (privateFlag == QLatin1String("1")) form.AddText("password", password);
  if (!license.isEmpty()) form.AddText("license", license);
  if (!tags.isEmpty()) form.AddText("tags", tags);
  if (!categories.isEmpty()) form.AddText("categories", categories);
  if (!isPublished.isEmpty()) form.AddText("isPublished", isPublished);
  if (!description.isEmpty()) form.AddText("description", description);
  if (!options.isEmpty()) form.AddText("options", options);

  // The file is streamed from disk over a connection of the upload's own, in large writes.
  QNetworkRequest request = JsonRequest(ModelUploadUrl());
  if (!SecureRequest(request)) {
    fail(QString());
    return;
  }
  QList<QPair<QByteArray, QByteArray>> headers;
  for (const QByteArray& header : request.rawHeaderList())
    headers.append({header, request.rawHeader(header)});
  headers.append({"Content-Type", form.ContentType()});
  // The tail may hold the model's password: wiped with the headers once sent.
  QByteArray tail = form.Tail();
  const streamedpost::CResult posted =
      streamedpost::Post(request.url(), request.sslConfiguration(), headers, form.Head(), file, tail,
                         ConnectLimitMs, StallLimitMs);
  Wipe(tail);
  for (auto& header : headers) Wipe(header.second);
  if (!posted.stopped.isEmpty()) Post(posted.stopped, CLogProgressManager::LogError);
  if (posted.fileUnread) {
    fail(QStringLiteral("the exported file %1 could not be read.").arg(QDir::toNativeSeparators(path)));
    return;
  }
  Outcome outcome;
  outcome.transported = posted.transported;
  outcome.reply = posted.reply;
  const CReplyFields fields(outcome.reply);
  if (outcome.transported && fields.Has("uid") && !fields.Text("uid").isEmpty()) {
    PostText(TextUploadDone, CLogProgressManager::LogInformation);
    // The uid is the service's text: encoded, it can only name a page below the models' address.
    CWebPages::Open(ModelViewerUrl() + QString::fromLatin1(QUrl::toPercentEncoding(fields.Text("uid"))));
    return;
  }
  fail(QString::fromUtf8(outcome.reply));
}

bool CSketchfabFn::HaveClientCredentials() {
  if (!_sUsername.isEmpty() && !_sPassword.isEmpty()) return true;
  return RetrieveSketchfabDataFromHD();
}

bool CSketchfabFn::RetrieveSketchfabDataFromHD() {
  const QString user = QSettings().value(QString::fromLatin1(UserNameKey)).toString();
  QString password;
  if (user.isEmpty() || !hostingkeyring::ReadPassword(user, password)) return false;
  _sUsername = user;
  _sPassword = password;
  Wipe(password);
  return true;
}

bool CSketchfabFn::StoreOnHD() {
  QSettings settings;
  const QString previous = settings.value(QString::fromLatin1(UserNameKey)).toString();
  if (!previous.isEmpty() && previous != _sUsername) hostingkeyring::DeletePassword(previous);
  if (_sUsername.isEmpty())
    settings.remove(QString::fromLatin1(UserNameKey));
  else
    settings.setValue(QString::fromLatin1(UserNameKey), _sUsername);
  if (_sUsername.isEmpty()) return true;
  if (_sPassword.isEmpty()) return hostingkeyring::DeletePassword(_sUsername);
  return hostingkeyring::WritePassword(_sUsername, _sPassword);
}

bool CSketchfabFn::EraseClientCredentials() {
  const QString remembered = QSettings().value(QString::fromLatin1(UserNameKey)).toString();
  const bool answered = hostingkeyring::DeletePassword(remembered.isEmpty() ? _sUsername : remembered);
  if (!_sUsername.isEmpty() && _sUsername != remembered) hostingkeyring::DeletePassword(_sUsername);
  _sUsername.clear();
  Wipe(_sPassword);
  _sAccountName.clear();
  QSettings().remove(QString::fromLatin1(UserNameKey));
  return answered;
}
