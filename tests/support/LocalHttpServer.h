#pragma once

#include <QByteArray>
#include <QString>
#include <QTcpServer>

#include <map>

class QTcpSocket;

namespace pomtest {

// A one-page HTTP server on 127.0.0.1 at a free port, served by the thread that made it (a
// requester's local event loop on that thread runs it). It answers every GET with the status and
// body last given, or never answers. Status 301 redirects to a port where nothing listens.
class LocalHttpServer {
 public:
  LocalHttpServer();

  void Answer(int status, const QByteArray& body);
  void NeverAnswer();

  // The address of the page, "http://127.0.0.1:<port>/version.txt".
  QString Url() const;
  // The complete requests received so far.
  int Requests() const { return _requests; }

 private:
  void Serve(QTcpSocket* socket);

  QTcpServer _server;
  std::map<QTcpSocket*, QByteArray> _pending;
  int _status = 200;
  QByteArray _body;
  bool _silent = false;
  int _requests = 0;
};

}  // namespace pomtest
