/*
 * Computes the centre place of a dialog and converts it to the relative units of the saved
 * positions. CentreAndStore moves the window first and then stores the same offsets through the
 * two conversion functions.
 */
#include "ui/dialogs/DialogCentring.h"

#include "app/preferences/DialogPosition.h"
#include "objectmodel/AccessorBase.h"
#include "render/RenderEngine.h"
#include "ui/dialogs/GenericDialog.h"
#include "ui/core/HostServices.h"

namespace dialogcentring {

int CentredOffset(int host, int size) {
  // The halves are rounded separately: host 100 and size 51 give 50 - 25 = 25.
  return host / 2 < size / 2 ? 0 : host / 2 - size / 2;
}

float CentredPosX(int hostWidth, int width) {
  const int m = CRenderEngine::DockLeftRightScreenMargin;
  const int c = CRenderEngine::ControlWindowWidth;
  // With margin 10 and tool window width 240, a 200 wide dialog in a 1220 wide host starts at 510
  // and gets (510 - 10) / 250 = 2.
  return static_cast<float>(CentredOffset(hostWidth, width) - m) / static_cast<float>(m + c);
}

float CentredPosY(int hostHeight, int height) {
  if (hostHeight <= 0) return 0.f;
  return static_cast<float>(CentredOffset(hostHeight, height)) / static_cast<float>(hostHeight);
}

void CentreAndStore(CRenderDialog* dialog, bool bothContexts) {
  const QRectangle client = CHostServices::GetClientRect();
  const QRectangle local = dialog->GetLocalRect();
  const int W = client.Width(), H = client.Height();
  const int w = local.Width(), h = local.Height();
  dialog->MoveWindow(client.left + CentredOffset(W, w), client.top + CentredOffset(H, h));
  CDialogPosition* position = dialog->GetSavedPosition();
  // The dialog has been moved by now; only the storing is skipped.
  if (!position) return;
  SetMemberValue(position, CDialogPosition::__PosX, CentredPosX(W, w));
  SetMemberValue(position, CDialogPosition::__PosY, CentredPosY(H, h));
  if (bothContexts)
    if (auto* generic = dynamic_cast<CGenericDialog*>(dialog)) generic->UnifyWindowPositionsInBothContexts();
}

}  // namespace dialogcentring
