#pragma once

#include <QObject>
#include <QStringList>

class QUrl;

// Records the addresses the desktop is asked to open (http and https) instead of opening them,
// for as long as it lives.
class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  UrlRecorder();
  ~UrlRecorder() override;
  Q_INVOKABLE void Open(const QUrl& url);
  QStringList opened;
};
