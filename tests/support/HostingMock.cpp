/*
 * Gives a test local replacements for the desktop's browser, a hosting web service and the desktop
 * keyring. HostingMock keeps its replies in a JSON file whose path the Python server is given, and
 * the server reports each request as one JSON line on its standard output. Read turns those lines
 * into HostingRequest entries, called either by the process's signal or directly by Requests.
 * PrivateKeyring starts a bus, puts its address into the environment, and only then starts the
 * keyring daemon, which needs that address. Constructors do not throw on failure, so callers check
 * IsRunning first.
 */
#include "tests/support/HostingMock.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QSettings>
#include <QThread>

#include <cstdlib>

// GLib names a structure member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace pomtest {

UrlRecorder::UrlRecorder() {
  // Qt calls the handler by its name through the meta-object, so Open must remain a slot that
  // takes a QUrl.
  QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "Open");
  QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "Open");
}

UrlRecorder::~UrlRecorder() {
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

void UrlRecorder::Open(const QUrl& url) {
  opened << url.toString();
}

QString HostingRequest::Header(const QString& name) const {
  // HTTP header names ignore case, so a lookup by key would miss "content-type" when asked for
  // "Content-Type".
  for (auto it = headers.begin(); it != headers.end(); ++it)
    if (it.key().compare(name, Qt::CaseInsensitive) == 0) return it.value().toString();
  return QString();
}

// When a name occurs more than once, the first in body order wins; a missing name gives a null
// string.
QString HostingRequest::Field(const QString& name) const {
  for (const auto& field : fields)
    if (field.first == name) return field.second;
  return QString();
}

QStringList HostingRequest::PartNames() const {
  QStringList names;
  // A part without a name adds an empty string, so the positions still match those in parts.
  for (const QJsonValue& part : parts) names << part.toObject().value(QStringLiteral("name")).toString();
  return names;
}

QJsonObject HostingRequest::Part(const QString& name) const {
  for (const QJsonValue& part : parts)
    if (part.toObject().value(QStringLiteral("name")).toString() == name) return part.toObject();
  return QJsonObject();
}

HostingMock::HostingMock(const TestCertificates& certificates, bool discardBodies) {
  if (!_dir.isValid() || !certificates.IsValid()) return;
  // Written before the server starts, so that the file it is pointed to already exists, holding an
  // empty object.
  WriteReplies();
  QStringList arguments{"--cert",    certificates.CertPath(),
                        "--key",     certificates.KeyPath(),
                        "--replies", _dir.filePath(QStringLiteral("replies.json"))};
  if (discardBodies) arguments << QStringLiteral("--discard");
  _port = StartPythonServer(_process, QStringLiteral("hosting_mock.py"), arguments);
  if (_port <= 0) return;
  // Connected only after StartPythonServer has consumed the port line, so Read does not take that
  // line for a request.
  QObject::connect(&_process, &QProcess::readyReadStandardOutput, [this] { Read(); });
}

HostingMock::~HostingMock() {
  // Done in the destructor's body, while _pending and _requests still exist: waiting for the
  // process to end can emit its output signal and so run Read once more.
  StopPythonServer(_process);
}

QString HostingMock::Address() const {
  return QStringLiteral("https://127.0.0.1:%1").arg(_port);
}

void HostingMock::WriteReplies() {
  QFile file(_dir.filePath(QStringLiteral("replies.json.new")));
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(QJsonDocument(_replies).toJson());
  file.close();
  // Replaced at once, so that a request never reads half a file.
  QFile::remove(_dir.filePath(QStringLiteral("replies.json")));
  QFile::rename(file.fileName(), _dir.filePath(QStringLiteral("replies.json")));
}

void HostingMock::Reply(const QString& path, int status, const QString& body) {
  // One entry is kept per path, so a later Reply replaces an earlier Stall of the same path, and
  // the other way round.
  _replies.insert(path, QJsonObject{{"status", status}, {"body", body}});
  WriteReplies();
}

void HostingMock::Stall(const QString& path) {
  _replies.insert(path, QJsonObject{{"stall", true}});
  WriteReplies();
}

void HostingMock::UseInSettings() const {
  // This opens the application's default settings, so the organization and application names must
  // be set before the call.
  QSettings settings;
  settings.setValue(QStringLiteral("Hosting/SiteAddress"), Address());
  settings.setValue(QStringLiteral("Hosting/ApiAddress"), Address());
}

void HostingMock::Read() {
  for (const QByteArray& line : TakeLines(_process, _pending)) {
    const QJsonObject object = QJsonDocument::fromJson(line).object();
    HostingRequest request;
    request.method = object.value(QStringLiteral("method")).toString();
    request.path = object.value(QStringLiteral("path")).toString();
    request.headers = object.value(QStringLiteral("headers")).toObject();
    // Taken as a double because toInt gives 0 for a number beyond the int range, such as a body of
    // 3000000000 bytes; a double is exact up to 2^53.
    request.length = qint64(object.value(QStringLiteral("length")).toDouble());
    for (const QJsonValue& pair : object.value(QStringLiteral("fields")).toArray())
      request.fields.push_back({pair.toArray().at(0).toString(), pair.toArray().at(1).toString()});
    request.parts = object.value(QStringLiteral("parts")).toArray();
    _requests.push_back(request);
  }
}

// The reference is to the live list, which grows when the event loop runs; copy it to keep a
// snapshot.
const QVector<HostingRequest>& HostingMock::Requests() {
  QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  Read();
  return _requests;
}

bool HostingMock::WaitForRequests(int count, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (Requests().size() < count && clock.elapsed() < ms) {
    // This wait paces the loop, since processEvents returns at once when nothing is pending. The
    // events still have to run, or a client on this thread could not send the request being waited
    // for.
    _process.waitForReadyRead(20);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return _requests.size() >= count;
}

// Each early return leaves _running false, and the destructor stops whichever of the two daemons
// had been started.
PrivateKeyring::PrivateKeyring() {
  if (!_dir.isValid()) return;
  for (const char* program : {"/usr/bin/dbus-daemon", "/usr/bin/gnome-keyring-daemon", "/usr/bin/dbus-send"})
    if (!QFile::exists(QString::fromLatin1(program))) {
      qWarning("%s is missing (Debian packages dbus and gnome-keyring)", program);
      return;
    }
  // A bus of the test's own: its socket in the test's folder and no service activation, so that
  // a call made before the keyring owns its name fails at once instead of starting a second
  // keyring daemon from the system's service files.
  const QString config = _dir.filePath(QStringLiteral("bus.conf"));
  {
    // The enclosing block closes the file, and so flushes it, before the daemon reads it.
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) return;
    // The folder's path is escaped because it becomes XML text; "unix:dir" lets the daemon pick a
    // socket name inside that folder.
    file.write(
        QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                       " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig>\n"
                       "  <type>session</type>\n"
                       "  <listen>unix:dir=%1</listen>\n"
                       "  <auth>EXTERNAL</auth>\n"
                       "  <policy context=\"default\">\n"
                       "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                       "    <allow eavesdrop=\"true\"/>\n"
                       "    <allow own=\"*\"/>\n"
                       "  </policy>\n"
                       "</busconfig>\n")
            .arg(_dir.path().toHtmlEscaped())
            .toUtf8());
  }
  // With --nofork the daemon stays our direct child, so that the destructor can end it;
  // --print-address=1 writes the address to standard output, where it is read below.
  _bus.start(QStringLiteral("/usr/bin/dbus-daemon"),
             {"--config-file=" + config, "--nofork", "--nopidfile", "--print-address=1"});
  if (!_bus.waitForStarted(10000)) return;
  QElapsedTimer clock;
  clock.start();
  while (!_bus.canReadLine() && clock.elapsed() < 10000) _bus.waitForReadyRead(100);
  const QByteArray address = _bus.readLine().trimmed();
  if (address.isEmpty()) return;
  if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
    _hadAddress = true;
    _oldAddress = old;
  }
  // Clients in this process find the bus through this variable. One that connected earlier keeps
  // its old connection, so make this object before the first use of the keyring.
  setenv("DBUS_SESSION_BUS_ADDRESS", address.constData(), 1);
  _busInEnvironment = true;

  const QString home = _dir.filePath(QStringLiteral("home"));
  const QString runtime = _dir.filePath(QStringLiteral("run"));
  QDir().mkpath(home + QStringLiteral("/.local/share"));
  QDir().mkpath(runtime);
  // The XDG base directory specification wants the runtime folder open to its owner only (mode
  // 0700).
  QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // A copy for the child processes: the changed HOME and XDG folders keep the daemon away from the
  // user's own keyrings and do not touch this process.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(address));
  environment.insert(QStringLiteral("HOME"), home);
  environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
  _keyring.setProcessEnvironment(environment);
  _keyring.setProcessChannelMode(QProcess::MergedChannels);
  _keyring.start(QStringLiteral("/usr/bin/gnome-keyring-daemon"),
                 {"--foreground", "--unlock", "--components=secrets"});
  if (!_keyring.waitForStarted(10000)) return;
  _keyring.write("pomelia-test-keyring");
  _keyring.waitForBytesWritten(5000);
  // The daemon reads the password for --unlock up to the end of its input, so it would go on
  // waiting if the channel stayed open.
  _keyring.closeWriteChannel();

  // Ready once the secret service lists its unlocked login keyring.
  while (clock.elapsed() < 20000) {
    // The clock has run since the bus was started, so the 20 seconds cover both daemons.
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral("/usr/bin/dbus-send"),
                {"--session", "--print-reply", "--dest=org.freedesktop.secrets", "/org/freedesktop/secrets",
                 "org.freedesktop.DBus.Properties.Get", "string:org.freedesktop.Secret.Service",
                 "string:Collections"});
    probe.waitForFinished(5000);
    // The call fails until the daemon owns its name on the bus, and may succeed before the login
    // keyring is listed, so both are checked.
    if (probe.exitCode() == 0 && probe.readAllStandardOutput().contains("/collection/login")) {
      _running = true;
      return;
    }
    QThread::msleep(100);
  }
  qWarning("the private keyring did not start: %s", _keyring.readAll().constData());
}

PrivateKeyring::~PrivateKeyring() {
  // The secret-service client talks to the bus through GLib's shared session connection, which by
  // default ends the whole process (SIGTERM) once it sees the bus go away. The bus ends here, the
  // process goes on: the connection is told to stay quiet first.
  if (_busInEnvironment)
    if (GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
      g_dbus_connection_set_exit_on_close(connection, FALSE);
      // g_bus_get_sync returned a reference of our own; other holders of the shared connection
      // keep theirs.
      g_object_unref(connection);
    }
  // The keyring goes first, while the bus it is connected to still runs. A daemon that has not
  // ended 3 seconds after the request is killed.
  for (QProcess* process : {&_keyring, &_bus})
    if (process->state() != QProcess::NotRunning) {
      process->terminate();
      if (!process->waitForFinished(3000)) {
        process->kill();
        process->waitForFinished(3000);
      }
    }
  if (_hadAddress)
    setenv("DBUS_SESSION_BUS_ADDRESS", _oldAddress.constData(), 1);
  else
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace pomtest
