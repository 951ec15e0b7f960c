/*
 * Sends one POST over its own TLS socket and parses the reply by hand. Post() builds the request
 * text, then runs a local event loop in which socket signals drive everything: `fill` tops up the
 * write queue from the file, `take` tries ParseReply() on the bytes received so far, and `stop`
 * gives up. These closures share the locals of Post(), and `finished` makes the first outcome the
 * final one. A timer polls CTransferWatch for the time limits. ParseReply() keeps no state between
 * calls and starts again from the first byte as more data arrives.
 */
#include "online/internal/StreamedFormPost.h"

#include "online/internal/TransferWatch.h"

#include <QEventLoop>
#include <QFile>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace streamedpost {

namespace {

// The file is read and written in pieces of this size, and no more than kQueued bytes wait in the
// socket's buffers: large writes, bounded memory.
constexpr qint64 kPiece = 1 << 20;
constexpr qint64 kQueued = 4 << 20;
// A reply larger than this is no reply of the service.
constexpr int kMaxReply = 16 << 20;

// The value of header `name` (lower case) among `lines`, or a null array.
QByteArray HeaderValue(const QList<QByteArray>& lines, const QByteArray& name) {
  for (int i = 1; i < lines.size(); ++i) {
    const int colon = lines[i].indexOf(':');
    if (colon > 0 && lines[i].left(colon).trimmed().toLower() == name)
      return lines[i].mid(colon + 1).trimmed();
  }
  return QByteArray();
}

// Decodes a chunked body starting at `at`: 1 complete, 0 incomplete, -1 malformed.
int Dechunk(const QByteArray& bytes, int at, QByteArray& body) {
  // Restarts from the first chunk on every call, so an earlier partial result must go. For
  // "5\r\nhello\r\n0\r\n\r\n" from 0, the size line ends at 1, the data is read at 3, the next
  // size line at 10 gives 0, and the empty line at 13 completes the body.
  body.clear();
  for (;;) {
    const int end = bytes.indexOf("\r\n", at);
    if (end < 0) return 0;
    QByteArray sizeText = bytes.mid(at, end - at);
    const int extension = sizeText.indexOf(';');
    // A chunk size may carry an extension after a semicolon: "1a;x=y" is cut to "1a", which is 26
    // in hexadecimal.
    if (extension >= 0) sizeText.truncate(extension);
    bool ok = false;
    const qint64 size = sizeText.trimmed().toLongLong(&ok, 16);
    // The limit is checked here, before the size is narrowed to int below.
    if (!ok || size < 0 || size > kMaxReply) return -1;
    at = end + 2;
    if (size == 0) {
      // Trailer lines up to an empty line.
      for (;;) {
        const int lineEnd = bytes.indexOf("\r\n", at);
        if (lineEnd < 0) return 0;
        if (lineEnd == at) return 1;
        at = lineEnd + 2;
      }
    }
    // The 2 is the line break that closes the chunk; without it the chunk counts as incomplete.
    if (bytes.size() - at < size + 2) return 0;
    if (bytes.mid(int(at + size), 2) != "\r\n") return -1;
    body += bytes.mid(at, int(size));
    at += int(size) + 2;
    // Bounds the sum too, since many small chunks can each pass the size check above.
    if (body.size() > kMaxReply) return -1;
  }
}

}  // namespace

int ParseReply(const QByteArray& bytes, bool closed, int& status, QByteArray& body) {
  int at = 0;
  for (;;) {
    const int end = bytes.indexOf("\r\n\r\n", at);
    // An unfinished header block may grow to 65536 bytes while the connection is open. Once
    // closed, nothing can complete it.
    if (end < 0) return bytes.size() - at > 65536 ? -1 : (closed ? -1 : 0);
    const QList<QByteArray> lines = bytes.mid(at, end - at).split('\n');
    // Splitting at the line feed leaves a carriage return on the line, which trimmed() removes.
    // value() yields an empty array for a missing element, so a short status line fails the test
    // below instead of reading out of range.
    const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
    bool ok = false;
    const int code = statusLine.value(1).toInt(&ok);
    if (!statusLine.value(0).startsWith("HTTP/1.") || !ok || code < 100 || code > 999) return -1;
    at = end + 4;
    if (code < 200) continue;  // an interim reply
    status = code;
    if (HeaderValue(lines, "transfer-encoding").toLower().contains("chunked")) {
      const int state = Dechunk(bytes, at, body);
      // A chunked body still incomplete at the close was cut off, so it is reported as malformed.
      // With `closed` set, this function therefore never returns 0.
      return state == 0 && closed ? -1 : state;
    }
    const QByteArray length = HeaderValue(lines, "content-length");
    if (!length.isNull()) {
      const qint64 size = length.toLongLong(&ok);
      if (!ok || size < 0 || size > kMaxReply) return -1;
      if (bytes.size() - at < size) return closed ? -1 : 0;
      body = bytes.mid(at, int(size));
      return 1;
    }
    // These two statuses have no body by definition, so there is no need to wait for the close.
    if (code == 204 || code == 304) {
      body.clear();
      return 1;
    }
    if (!closed) return 0;
    body = bytes.mid(at);
    return 1;
  }
}

CResult Post(const QUrl& url, const QSslConfiguration& tls,
             const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& head, QFile& file,
             const QByteArray& tail, int connectLimitMs, int stallLimitMs) {
  CResult result;
  // Counts from the current position, so the caller may already have read part of the file.
  const qint64 fileBytes = std::max<qint64>(0, file.size() - file.pos());
  const int port = url.port(443);
  QByteArray request =
      "POST " + url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
  if (url.path().isEmpty()) request += '/';
  request += " HTTP/1.1\r\nHost: " + url.host(QUrl::FullyEncoded).toLatin1();
  // The Host header names the port only when it differs from the HTTPS default.
  if (port != 443) request += ':' + QByteArray::number(port);
  request += "\r\n";
  for (const auto& header : headers) request += header.first + ": " + header.second + "\r\n";
  // The length is promised before the file is read: 300 bytes of head, 5000 of file and 50 of tail
  // announce 5350. Exactly that many body bytes must follow.
  request += "Content-Length: " + QByteArray::number(head.size() + fileBytes + tail.size()) +
             "\r\nConnection: close\r\n\r\n" + head;

  QSslSocket socket;
  socket.setSslConfiguration(tls);
  socket.setPeerVerifyMode(QSslSocket::VerifyPeer);
  QEventLoop loop;
  CTransferWatch watch(connectLimitMs, stallLimitMs);
  qint64 fileLeft = fileBytes, sent = 0;
  bool started = false, tailQueued = false, finished = false;
  QByteArray received, piece;

  auto stop = [&](const QString& why) {
    if (finished) return;
    // Set before abort(), so that a signal raised by the abort finds the request already ended and
    // changes nothing.
    finished = true;
    if (!why.isEmpty()) result.stopped = why;
    socket.abort();
    loop.quit();
  };
  auto fill = [&] {
    // Counts both plain bytes not yet encrypted and encrypted bytes not yet sent. A 2.5 MB file
    // passes as pieces of 1, 1 and 0.5 MB, then the tail; a larger one waits here until
    // encryptedBytesWritten calls again.
    while (started && !finished && socket.bytesToWrite() + socket.encryptedBytesToWrite() < kQueued) {
      if (fileLeft > 0) {
        piece.resize(int(std::min(kPiece, fileLeft)));
        const qint64 got = file.read(piece.data(), piece.size());
        if (got <= 0) {
          // The announced length can no longer be met, so the request is broken off instead of
          // completed with fewer bytes.
          result.fileUnread = true;
          stop(QString());
          return;
        }
        socket.write(piece.constData(), got);
        fileLeft -= got;
      } else if (!tailQueued) {
        socket.write(tail);
        tailQueued = true;
      } else {
        return;
      }
    }
  };
  // A complete reply ends the request even while the file is still going out. A malformed one ends
  // it too, with `transported` left false.
  auto take = [&](bool closed) {
    if (finished) return;
    int status = 0;
    QByteArray body;
    const int state = ParseReply(received, closed, status, body);
    if (state == 0 && !closed) return;
    if (state == 1) {
      result.transported = true;
      result.status = status;
      result.reply = body;
    }
    finished = true;
    socket.abort();
    loop.quit();
  };

  QObject::connect(&socket, &QSslSocket::encrypted, &loop, [&] {
    watch.Connected();
    // Opens the gate for `fill`; the header text must enter the socket before the first file
    // piece.
    started = true;
    socket.write(request);
    fill();
  });
  QObject::connect(&socket, &QSslSocket::encryptedBytesWritten, &loop, [&](qint64 bytes) {
    // The handshake's own bytes do not count: the connection is up once it is encrypted.
    if (!started) return;
    // Encrypted bytes out and decrypted bytes in are added together. The sum is no exact size, but
    // it only grows, which is what the watch needs.
    sent += bytes;
    watch.Moved(sent + received.size());
    fill();
  });
  QObject::connect(&socket, &QSslSocket::readyRead, &loop, [&] {
    received += socket.readAll();
    watch.Moved(sent + received.size());
    // Room for the largest body plus a full header block. Beyond it the bytes are judged as they
    // stand, as if the peer had closed.
    if (received.size() > kMaxReply + 65536) return take(true);
    take(false);
  });
  QObject::connect(&socket, &QSslSocket::disconnected, &loop, [&] {
    received += socket.readAll();
    take(true);
  });
  QObject::connect(&socket, &QAbstractSocket::errorOccurred, &loop, [&](QAbstractSocket::SocketError error) {
    // With "Connection: close" the peer ending the connection is the normal finish, so what has
    // arrived is parsed. Before the handshake it is a failure like the others.
    if (error == QAbstractSocket::RemoteHostClosedError && started) {
      received += socket.readAll();
      return take(true);
    }
    if (!finished) stop(QString());
  });
  // A certificate that does not verify ends the connection before anything is written.
  QObject::connect(&socket, qOverload<const QList<QSslError>&>(&QSslSocket::sslErrors), &loop,
                   [&](const QList<QSslError>&) { stop(QString()); });
  QTimer tick;
  tick.setInterval(watch.TickMs());
  QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
    const QString why = watch.Check(url.host());
    if (!why.isEmpty()) stop(why);
  });

  socket.connectToHostEncrypted(url.host(), quint16(port));
  tick.start();
  // A failure reported during the connect call has already called quit(), which has no effect on a
  // loop not yet running; entering it then would wait for nothing.
  if (!finished) loop.exec(QEventLoop::ExcludeUserInputEvents);
  tick.stop();
  // This is QObject::disconnect(): it cuts the signal connections, not the network one, so the
  // abort below no longer reaches the closures.
  socket.disconnect();
  socket.abort();
  std::fill(request.begin(), request.end(), '\0');
  return result;
}

}  // namespace streamedpost
