/*
 * Routes http and https requests to Open, which Qt finds by name through the meta-object, so
 * renaming it means changing both registration strings.
 */
#include "ui/tests/UrlRecorder.h"

#include <QDesktopServices>
#include <QUrl>

UrlRecorder::UrlRecorder() {
  QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "Open");
  QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "Open");
}

UrlRecorder::~UrlRecorder() {
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

void UrlRecorder::Open(const QUrl& url) {
  opened << url.toString();
}
