#pragma once
// One HTTPS POST whose body is a block of bytes, a file read from disk while it is sent, and a second
// block, over a connection of its own. The network access manager hands an upload to its socket in
// 16 KB pieces through its own thread and event loop; this writes the file in large pieces, so a
// large model goes out at the speed of the connection.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class QFile;
class QSslConfiguration;
class QUrl;

namespace streamedpost {

struct CResult {
  // True when a complete HTTP reply came back, whatever its status.
  bool transported = false;
  int status = 0;
  // The reply's body (chunked transfer decoded).
  QByteArray reply;
  // Why the request was stopped (a time limit); empty otherwise.
  QString stopped;
  // The file ended early or could not be read: the request was stopped.
  bool fileUnread = false;
};

// Posts `head`, the rest of `file` (open for reading) and `tail` to the HTTPS address `url`, with
// `headers` (Content-Length, Host and "Connection: close" are added). The peer is verified with
// `tls`; nothing is written before the handshake succeeds. Waits for the reply, ignoring user input,
// within the limits of CTransferWatch. A file that ends early or cannot be read stops the request.
CResult Post(const QUrl& url, const QSslConfiguration& tls,
             const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& head, QFile& file,
             const QByteArray& tail, int connectLimitMs, int stallLimitMs);

// Reads an HTTP/1.1 reply from the bytes received so far. Interim (1xx) replies are skipped. Returns
// 1 when the reply is complete (status and body set), 0 when more bytes are needed, -1 when the bytes
// are no HTTP reply. `closed` says the peer closed the connection: a reply without a length ends there.
int ParseReply(const QByteArray& bytes, bool closed, int& status, QByteArray& body);

}  // namespace streamedpost
