/*
 * Shows a message without waiting for the answer: an installed hook takes the request, otherwise a
 * Qt message box is built.
 */
#include "app/shell/internal/ShellMessages.h"

#include "app/shell/AppShellHooks.h"
#include "app/text/LocalString.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

QWidget* MainWindowOrNull() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->inherits("PomeliaWindow")) return widget;
  // With no main window yet, the box simply has no parent.
  return nullptr;
}

}  // namespace

void ShowShellMessageBox(const QString& text, unsigned flags, uint32_t okCaption, bool modal) {
  if (auto show = AppShellHooks().showMessageBox) {
    show(text, flags, okCaption, modal);
    return;
  }
  auto* box = new QMessageBox(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok,
                              MainWindowOrNull());
  // Only the lowest bit is tested, so 0 and 2 give a Cancel button.
  if (!(flags & 1)) box->addButton(QMessageBox::Cancel);
  if (okCaption != 0) box->button(QMessageBox::Ok)->setText(CLocalString(okCaption));
  // Nobody waits for the box or keeps its pointer, so it must delete itself when closed.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
  box->show();
}
