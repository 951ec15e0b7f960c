#include "shell/SingleApplication.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

#include <unistd.h>

#include <memory>

namespace {

constexpr char kAcknowledgement = '\x06';

// The identity of the instance: the application data location and the user. Two processes that
// share these share preferences and the temporary folder, so only one of them may run as the
// instance.
QString InstanceFolder() {
  QDir dir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
  dir.mkpath(QStringLiteral("."));
  return dir.absolutePath();
}

QString ServerName(const QString& folder) {
  QByteArray key = folder.toUtf8();
  key += '|' + QByteArray::number(uint(getuid()));
  return QStringLiteral("pomelia-") +
         QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(20));
}

}  // namespace

struct CSingleApplication::Impl {
  QString serverName;
  std::unique_ptr<QLockFile> lock;
  QLocalServer* server = nullptr;
  bool running = false;  // another process is the instance
};

CSingleApplication::CSingleApplication(int& argc, char** argv) : QApplication(argc, argv), _impl(new Impl) {
  const QString folder = InstanceFolder();
  _impl->serverName = ServerName(folder);
  _impl->lock = std::make_unique<QLockFile>(folder + QStringLiteral("/instance.lock"));
  // The lock is held for the whole run: only a dead holder makes it stale, never its age.
  _impl->lock->setStaleLockTime(0);
  if (!_impl->lock->tryLock(0)) {
    _impl->running = _impl->lock->error() == QLockFile::LockFailedError;
    if (!_impl->running) qWarning() << "Cannot create the instance lock in" << folder;
    return;
  }
  _impl->server = new QLocalServer(this);
  _impl->server->setSocketOptions(QLocalServer::UserAccessOption);
  // A socket file left by a process that died would make listen() fail; we hold the lock, so no
  // live instance owns it.
  QLocalServer::removeServer(_impl->serverName);
  if (!_impl->server->listen(_impl->serverName))
    qWarning() << "Cannot listen for other instances:" << _impl->server->errorString();
  connect(_impl->server, &QLocalServer::newConnection, this, &CSingleApplication::OnNewConnection);
}

CSingleApplication::~CSingleApplication() {
  if (_impl->server) _impl->server->close();
  delete _impl;
}

bool CSingleApplication::isRunning() const {
  return _impl->running;
}

bool CSingleApplication::sendMessage(const QString& message, int timeout) {
  if (!_impl->running) return false;
  const QByteArray text = message.toUtf8();
  if (text.size() > MaxMessageBytes) return false;

  QElapsedTimer clock;
  clock.start();
  auto remaining = [&] { return int(std::max<qint64>(0, timeout - clock.elapsed())); };

  // The instance may hold the lock without listening yet (it is starting): retry until the time is
  // up.
  QLocalSocket socket;
  for (;;) {
    socket.connectToServer(_impl->serverName);
    if (socket.waitForConnected(remaining())) break;
    if (remaining() == 0) return false;
    QThread::msleep(50);
  }
  QByteArray frame;
  QDataStream(&frame, QIODevice::WriteOnly) << quint32(text.size());
  frame += text;
  socket.write(frame);
  while (socket.bytesToWrite() > 0)
    if (!socket.waitForBytesWritten(remaining())) return false;
  while (socket.bytesAvailable() < 1)
    if (!socket.waitForReadyRead(remaining())) return false;
  char answer = 0;
  return socket.getChar(&answer) && answer == kAcknowledgement;
}

void CSingleApplication::OnNewConnection() {
  while (QLocalSocket* socket = _impl->server->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnSocketData(socket); });
  }
}

void CSingleApplication::OnSocketData(QLocalSocket* socket) {
  if (socket->bytesAvailable() < 4) return;
  QByteArray header = socket->peek(4);
  quint32 length = 0;
  QDataStream(header) >> length;
  if (length > quint32(MaxMessageBytes)) {
    socket->abort();
    socket->deleteLater();
    return;
  }
  if (socket->bytesAvailable() < qint64(4 + length)) return;
  socket->read(4);
  const QString message = QString::fromUtf8(socket->read(length));
  socket->putChar(kAcknowledgement);
  socket->flush();
  // Further data on this connection is not part of the protocol.
  disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
  emit messageReceived(message);
}
