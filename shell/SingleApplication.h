#pragma once

#include <QApplication>

class QLocalSocket;

// The Qt application with single-instance support: the first process of a user's application data
// folder becomes the running instance and listens for messages; any later process can learn that
// an instance runs and hand it a text (a file to open).
//
// The running instance holds a lock file in the application data folder (a lock left by a process
// that died is taken over) and a local socket that only the same user can connect to. A message is
// one frame (length, UTF-8 text) acknowledged by the receiver, so a sender knows whether it
// arrived. Organisation and application names must be set before construction.
class CSingleApplication : public QApplication {
  Q_OBJECT

 public:
  // Texts longer than this many bytes are refused by both ends.
  static constexpr int MaxMessageBytes = 64 * 1024;

  CSingleApplication(int& argc, char** argv);
  ~CSingleApplication() override;

  // True when another process runs as the instance (this one then receives no messages).
  bool isRunning() const;
  // Sends `message` to the running instance and waits at most `timeout` ms for its
  // acknowledgement. True only when the instance received the whole message; false from the
  // running instance itself, for a text that is too long, and on any failure or time-out.
  bool sendMessage(const QString& message, int timeout);

 signals:
  // A message handed over by another process (running instance only).
  void messageReceived(const QString& message);

 private:
  void OnNewConnection();
  void OnSocketData(QLocalSocket* socket);

  struct Impl;
  Impl* _impl;
};
