// Message boxes of the application core open on the root control of the main interface once the
// GL host has made it; before that (and in programs without the interface) the core's own Qt
// boxes serve.
#include "ui/dialogs/MessageBoxHooks.h"

#include "app/actions/UserActionHooks.h"
#include "app/preferences/GeneralPreferences.h"
#include "app/text/LocalString.h"
#include "app/workspace/WorkspaceHooks.h"
#include "ui/core/HostServices.h"
#include "ui/dialogs/RenderMsgBox.h"
#include "ui/dialogs/UserDataConsentMsgBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

constexpr unsigned kConsentMessage = 802;

QWidget* MainWindowOrNull() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->inherits("PomeliaWindow")) return widget;
  return nullptr;
}

void QtBox(const QString& text, unsigned flags, uint32_t okCaption, bool modal) {
  auto* box = new QMessageBox(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok,
                              MainWindowOrNull());
  if (!(flags & CRenderMsgBox::FlagNoCancel)) box->addButton(QMessageBox::Cancel);
  if (okCaption != 0) box->button(QMessageBox::Ok)->setText(CLocalString(okCaption));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
  box->show();
}

void ShowMessage(const QString& text) {
  CRenderControl* root = CHostServices::GetMainRoot();
  if (!root) {
    QMessageBox::warning(MainWindowOrNull(), QCoreApplication::applicationName(), text);
    return;
  }
  (new CRenderMsgBox(root, text, CRenderMsgBox::FlagNoCancel, 0, true))->SetKeptOnTop(true);
}

// A replayed log line that writes files runs only when the user answers Yes; No is the default.
bool ConfirmFileWritingReplay(const QString& line) {
  QMessageBox box(QMessageBox::Question, QApplication::applicationName(),
                  QStringLiteral("The replayed action log writes a file:\n%1\nRun this line?").arg(line),
                  QMessageBox::Yes | QMessageBox::No, MainWindowOrNull());
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

const bool s_installed = [] {
  WorkspaceHooks().showMessage = &ShowMessage;
  UserActionHooks().confirmFileWritingReplay = &ConfirmFileWritingReplay;
  return true;
}();

}  // namespace

void ShowInterfaceMessageBox(const QString& text, unsigned flags, uint32_t okCaption, bool modal) {
  CRenderControl* root = CHostServices::GetMainRoot();
  if (!root) {
    QtBox(text, flags, okCaption, modal);
    return;
  }
  (new CRenderMsgBox(root, text, flags, okCaption, modal))->SetKeptOnTop(true);
}

void ShowDataConsentMessage() {
  // The notice needs the interface; without it, it waits for the next start.
  if (CRenderControl* root = CHostServices::GetMainRoot())
    new CUserDataConsentMsgBox(root, CLocalString(kConsentMessage), CRenderMsgBox::FlagNoCancel, 0);
}
