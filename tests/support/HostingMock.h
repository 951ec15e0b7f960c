#pragma once

#include "tests/support/LocalCollector.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QVector>

namespace pomtest {

// Records the pages that the program hands to the desktop (QDesktopServices) while it lives,
// instead of opening them.
class UrlRecorder : public QObject {
  Q_OBJECT

 public:
  UrlRecorder();
  ~UrlRecorder() override;
  QStringList opened;

 public slots:
  void Open(const QUrl& url);
};

// One request the hosting mock received.
struct HostingRequest {
  QString method;
  QString path;
  QJsonObject headers;
  qint64 length = 0;
  // URL-encoded form fields in body order (name, value).
  QVector<std::pair<QString, QString>> fields;
  // Multipart parts in body order: "name", "filename" (null for text parts), "value" (text parts),
  // "size", "sha256".
  QJsonArray parts;
  QString Header(const QString& name) const;
  QString Field(const QString& name) const;
  QStringList PartNames() const;
  QJsonObject Part(const QString& name) const;
};

// The model-hosting stand-in of tests/support/hosting_mock.py, run by /usr/bin/python3 over TLS on
// 127.0.0.1 with certificates of the test's own authority. Replies are set per path; it stops with
// the object.
class HostingMock {
 public:
  explicit HostingMock(const TestCertificates& certificates, bool discardBodies = false);
  ~HostingMock();

  bool IsRunning() const { return _port > 0; }
  QString Address() const;  // https://127.0.0.1:<port>
  // Sets the reply of `path` ("/oauth2/token/", "/v3/me", "/v3/models").
  void Reply(const QString& path, int status, const QString& body);
  // The request to `path` is read and never answered.
  void Stall(const QString& path);
  // The requests received so far (runs the event loop briefly).
  const QVector<HostingRequest>& Requests();
  bool WaitForRequests(int count, int ms = 20000);
  // Points the hosting settings at this mock: "Hosting/SiteAddress" and "Hosting/ApiAddress".
  void UseInSettings() const;

 private:
  void WriteReplies();
  void Read();

  QTemporaryDir _dir;
  QJsonObject _replies;
  QProcess _process;
  int _port = 0;
  QByteArray _pending;
  QVector<HostingRequest> _requests;
};

// A desktop keyring of the test's own: a private D-Bus session bus (socket in the object's folder,
// no service activation) with gnome-keyring-daemon's secret service, its login keyring made and
// unlocked, reached through DBUS_SESSION_BUS_ADDRESS while the object lives. Both daemons end with
// it; the process's secret-service connection outlives the bus quietly. Needs Debian's dbus and
// gnome-keyring.
class PrivateKeyring {
 public:
  PrivateKeyring();
  ~PrivateKeyring();
  bool IsRunning() const { return _running; }

 private:
  QTemporaryDir _dir;
  QProcess _bus;
  QProcess _keyring;
  QByteArray _oldAddress;
  bool _hadAddress = false;
  bool _busInEnvironment = false;
  bool _running = false;
};

}  // namespace pomtest
