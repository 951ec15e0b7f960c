/*
 * Builds page addresses from a configurable base and hands them to the desktop's URL handler; when
 * that refuses one, a message box shows the address to the user.
 */
#include "ui/core/WebPages.h"

#include "ui/dialogs/MessageBoxHooks.h"
#include "ui/dialogs/RenderMsgBox.h"

#include <QDesktopServices>
#include <QSettings>
#include <QUrl>

const char* const CWebPages::DefaultBaseAddress = "https://www.veltrisko.com";

QString CWebPages::BaseAddress() {
  // The setting is read at each call, so a change applies to the next address built. Callers
  // append paths that start with "/", hence the stripping of trailing slashes.
  QString base = QSettings()
                     .value(QStringLiteral("Web/BaseAddress"), QString::fromLatin1(DefaultBaseAddress))
                     .toString();
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  return base;
}

QString CWebPages::PrivacyPolicyAddress() {
  return BaseAddress() + QStringLiteral("/privacy-policy");
}

QString CWebPages::OpenFailedText(const QString& address) {
  return QStringLiteral("No web browser could open this page: %1").arg(address);
}

bool CWebPages::Open(const QString& address) {
  if (QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode))) return true;
  ShowInterfaceMessageBox(OpenFailedText(address), CRenderMsgBox::FlagNoCancel, 0, true);
  return false;
}
