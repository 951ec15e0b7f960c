/*
 * Measures progress as a running byte total against one clock. Connected() opens the first stall
 * window, Moved() raises the total, and Check() records a sample and compares it with one from
 * about a window earlier. Until the connection is up only the connect limit counts.
 */
#include "online/internal/TransferWatch.h"

#include <algorithm>

CTransferWatch::CTransferWatch(int connectLimitMs, int stallLimitMs)
    : _connectLimitMs(connectLimitMs), _stallLimitMs(stallLimitMs) {
  _clock.start();
}

int CTransferWatch::TickMs() const {
  // A twentieth of the shorter limit: 20000 and 60000 give 1000 ms, and tiny limits still give 10.
  return std::max(10, std::min(_connectLimitMs, _stallLimitMs) / 20);
}

void CTransferWatch::Connected() {
  if (_connected) return;
  _connected = true;
  _connectedAt = _clock.elapsed();
  _samples.emplace_back(_connectedAt, _moved);
}

void CTransferWatch::Moved(qint64 total) {
  if (total > 0) Connected();
  _moved = std::max(_moved, total);
}

QString CTransferWatch::Check(const QString& host) {
  const qint64 now = _clock.elapsed();
  if (!_connected) {
    if (now < _connectLimitMs) return QString();
    return QStringLiteral("Sketchfab / No connection to %1 within %2 seconds.")
        .arg(host)
        .arg(_connectLimitMs / 1000.0);
  }
  _samples.emplace_back(now, _moved);
  const qint64 window = _stallLimitMs;
  if (now - _connectedAt < window) return QString();
  // The bytes moved over the last window, against one byte a second.
  auto first = std::lower_bound(_samples.begin(), _samples.end(), now - window,
                                [](const std::pair<qint64, qint64>& s, qint64 t) { return s.first < t; });
  // Steps back to the last sample before the window, so the span compared covers the whole window.
  if (first != _samples.begin()) --first;
  // For a window of 30000 ms, 29 bytes give 29000 and stop the transfer, while 30 bytes pass.
  if ((_moved - first->second) * 1000 < window)
    return QStringLiteral("Sketchfab / The transfer stalled for %1 seconds and was stopped.")
        .arg(window / 1000.0);
  _samples.erase(_samples.begin(), first);
  return QString();
}
