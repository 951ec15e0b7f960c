#pragma once

#include <QJsonArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QVector>

#include <utility>

namespace pomtest {

// Makes the process trust the authority certificate at `caPath` for every later TLS connection
// (besides the system's authorities).
void TrustAuthority(const QString& caPath);

// Starts the test server tests/support/`script` under /usr/bin/python3 with `arguments` in
// `process`, its complaints forwarded to the test's output, and waits up to 20 s for the port it
// prints on its first line. Answers that port, or 0 when the server did not start.
int StartPythonServer(QProcess& process, const QString& script, const QStringList& arguments);
// Kills a server started so, if it still runs.
void StopPythonServer(QProcess& process);
// The whole lines the server wrote since the last call, without their ends; an unfinished line
// waits in `pending`.
QVector<QByteArray> TakeLines(QProcess& process, QByteArray& pending);

// A test certificate authority made with openssl in a folder of its own: its certificate, and a
// server certificate and key that it signed for 127.0.0.1 and localhost.
class TestCertificates {
 public:
  TestCertificates();
  bool IsValid() const { return _valid; }
  QString CaPath() const { return _dir.filePath(QStringLiteral("ca.pem")); }
  QString CertPath() const { return _dir.filePath(QStringLiteral("server.pem")); }
  QString KeyPath() const { return _dir.filePath(QStringLiteral("server.key")); }
  // Makes the process trust this authority for every later TLS connection (besides the system's).
  void TrustInThisProcess() const;

 private:
  QTemporaryDir _dir;
  bool _valid = false;
};

// One hit the collector received: its path, Content-Type and the fields in body order.
struct CollectedHit {
  QString path;
  QString type;
  QVector<std::pair<QString, QString>> fields;
  QString Field(const QString& name) const;
  QStringList Names() const;
};

// The analytics collector of tests/support/collector.py run by /usr/bin/python3 over TLS with the
// given certificates, on 127.0.0.1. It stops with the object (and by itself after five minutes).
class LocalCollector {
 public:
  enum class Mode { Ok, Error, Stall };
  LocalCollector(const TestCertificates& certificates, Mode mode = Mode::Ok);
  ~LocalCollector();

  bool IsRunning() const { return _port > 0; }
  QString Address() const;  // https://127.0.0.1:<port>/collect
  // The hits received so far (runs the event loop of the calling thread briefly).
  const QVector<CollectedHit>& Hits();
  // Runs the event loop until `count` hits came or `ms` passed; answers whether they came.
  bool WaitForHits(int count, int ms = 20000);

 private:
  void Read();

  QProcess _process;
  int _port = 0;
  QByteArray _pending;
  QVector<CollectedHit> _hits;
};

}  // namespace pomtest
