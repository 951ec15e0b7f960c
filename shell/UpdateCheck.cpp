/*
 * Compares the version the server reports with the running one and decides whether to tell the
 * user. CheckForUpdates() fetches the number, then applies the skip preference, and only then
 * calls ShowUpdateMessage(), which uses an installed hook or builds its own message box. The
 * general preferences link the two: the box writes the skip flag that the next check reads.
 */
#include "shell/UpdateCheck.h"

#include "app/preferences/GeneralPreferences.h"
#include "app/preferences/Preferences.h"
#include "app/services/AppShellHooks.h"
#include "app/services/HttpRequesterPomelia.h"
#include "app/text/LocalString.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/VersionNumber.h"
#include "ui/dialogs/MessageBoxHooks.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace {

CGeneralPreferences* General() {
  return CPreferences::Get()->GetPrefNode<CGeneralPreferences>();
}

QWidget* MainWindowOrNull() {
  // The window is found by its class name, so its header is not needed here; with null the message
  // box simply has no parent.
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->inherits("PomeliaWindow")) return widget;
  return nullptr;
}

}  // namespace

namespace apptools {

bool IsStrictlyNewerVersion(int year, int package, int minor, int otherYear, int otherPackage,
                            int otherMinor) {
  // The first differing part decides: 2024, 1, 0 is newer than 2023, 9, 5 by year alone. Equal
  // versions give false.
  if (year != otherYear) return year > otherYear;
  if (package != otherPackage) return package > otherPackage;
  return minor > otherMinor;
}

bool IsNewerVersion(int year, int package, int minor) {
  const VersionNumber current = VersionNumber::Current();
  return IsStrictlyNewerVersion(year, package, minor, current.year, current.package, current.minor);
}

bool IsNewerVersionSinceUserCheckedSkipUpdateWindow(int year, int package, int minor) {
  CGeneralPreferences* general = General();
  general->DoUpdateMemberValue(CGeneralPreferences::__ServerYearVersionNumberWhenUserCheckedSkipUpdateWindow);
  general->DoUpdateMemberValue(
      CGeneralPreferences::__ServerPackageVersionNumberWhenUserCheckedSkipUpdateWindow);
  general->DoUpdateMemberValue(
      CGeneralPreferences::__ServerMinorVersionNumberWhenUserCheckedSkipUpdateWindow);
  return IsStrictlyNewerVersion(year, package, minor, general->GetServerYearVersion(),
                                general->GetServerPackageVersion(), general->GetServerMinorVersion());
}

void CheckForUpdates(bool silent) {
  int year = 0;
  int package = 0;
  int minor = 0;
  bool retrieved = false;
  {
    // The inner scope destroys the requester before any message is shown.
    CHttpRequesterPomelia requester;
    retrieved = requester.RetrieveServerVersionNumber(year, package, minor);
  }
  CGeneralPreferences* general = General();
  general->DoUpdateMemberValue(CGeneralPreferences::__SkipUpdateWindow);
  const bool skip = general->GetSkipUpdateWindow();

  if (!retrieved) {
    if (!silent) ShowInterfaceMessageBox(CLocalString(1016), 1, 0, true);
    return;
  }
  if (!IsNewerVersion(year, package, minor)) {
    if (!silent) ShowInterfaceMessageBox(CLocalString(1018), 1, 0, true);
    return;
  }
  // The skip covers only versions up to the stored one: with 2024, 1, 2 stored, a server at 2024,
  // 1, 2 stays quiet, while 2024, 1, 3 goes on to the message.
  if (skip && !IsNewerVersionSinceUserCheckedSkipUpdateWindow(year, package, minor)) return;
  // Cleared before the message is built, because its check box takes its initial state from this
  // flag; the user has to choose again for the newer version.
  SetMemberValue(general, CGeneralPreferences::__SkipUpdateWindow, false);
  ShowUpdateMessage();
}

void ShowUpdateMessage() {
  // An installed hook replaces the message box entirely.
  if (auto show = AppShellHooks().showUpdateMessage) {
    show();
    return;
  }
  auto* box = new QMessageBox(QMessageBox::Information, QApplication::applicationName(), CLocalString(1017),
                              QMessageBox::NoButton, MainWindowOrNull());
  QPushButton* download = box->addButton(CLocalString(8), QMessageBox::AcceptRole);
  box->addButton(CLocalString(5), QMessageBox::RejectRole);
  auto* skip = new QCheckBox(CLocalString(13));
  // Set before toggled is connected, so showing the stored state does not write the preference
  // back.
  skip->setChecked(General()->GetSkipUpdateWindow());
  box->setCheckBox(skip);
  QObject::connect(skip, &QCheckBox::toggled, [](bool checked) {
    // Saved at the moment of the click, whichever button closes the box afterwards.
    SetMemberValue(General(), CGeneralPreferences::__SkipUpdateWindow, checked);
  });
  QObject::connect(box, &QMessageBox::buttonClicked, [download](QAbstractButton* button) {
    if (button == download) QDesktopServices::openUrl(QUrl(CHttpRequesterPomelia::DownloadPageAddress()));
  });
  // The function returns while the box is still open, so the box deletes itself on closing, along
  // with its buttons and check box.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->show();
}

}  // namespace apptools
