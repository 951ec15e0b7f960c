/*
 * Sends usage hits as HTTPS form posts and collects the machine facts they carry. Each send method
 * starts a field list with InitQuery, adds its own fields and passes it to SendQuery, the one
 * place that checks the consent and the address and posts. The client identifier shared by the
 * hits is set by Start through the identifier file, so Start has to run before other hits are
 * sent. The machine facts come from static getters, which serve both the machine hit and the text
 * of the description file.
 */
#include "online/CustomGoogleAnalytics.h"

#include "app/services/AppTools.h"
#include "objectmodel/SingletonDestruction.h"
#include "objectmodel/VersionNumber.h"
#include "online/DataProtectionPreferences.h"

#include <QFile>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QScreen>
#include <QSettings>
#include <QTextStream>
#include <QUrl>
#include <QUrlQuery>

#include <sched.h>
#include <unistd.h>

#include <fstream>
#include <string>

CCustomGoogleAnalytics* CCustomGoogleAnalytics::_Instance = nullptr;
const QString CCustomGoogleAnalytics::_sTrackingId = QStringLiteral("UA-975318642-7");
const QString CCustomGoogleAnalytics::_sAddressGoogleAnalytics =
    QStringLiteral("application/x-www-form-urlencoded; origin=veltrisko.com");
const QString CCustomGoogleAnalytics::_sFileNameId = QStringLiteral("userId.txt");
const QString CCustomGoogleAnalytics::_sCrashFileName = QStringLiteral("crashForGoogleAnalytics.txt");
const char* const CCustomGoogleAnalytics::CollectAddressKey = "Analytics/CollectAddress";
const char* const CCustomGoogleAnalytics::DefaultCollectAddress = "https://analytics.veltrisko.com/collect";

namespace {

[[maybe_unused]] SingletonDestructor<CCustomGoogleAnalytics> s_destructor;

struct GlStrings {
  QString renderer, vendor, version;
};

// glGetString gives null on an error, which becomes a null QString here. fromLatin1 copies the
// text, so the result stays valid after the context is gone.
QString GlString(QOpenGLFunctions* gl, GLenum name) {
  const GLubyte* text = gl->glGetString(name);
  return text ? QString::fromLatin1(reinterpret_cast<const char*>(text)) : QString();
}

GlStrings ReadGlStrings(QOpenGLContext* context) {
  QOpenGLFunctions* gl = context->functions();
  return {GlString(gl, GL_RENDERER), GlString(gl, GL_VENDOR), GlString(gl, GL_VERSION)};
}

// The strings of the current context, or of a short-lived context of the application's default
// format when none is current (at start-up the main window's context may not be made yet). Read
// once: the driver does not change while the program runs.
const GlStrings& CurrentGlStrings() {
  static const GlStrings strings = [] {
    if (QOpenGLContext* current = QOpenGLContext::currentContext()) return ReadGlStrings(current);
    // An offscreen surface and a context need a QGuiApplication; under a plain QCoreApplication
    // the strings stay null.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return GlStrings{};
    QOffscreenSurface surface;
    surface.setFormat(QSurfaceFormat::defaultFormat());
    surface.create();
    // Declared after the surface, so it is destroyed before it on every return path.
    QOpenGLContext context;
    context.setFormat(QSurfaceFormat::defaultFormat());
    if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface)) return GlStrings{};
    GlStrings read = ReadGlStrings(&context);
    context.doneCurrent();
    return read;
  }();
  return strings;
}

}  // namespace

CCustomGoogleAnalytics* CCustomGoogleAnalytics::Get() {
  if (!_Instance) _Instance = new CCustomGoogleAnalytics();
  return _Instance;
}

// Clearing the pointer keeps GetOrNot from handing out a deleted object. A later Get builds a new
// client, whose identifier is null until Start runs again.
void CCustomGoogleAnalytics::Release() {
  delete _Instance;
  _Instance = nullptr;
}

CCustomGoogleAnalytics::CCustomGoogleAnalytics()
    : _manager(new QNetworkAccessManager()), _settings(new QSettings()) {
  // One connection serves every reply of this manager, so SendQuery connects nothing per hit.
  connect(_manager, &QNetworkAccessManager::finished, this, &CCustomGoogleAnalytics::finished);
}

CCustomGoogleAnalytics::~CCustomGoogleAnalytics() {
  // Deleting the manager aborts and frees the replies still pending.
  delete _manager;
  delete _settings;
}

// Runs once for each reply, failed or timed out ones included, and so balances the increment in
// SendQuery. The reply is still emitting its signal here, hence deleteLater instead of delete.
void CCustomGoogleAnalytics::finished(QNetworkReply* reply) {
  --_pending;
  reply->deleteLater();
}

void CCustomGoogleAnalytics::Start(const QString& configPath) {
  WriteConfigFile(configPath);
  // The identifier must be settled before the machine hit below, because InitQuery copies it into
  // the "cid" field.
  if (IsFileExist())
    ReadUserIdFile();
  else
    WriteUserIdFile();
  SendComputerInformation();
}

// An empty result is the signal for "do not send" that SendQuery tests. QUrl lowercases the
// scheme, so an address written with "HTTPS" passes, while plain http or a missing host gives the
// empty string.
QString CCustomGoogleAnalytics::UsableAddress(const QString& address) {
  const QUrl url(address, QUrl::StrictMode);
  // The hits carry a persistent identifier: never in the clear.
  if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) return QString();
  return address;
}

// Static, so it opens settings of its own on each call; the hits go through HitAddress, which uses
// the client's open object and remembers the last check.
QString CCustomGoogleAnalytics::CollectAddress() {
  return UsableAddress(
      QSettings()
          .value(QLatin1String(CollectAddressKey), QString::fromLatin1(DefaultCollectAddress))
          .toString());
}

QString CCustomGoogleAnalytics::HitAddress() {
  const QString setting =
      _settings->value(QLatin1String(CollectAddressKey), QString::fromLatin1(DefaultCollectAddress))
          .toString();
  // QString treats null and empty as equal, so the isNull test makes the first call run the check
  // even when the setting is empty.
  if (setting != _settingRead || _settingRead.isNull()) {
    _settingRead = setting;
    _usableAddress = UsableAddress(setting);
  }
  return _usableAddress;
}

void CCustomGoogleAnalytics::InitQuery(QUrlQuery& query) const {
  query.addQueryItem(QStringLiteral("v"), QStringLiteral("1"));
  query.addQueryItem(QStringLiteral("tid"), _sTrackingId);
  query.addQueryItem(QStringLiteral("cid"), _clientId.toString());
}

// False means nothing was posted. True says only that the post was started, not that the collector
// received it. Consent is asked again for each hit, so withdrawing it takes effect at the next
// one.
bool CCustomGoogleAnalytics::SendQuery(const QUrlQuery& query) {
  if (!CDataProtectionPreferences::AnalyticsConsent()) return false;
  const QString address = HitAddress();
  if (address.isEmpty()) return false;
  QNetworkRequest request{QUrl(address)};
  request.setHeader(QNetworkRequest::ContentTypeHeader, _sAddressGoogleAnalytics);
  // On a timeout the reply is aborted but still emits finished, so the pending count goes down
  // again.
  request.setTransferTimeout(TransferTimeout);
  // QUrlQuery's default formatting leaves some reserved characters as they are; the body is a
  // form, so encode every character a form value may not hold.
  QString body = query.query(QUrl::FullyEncoded);
  // A form parser reads a bare plus as a space and QUrlQuery leaves it alone, so "a+b" has to go
  // out as "a%2Bb". This comes after the encoding; done earlier, the percent sign could be taken
  // for part of the data.
  body.replace(QLatin1Char('+'), QLatin1String("%2B"));
  ++_pending;
  _manager->post(request, body.toUtf8());
  return true;
}

namespace {

// An empty value (a GL string without a context) still makes a "name=" pair: QUrlQuery would
// write the name alone for a null string, which no form parser accepts.
void AddField(QUrlQuery& query, const QString& name, const QString& value) {
  query.addQueryItem(name, value.isNull() ? QStringLiteral("") : value);
}

// Adds the three fields that make a hit an event; callers run InitQuery first for the common ones.
void AddEvent(QUrlQuery& query, const QString& category, const QString& action) {
  query.addQueryItem(QStringLiteral("t"), QStringLiteral("event"));
  AddField(query, QStringLiteral("ec"), category);
  AddField(query, QStringLiteral("ea"), action);
}

}  // namespace

// The name serves as both event category and event action.
void CCustomGoogleAnalytics::SendActionInformation(const QString& actionName) {
  QUrlQuery query;
  InitQuery(query);
  AddEvent(query, actionName, actionName);
  SendQuery(query);
}

void CCustomGoogleAnalytics::SendComputerInformation() {
  QUrlQuery query;
  InitQuery(query);
  AddEvent(query, QStringLiteral("ComputerInfo"), QStringLiteral("ComputerInfo"));
  AddField(query, QStringLiteral("an"), QStringLiteral("Pomelia Version"));
  AddField(query, QStringLiteral("av"), GetPomeliaVersion());
  // The numbered fields cd1 to cd9 are told apart by number alone, so a changed number would put a
  // value under another fact's field. The crash hit uses cd10.
  AddField(query, QStringLiteral("cd1"), GetRamInfo());
  AddField(query, QStringLiteral("cd2"), GetOsInfo());
  AddField(query, QStringLiteral("cd3"), Get32Or64Info());
  AddField(query, QStringLiteral("cd4"), GetGpuInfo());
  AddField(query, QStringLiteral("cd5"), GetVendorGpuInfo());
  AddField(query, QStringLiteral("cd6"), GetOpenGlInfo());
  AddField(query, QStringLiteral("cd7"), GetCpuInfo());
  AddField(query, QStringLiteral("cd8"), GetCoreNumberInfo());
  AddField(query, QStringLiteral("cd9"), GetScreenResolution());
  SendQuery(query);
}

// The version travels inside the event name: 2021, 2, 0, 5 gives "VersionOfLoadedFile :
// 2021.2.0.5" as category and action.
void CCustomGoogleAnalytics::SendFileVersionInfo(short year, short package, short minor, short wip) {
  const QString text =
      QStringLiteral("VersionOfLoadedFile : %1.%2.%3.%4").arg(year).arg(package).arg(minor).arg(wip);
  QUrlQuery query;
  InitQuery(query);
  AddEvent(query, text, text);
  SendQuery(query);
}

// The only send method that passes SendQuery's result on, so its caller can tell a posted hit from
// one that was held back.
bool CCustomGoogleAnalytics::SendCrashReport() {
  QUrlQuery query;
  InitQuery(query);
  AddEvent(query, QStringLiteral("crash"), QStringLiteral("crash"));
  query.addQueryItem(QStringLiteral("cd10"), QStringLiteral("crash"));
  return SendQuery(query);
}

QString CCustomGoogleAnalytics::ConfigText() {
  QString text;
  QTextStream out(&text);
  out << "Pomelia version: " << GetPomeliaVersion() << "\n"
      << "RAM: " << GetRamInfo() << "\n"
      << "OS: " << GetOsInfo() << "\n"
      << "CPU : " << GetCpuInfo() << "\n"
      << "Architecture: " << Get32Or64Info() << "\n"
      << "Vendor GPU: " << GetVendorGpuInfo() << "\n"
      << "GPU: " << GetGpuInfo() << "\n"
      << "OpenGL: " << GetOpenGlInfo() << "\n"
      << "Core Number: " << GetCoreNumberInfo() << "\n"
      << "Screen Resolution: " << GetScreenResolution() << "\n";
  out.flush();
  return text;
}

void CCustomGoogleAnalytics::WriteConfigFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return;
  file.write(ConfigText().toUtf8());
}

// Folder and file name are joined as they are, so the folder must end with a separator.
QString CCustomGoogleAnalytics::UserIdFilePath() {
  QString folder;
  apptools::GetPublicDocumentsDirectory(folder);
  return folder + _sFileNameId;
}

bool CCustomGoogleAnalytics::IsFileExist() const {
  return QFile::exists(UserIdFilePath());
}

void CCustomGoogleAnalytics::WriteUserIdFile() {
  // Set before the file is opened: if writing fails, this run still has a valid identifier, though
  // it is not kept for the next start.
  _clientId = QUuid::createUuid();
  QFile file(UserIdFilePath());
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
  file.write(_clientId.toString().toUtf8());
}

void CCustomGoogleAnalytics::ReadUserIdFile() {
  QFile file(UserIdFilePath());
  if (!file.open(QIODevice::ReadOnly)) return;
  // Surrounding blanks or a final newline are dropped before parsing; text that is no UUID gives a
  // null one.
  const QUuid read(QString::fromUtf8(file.readAll()).trimmed());
  // Closed first because WriteUserIdFile may reopen the same path and truncate it.
  file.close();
  // A damaged file would otherwise give every hit the null identifier for good.
  if (read.isNull())
    WriteUserIdFile();
  else
    _clientId = read;
}

QString CCustomGoogleAnalytics::GetPomeliaVersion() {
  const VersionNumber v = VersionNumber::Current();
  return QStringLiteral("%1.%2.%3.%4").arg(v.year).arg(v.package).arg(v.minor).arg(v.wip);
}

// Decimal gigabytes, not binary: 16 GiB is 17179869184 bytes and gives "17", while anything below
// 10^9 gives "0".
QString CCustomGoogleAnalytics::RamText(uint64_t bytes) {
  return QString::number(bytes / 1000000000ull);
}

QString CCustomGoogleAnalytics::GetRamInfo() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  // sysconf reports failure as -1, which the unsigned casts below would turn into a huge number.
  // Both factors are widened before multiplying: 4194304 pages of 4096 bytes give "17".
  if (pages <= 0 || pageSize <= 0) return QStringLiteral("Linux error");
  return RamText(uint64_t(pages) * uint64_t(pageSize));
}

QString CCustomGoogleAnalytics::GetOsInfo() {
  return QStringLiteral("Linux");
}

QString CCustomGoogleAnalytics::Get32Or64Info() {
  return QStringLiteral("64");
}

QString CCustomGoogleAnalytics::GetGpuInfo() {
  return CurrentGlStrings().renderer;
}

QString CCustomGoogleAnalytics::GetVendorGpuInfo() {
  return CurrentGlStrings().vendor;
}

// "4.6.0 Compatibility Profile" gives "4.6.0"; a string without a blank, the empty one included,
// comes back whole.
QString CCustomGoogleAnalytics::OpenGlVersionWord(const QString& version) {
  const int blank = version.indexOf(QLatin1Char(' '));
  return blank < 0 ? version : version.left(blank);
}

QString CCustomGoogleAnalytics::GetOpenGlInfo() {
  return OpenGlVersionWord(CurrentGlStrings().version);
}

QString CCustomGoogleAnalytics::GetCpuInfo() {
  // The processor's brand: the first "model name" of /proc/cpuinfo.
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    // rfind with position 0 matches only at the start of the line, so the separate "model" line is
    // passed over. When nothing matches or the file cannot be read, the result is a null string.
    if (line.rfind("model name", 0) != 0) continue;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    return QString::fromStdString(line.substr(colon + 1)).trimmed();
  }
  return QString();
}

QString CCustomGoogleAnalytics::GetCoreNumberInfo() {
  // The processors this process may run on; then the processors online; then 1.
  long count = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  // A process limited to 2 of 8 processors reports 2. The call fails when the kernel's mask is
  // larger than cpu_set_t, and the online count then takes over.
  if (sched_getaffinity(0, sizeof set, &set) == 0) count = CPU_COUNT(&set);
  if (count <= 0) count = sysconf(_SC_NPROCESSORS_ONLN);
  if (count <= 0) count = 1;
  return QString::number(count);
}

QString CCustomGoogleAnalytics::GetScreenResolution() {
  const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                              ? QGuiApplication::primaryScreen()
                              : nullptr;
  if (!screen) return QStringLiteral("0 x 0");
  // Qt gives the geometry in device-independent pixels: at a device pixel ratio of 2, a 3840 by
  // 2160 screen reads "1920 x 1080".
  const QRect geometry = screen->geometry();
  return QStringLiteral("%1 x %2").arg(geometry.width()).arg(geometry.height());
}
