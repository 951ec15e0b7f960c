#pragma once
// The time limits of one request to the hosting service: it must connect within a first limit, and
// once connected must move at least one byte a second over any window of a second limit.

#include <QElapsedTimer>
#include <QString>

#include <utility>
#include <vector>

class CTransferWatch {
 public:
  // The clock starts here. Limits in milliseconds.
  CTransferWatch(int connectLimitMs, int stallLimitMs);

  // How often Check() should be called, in milliseconds.
  int TickMs() const;
  // The connection is up (the TLS handshake is done or bytes moved); later calls do nothing.
  void Connected();
  // `total` bytes have moved both ways since the start (never less than at the previous call).
  void Moved(qint64 total);
  // Empty while the request may go on; otherwise why it must be stopped, naming `host`.
  QString Check(const QString& host);

 private:
  QElapsedTimer _clock;
  int _connectLimitMs;
  int _stallLimitMs;
  bool _connected = false;
  qint64 _connectedAt = 0;
  qint64 _moved = 0;
  // (time, bytes moved so far), one sample per check since the connection.
  std::vector<std::pair<qint64, qint64>> _samples;
};
