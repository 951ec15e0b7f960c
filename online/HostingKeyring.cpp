#include "online/HostingKeyring.h"

#include <qt5keychain/keychain.h>

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <functional>

namespace hostingkeyring {

namespace {

// The keyring is asked only on a session bus that the desktop session gives: its address in the
// environment or the user's bus socket. Without one the D-Bus library would launch a bus of its
// own, which outlives the program and holds no keyring anyway.
bool HaveSessionBus() {
  if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  return !runtime.isEmpty() && QFileInfo(runtime + QStringLiteral("/bus")).exists();
}

// Runs `job` (auto-deleted when it ends) and waits for its end or the time limit; true when it
// ended without error, after `onSuccess` has seen it. A job that outlives the wait deletes itself
// when it ends; its end then reaches nothing of this frame (the connection dies with the loop).
bool RunJob(QKeychain::Job* job, const std::function<void(QKeychain::Job*)>& onSuccess = {}) {
  if (!HaveSessionBus()) {
    delete job;
    return false;
  }
  job->setAutoDelete(true);
  job->setInsecureFallback(false);
  QEventLoop loop;
  bool ended = false;
  bool ok = false;
  QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* done) {
    ended = true;
    ok = done->error() == QKeychain::NoError;
    if (ok && onSuccess) onSuccess(done);
    loop.quit();
  });
  QTimer::singleShot(TimeoutMs, &loop, &QEventLoop::quit);
  job->start();
  if (!ended) loop.exec(QEventLoop::ExcludeUserInputEvents);
  return ended && ok;
}

}  // namespace

QString ServiceName() {
  return QStringLiteral("Pomelia model hosting");
}

bool ReadPassword(const QString& user, QString& password) {
  if (user.isEmpty()) return false;
  auto* job = new QKeychain::ReadPasswordJob(ServiceName());
  job->setKey(user);
  QString read;
  const bool ok = RunJob(job, [&read](QKeychain::Job* done) {
    read = static_cast<QKeychain::ReadPasswordJob*>(done)->textData();
  });
  if (!ok || read.isEmpty()) return false;
  password = read;
  return true;
}

bool WritePassword(const QString& user, const QString& password) {
  if (user.isEmpty()) return false;
  auto* job = new QKeychain::WritePasswordJob(ServiceName());
  job->setKey(user);
  job->setTextData(password);
  return RunJob(job);
}

bool DeletePassword(const QString& user) {
  if (user.isEmpty()) return true;
  auto* job = new QKeychain::DeletePasswordJob(ServiceName());
  job->setKey(user);
  return RunJob(job);
}

}  // namespace hostingkeyring
