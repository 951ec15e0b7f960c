/*
 * Turns each accepted connection into one request and at most one reply. Bytes gather per socket
 * in `_pending` until the blank line that ends the headers, so a request split over several reads
 * still counts once. Status, body and silence are looked up when the request completes, not when
 * the client connects.
 */
#include "tests/support/LocalHttpServer.h"

#include <QTcpSocket>

namespace pomtest {

LocalHttpServer::LocalHttpServer() {
  _server.listen(QHostAddress::LocalHost, 0);
  QObject::connect(&_server, &QTcpServer::newConnection, [this] {
    while (QTcpSocket* socket = _server.nextPendingConnection()) {
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Serve(socket); });
      QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
        _pending.erase(socket);
        socket->deleteLater();
      });
    }
  });
}

void LocalHttpServer::Answer(int status, const QByteArray& body) {
  _status = status;
  _body = body;
  _silent = false;
}

void LocalHttpServer::NeverAnswer() {
  _silent = true;
}

QString LocalHttpServer::Url() const {
  return QStringLiteral("http://127.0.0.1:%1/version.txt").arg(_server.serverPort());
}

void LocalHttpServer::Serve(QTcpSocket* socket) {
  QByteArray& request = _pending[socket];
  request += socket->readAll();
  if (!request.contains("\r\n\r\n")) return;
  ++_requests;
  // Ends the life of `request`, which refers into the map, so nothing below may read it.
  _pending.erase(socket);
  // The socket stays open, so the requester sees a stall rather than a closed connection.
  if (_silent) return;
  QByteArray reply = "HTTP/1.1 " + QByteArray::number(_status) + " Status\r\n";
  if (_status == 301) reply += "Location: http://127.0.0.1:1/moved.txt\r\n";
  reply += "Content-Type: text/plain\r\nContent-Length: " + QByteArray::number(_body.size()) +
           "\r\nConnection: close\r\n\r\n" + _body;
  socket->write(reply);
  socket->disconnectFromHost();
}

}  // namespace pomtest
