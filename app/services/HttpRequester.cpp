/*
 * Makes Qt's asynchronous GET look synchronous: it starts the request, runs a local event loop
 * until the reply finishes or a timer aborts it, then reads status and body. One network manager
 * serves all requests of the object.
 */
#include "app/services/HttpRequester.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#ifndef QT_NO_SSL
#include <QSslConfiguration>
#endif

CHttpRequester::CHttpRequester() : _manager(new QNetworkAccessManager(nullptr)) {}

CHttpRequester::~CHttpRequester() {
  delete _manager;
}

bool CHttpRequester::OpenUrlAndRetrieveBuffer(const QString& address, QString& text) {
  QNetworkRequest request(QUrl(address, QUrl::TolerantMode));
#ifndef QT_NO_SSL
  request.setSslConfiguration(QSslConfiguration::defaultConfiguration());
#endif
  QEventLoop loop;
  connect(_manager, &QNetworkAccessManager::finished, &loop, &QEventLoop::quit);
  QNetworkReply* reply = _manager->get(request);
  // Aborting finishes the reply, which ends the loop.
  QTimer timeout;
  timeout.setSingleShot(true);
  connect(&timeout, &QTimer::timeout, reply, &QNetworkReply::abort);
  timeout.start(_timeout);
  // A reply that has already finished may send no further signal to end the loop, so the wait is
  // skipped.
  if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  timeout.stop();

  // The status line can arrive before the time-out cuts off the body, so status 200 alone does not
  // prove a complete reply.
  const bool ok = reply->error() != QNetworkReply::OperationCanceledError &&
                  reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
  if (ok) {
    QByteArray body = reply->readAll();
    const int zero = body.indexOf('\0');
    if (zero >= 0) body.truncate(zero);
    text = QString::fromUtf8(body);
  }
  reply->deleteLater();
  return ok;
}
