/*
 * Adds a check box in a strip below the ordinary message box layout, and registers a function that
 * opens the result in the shell hooks during static initialisation, so the caller needs only the
 * hook.
 */
#include "ui/dialogs/RenderMsgBoxUpdateAccess.h"

#include "app/preferences/GeneralPreferences.h"
#include "app/preferences/Preferences.h"
#include "app/services/AppShellHooks.h"
#include "app/services/HttpRequesterPomelia.h"
#include "ui/core/HostServices.h"
#include "ui/core/WebPages.h"
#include "ui/edits/RenderCheckBoxData.h"

CRenderMsgBoxUpdateAccess::CRenderMsgBoxUpdateAccess(CRenderControl* parent)
    // The OK button reads "Download".
    : CRenderMsgBox(parent, QString(CLocalString(1017)), 0, CLocalString(8), false) {
  const QRectangle client = GetClientRect();
  // The base has already placed the buttons, and they are not moved again; the 20 extra pixels
  // make room for the check box. The client rectangle is read again below because this changes it.
  ResizeWindow(client.Width(), client.Height() + 20);
  _skip =
      new CRenderCheckBoxData(this, CLocalString(13), CPreferences::Get()->GetPrefNode<CGeneralPreferences>(),
                              CGeneralPreferences::__SkipUpdateWindow);
  const QPoint at = SkipBoxPosition(GetClientRect(), _skip->GetLocalRect());
  _skip->MoveWindow(at.x(), at.y());
}

QPoint CRenderMsgBoxUpdateAccess::SkipBoxPosition(const QRectangle& client, const QRectangle& checkBox) {
  // A client from 0 to 399 and a check box from 0 to 99 give x = 290, so the box ends at 389 with
  // 10 px free.
  return QPoint((client.right - client.left) - (checkBox.right - checkBox.left) - 10,
                (client.bottom - client.top) - 24);
}

void CRenderMsgBoxUpdateAccess::OnMenuButtonOkClicked() {
  CWebPages::Open(CHttpRequesterPomelia::DownloadPageAddress());
}

namespace {

// The update check shows this message on the main interface's root control.
void ShowUpdateMessage() {
  if (CRenderControl* root = CHostServices::GetMainRoot()) new CRenderMsgBoxUpdateAccess(root);
}

const bool s_installed = [] {
  AppShellHooks().showUpdateMessage = &ShowUpdateMessage;
  return true;
}();

}  // namespace
