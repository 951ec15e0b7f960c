/*
 * Builds web addresses from a base read from the settings on each call, so a changed setting takes
 * effect without a restart, and hands addresses to the desktop to open.
 */
#include "ui/WebPages.h"

#include <QDesktopServices>
#include <QSettings>
#include <QUrl>

const char* const CWebPages::DefaultBaseAddress = "https://www.veltrisko.com";

QString CWebPages::BaseAddress() {
  // A stored value ending in "//" loses both slashes, so a path appended with its own leading
  // slash is joined by exactly one.
  QString base = QSettings()
                     .value(QStringLiteral("Web/BaseAddress"), QString::fromLatin1(DefaultBaseAddress))
                     .toString();
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  return base;
}

QString CWebPages::PrivacyPolicyAddress() {
  return BaseAddress() + QStringLiteral("/privacy-policy");
}

void CWebPages::Open(const QString& address) {
  QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}
