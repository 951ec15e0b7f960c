/*
 * Runs a local HTTPS server as a child process and gathers the hits it reports. TestCertificates
 * makes a short-lived authority and a server certificate signed by it; the server gets the
 * certificate and key by path, while TrustAuthority makes Qt accept them. The helpers for Python
 * servers share one protocol: the first output line is the port, and the later ones are JSON
 * records. Read moves complete records into _hits, called by the process's signal or by Hits.
 */
#include "tests/support/LocalCollector.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QSslConfiguration>

namespace pomtest {

namespace {

// The arguments name files relative to the folder, hence the working directory.
bool RunOpenssl(const QString& folder, const QStringList& arguments) {
  QProcess process;
  process.setWorkingDirectory(folder);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(QStringLiteral("/usr/bin/openssl"), arguments);
  // waitForFinished also returns false when the program could not be started, so a missing openssl
  // ends up here too.
  if (!process.waitForFinished(60000) || process.exitCode() != 0) {
    qWarning("openssl (package openssl) failed: %s", process.readAll().constData());
    return false;
  }
  return true;
}

}  // namespace

int StartPythonServer(QProcess& process, const QString& script, const QStringList& arguments) {
  // Errors go straight to the test's output, which keeps standard output free for the port and the
  // records.
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.start(QStringLiteral("/usr/bin/python3"),
                QStringList{QStringLiteral(POM_SOURCE_DIR "/tests/support/") + script} + arguments);
  if (!process.waitForStarted(20000)) return 0;
  QElapsedTimer clock;
  clock.start();
  while (!process.canReadLine() && clock.elapsed() < 20000) process.waitForReadyRead(100);
  if (!process.canReadLine()) return 0;
  // Only the first line is taken; later ones stay buffered for TakeLines. "43125" gives port
  // 43125, while text that is no number gives 0, which callers treat as failure.
  return process.readLine().trimmed().toInt();
}

void StopPythonServer(QProcess& process) {
  if (process.state() == QProcess::NotRunning) return;
  process.kill();
  // Waiting lets QProcess notice the end; destroying it while the process runs would print a
  // warning.
  process.waitForFinished(5000);
}

QVector<QByteArray> TakeLines(QProcess& process, QByteArray& pending) {
  pending += process.readAllStandardOutput();
  QVector<QByteArray> lines;
  int end;
  // Output arrives in arbitrary pieces. From "one\ntw" this takes "one" and leaves "tw" in
  // pending, where the next call completes it.
  while ((end = pending.indexOf('\n')) >= 0) {
    lines.push_back(pending.left(end));
    pending.remove(0, end + 1);
  }
  return lines;
}

TestCertificates::TestCertificates() {
  if (!_dir.isValid()) return;
  const QString folder = _dir.path();
  QFile extensions(_dir.filePath(QStringLiteral("server.ext")));
  if (!extensions.open(QIODevice::WriteOnly)) return;
  // Clients connect by address, and the host name check then needs an IP entry among the
  // alternative names.
  extensions.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n");
  extensions.close();
  // The order matters: the last step signs the second step's request with the first step's key.
  // The first failure skips the rest and leaves _valid false.
  _valid =
      RunOpenssl(folder, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out",
                          "ca.pem", "-days", "2", "-subj", "/CN=Pomelia Test CA"}) &&
      RunOpenssl(folder, {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out",
                          "server.csr", "-subj", "/CN=127.0.0.1"}) &&
      RunOpenssl(folder, {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                          "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext"});
}

void TestCertificates::TrustInThisProcess() const {
  TrustAuthority(CaPath());
}

void TrustAuthority(const QString& caPath) {
  QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
  // Added to the present authorities instead of replacing them, so other certificates still
  // verify. Connections that already have their configuration are unaffected.
  QList<QSslCertificate> authorities = configuration.caCertificates();
  authorities += QSslCertificate::fromPath(caPath);
  configuration.setCaCertificates(authorities);
  QSslConfiguration::setDefaultConfiguration(configuration);
}

QString CollectedHit::Field(const QString& name) const {
  for (const auto& field : fields)
    if (field.first == name) return field.second;
  return QString();
}

QStringList CollectedHit::Names() const {
  QStringList names;
  for (const auto& field : fields) names << field.first;
  return names;
}

LocalCollector::LocalCollector(const TestCertificates& certificates, Mode mode) {
  // Indexed by the numeric value of Mode, so the order must follow the enumerators.
  const char* modes[] = {"ok", "error", "stall"};
  // The collector's complaints (a body it cannot parse) show in the test's output.
  _port = StartPythonServer(
      _process, QStringLiteral("collector.py"),
      {"--cert", certificates.CertPath(), "--key", certificates.KeyPath(), "--mode", modes[int(mode)]});
  if (_port <= 0) return;
  // Records that came before this connection are not lost, because Hits calls Read itself.
  QObject::connect(&_process, &QProcess::readyReadStandardOutput, [this] { Read(); });
}

LocalCollector::~LocalCollector() {
  StopPythonServer(_process);
}

QString LocalCollector::Address() const {
  return QStringLiteral("https://127.0.0.1:%1/collect").arg(_port);
}

void LocalCollector::Read() {
  for (const QByteArray& line : TakeLines(_process, _pending)) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    // A line that is no record would otherwise count as a hit without fields.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
      ADD_FAILURE() << "the collector wrote a line that is no hit: " << line.toStdString();
      continue;
    }
    const QJsonObject object = document.object();
    CollectedHit hit;
    hit.path = object.value(QStringLiteral("path")).toString();
    hit.type = object.value(QStringLiteral("type")).toString();
    for (const QJsonValue& pair : object.value(QStringLiteral("fields")).toArray())
      hit.fields.push_back({pair.toArray().at(0).toString(), pair.toArray().at(1).toString()});
    _hits.push_back(hit);
  }
}

const QVector<CollectedHit>& LocalCollector::Hits() {
  QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  Read();
  return _hits;
}

// Events keep running during the wait so that a sender on this thread can make progress. More hits
// than asked for also count as success; false means the time ran out.
bool LocalCollector::WaitForHits(int count, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (Hits().size() < count && clock.elapsed() < ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return _hits.size() >= count;
}

}  // namespace pomtest
