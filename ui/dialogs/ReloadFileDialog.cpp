/*
 * Asks whether to load an open scene again, sizing itself once in the constructor from the wrapped
 * message and the button captions. Paint formats the same GetMessage text that was measured there,
 * so the two must stay in step. A button click ends in OnMenuButtonClicked, which closes the box
 * and, for the reload button, then hands the path to the workspace.
 */
#include "ui/dialogs/ReloadFileDialog.h"

#include "app/workspace/WorkspaceManager.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "ui/buttons/RenderButtonText.h"
#include "ui/core/HostServices.h"
#include "ui/dialogs/ExitDialog.h"
#include "ui/host/GLHostAccess.h"

#include <algorithm>

namespace {

constexpr int kTextFont = 3;

}  // namespace

CReloadFileDialog::CReloadFileDialog(CRenderControl* parent, const QString& path)
    : CRenderControl(parent, NameText), _path(path) {
  EnsureCurrent guard(MainGLHost());
  ModifyStyle(StyleTextureCached, 0);
  const QRectangle client = CHostServices::GetClientRect();
  const int line = CHostServices::GetFontHeight(kTextFont);
  QRectangle text(0, 0, -1, -1);
  if (CRenderingFont* font = CHostServices::GetFont(kTextFont))
    font->ComputeFormattedTextBox(GetMessage(), static_cast<unsigned>(std::max(client.Width(), 1)), text);
  // The buttons come before the box is sized, because their own caption sizes decide its width and
  // height. Both then take the width of the reload button plus one line height.
  auto* cancel = new CRenderButtonText(this, CancelText);
  auto* reload = new CRenderButtonText(this, ReloadText);
  const int w = reload->GetLocalRect().Width() + line;
  const int h = cancel->GetLocalRect().Height();
  _buttonWidth = w;
  // The wider of the button row and the message wins; the message gets one line height of room on
  // both sides.
  const int width = std::max(2 * w + CRenderEngine::CloseFileWidthOffset, text.Width() + 2 * line);
  const int height = line + h + CRenderEngine::CloseFileHeightOffset + text.Height();
  ResizeWindow(width, height);
  MoveWindow((client.Width() - width) / 2, (client.Height() - height) / 2);
  cancel->ResizeWindow(w, h);
  reload->ResizeWindow(w, h);
  // The free width is split into three: a width of 400, buttons of 100 and a fixed gap of 20 give
  // 60. Reload then covers 60 to 160 and cancel 240 to 340, with 60 left at the right.
  const int gap = (width - 2 * w - CRenderEngine::MsgBoxOKCancelButtonsGap) / 3;
  const int y = height - CRenderEngine::CloseFileButtonsVerticalBottomOffset - h;
  reload->MoveWindow(gap, y);
  cancel->MoveWindow(2 * gap + w + CRenderEngine::MsgBoxOKCancelButtonsGap, y);
  SetModal();
}

QString CReloadFileDialog::GetMessage() const {
  return QString(CLocalString(MessageText)).arg(_path);
}

void CReloadFileDialog::Paint() {
  const QRectangle draw = GetDrawRect();
  PaintConfirmationFrame(draw);
  CRenderingFont* font = CHostServices::GetFont(kTextFont);
  if (!font || !CRenderEngine::GetOrNot()) return;
  const int line = CHostServices::GetFontHeight(kTextFont);
  const QRectangle text(draw.left, draw.top + line, draw.right, draw.bottom + line);
  font->PaintFormattedText(GetMessage(), text, CInterfaceDrawEngine::colorText,
                           CInterfaceDrawEngine::colorText);
  CRenderEngine::GetOrNot()->SetColor(CRenderEngine::_colorReset);
}

void CReloadFileDialog::PaintPick(unsigned& pickId) {
  RenderTextureContextAsPick(pickId);
}

void CReloadFileDialog::OnMenuButtonClicked(unsigned id) {
  // The path is copied: the load may run the interface, and the box goes right after.
  const QString path = _path;
  DestroyWindow();
  if (id == ReloadText)
    if (CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot()) workspace->LoadFile(path, true);
}
