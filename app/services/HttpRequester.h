#pragma once

#include <QObject>

class QNetworkAccessManager;
class QString;

// Blocking HTTP GET of small texts on the Qt network module. The caller's thread waits in a local
// event loop that keeps delivering timers and network events but holds user input back, so no
// command can start meanwhile; a request that takes longer than the time-out is abandoned.
class CHttpRequester : public QObject {
  Q_OBJECT

 public:
  static constexpr int DefaultTimeout = 10000;  // ms

  CHttpRequester();
  ~CHttpRequester() override;

  // GET of `address` (parsed tolerantly). True when the reply's HTTP status is 200: `text` then
  // receives the body decoded as UTF-8 up to its first zero byte. Any other status, a failed
  // connection or the time-out give false and leave `text` unchanged. Redirections are not
  // followed (their status is not 200).
  bool OpenUrlAndRetrieveBuffer(const QString& address, QString& text);

  // Time-out of one request in ms (positive).
  void SetTimeout(int milliseconds) { _timeout = milliseconds; }
  int GetTimeout() const { return _timeout; }

 private:
  QNetworkAccessManager* _manager;
  int _timeout = DefaultTimeout;
};
