/*
 * Asks what to do with a modified document before it is closed, and carries out the answer. The
 * constructor makes the document current, measures the message and the buttons, derives the window
 * size from them and finally turns modal. The buttons report to OnMenuButtonClicked: Save and
 * Discard both end in CloseDocument, which closes the file and goes back to the document that was
 * current before, while Cancel only removes the dialog.
 */
#include "ui/dialogs/CloseFileDialog.h"

#include "app/workspace/WorkspaceManager.h"
#include "objectmodel/FileObject.h"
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

CCloseFileDialog::CCloseFileDialog(CRenderControl* parent, unsigned fileIndex)
    : CRenderControl(parent, NameText), _fileIndex(fileIndex) {
  CWorkspaceManager* workspace = CWorkspaceManager::Get();
  CFileObject* document = workspace->GetDocument(fileIndex);
  CFileObject* current = workspace->GetCurrentDocument();
  if (document && document != current) {
    // Remembered only when the current document really changes, so a null value tells
    // CloseDocument that there is nothing to go back to. It has to be read before ActivateFile.
    _previousCurrent = current;
    workspace->ActivateFile(document);
  }
  EnsureCurrent guard(MainGLHost());
  ModifyStyle(StyleTextureCached, 0);
  const QRectangle C = CHostServices::GetClientRect();
  const int c = CHostServices::GetFontHeight(kTextFont);
  QRectangle T(0, 0, -1, -1);
  if (CRenderingFont* font = CHostServices::GetFont(kTextFont))
    font->ComputeFormattedTextBox(QString(CLocalString(MessageText)),
                                  static_cast<unsigned>(std::max(C.Width(), 1)), T);
  auto* cancel = new CRenderButtonText(this, CancelText);
  auto* discard = new CRenderButtonText(this, DiscardText);
  auto* save = new CRenderButtonText(this, SaveText);
  // The three buttons share one width, taken from the Discard button plus one font height as
  // padding. The window is then made wide enough for the three buttons or for the message,
  // whichever needs more.
  const int bw = discard->GetLocalRect().Width() + c;
  const int bh = cancel->GetLocalRect().Height();
  _buttonWidth = bw;
  const int W = std::max(3 * bw + CRenderEngine::CloseFileWidthOffset, T.Width() + 2 * c);
  const int H = c + bh + T.Height() + CRenderEngine::CloseFileHeightOffset;
  ResizeWindow(W, H);
  MoveWindow((C.right - W - C.left + 1) / 2, (C.bottom - H - C.top + 1) / 2);
  const int g = CRenderEngine::MsgBoxOKCancelButtonsGap;
  // Centres three buttons and two gaps: with W 400, bw 100 and g 10, x0 is 40 and the buttons
  // start at 40, 150 and 260, leaving 40 at the right.
  const int x0 = (W - 3 * bw - 2 * g) / 2;
  const int y = H - bh - CRenderEngine::CloseFileButtonsVerticalBottomOffset;
  for (CRenderButtonText* button : {save, discard, cancel})
    button->ResizeWindow(bw, button->GetLocalRect().Height());
  save->MoveWindow(x0, y);
  discard->MoveWindow(x0 + bw + g, y);
  cancel->MoveWindow(x0 + 2 * (bw + g), y);
  SetModal();
}

void CCloseFileDialog::Paint() {
  const QRectangle draw = GetDrawRect();
  PaintConfirmationFrame(draw);
  CRenderingFont* font = CHostServices::GetFont(kTextFont);
  if (!font || !CRenderEngine::GetOrNot()) return;
  const int c = CHostServices::GetFontHeight(kTextFont);
  // The whole rectangle is shifted down by one font height, so the text starts a line below the
  // frame.
  const QRectangle text(draw.left, draw.top + c, draw.right, draw.bottom + c);
  font->PaintFormattedText(QString(CLocalString(MessageText)), text, CInterfaceDrawEngine::colorText,
                           CInterfaceDrawEngine::colorText);
  CRenderEngine::GetOrNot()->SetColor(CRenderEngine::_colorReset);
}

void CCloseFileDialog::PaintPick(unsigned& pickId) {
  RenderTextureContextAsPick(pickId);
}

void CCloseFileDialog::CloseDocument() {
  CWorkspaceManager* workspace = CWorkspaceManager::Get();
  workspace->CloseFile(_fileIndex);
  // The pointer is looked up in the workspace before it is activated, since the remembered
  // document may no longer be in the list.
  if (_previousCurrent && workspace->IndexOf(_previousCurrent) >= 0)
    workspace->ActivateFile(_previousCurrent);
  DestroyWindow();
}

void CCloseFileDialog::OnMenuButtonClicked(unsigned id) {
  CWorkspaceManager* workspace = CWorkspaceManager::Get();
  switch (id) {
    case SaveText: {
      CFileObject* document = workspace->GetDocument(_fileIndex);
      // The document has already gone, so there is nothing to save or close and only the dialog is
      // removed.
      if (!document) {
        DestroyWindow();
        return;
      }
      // An untitled document has no path yet and therefore goes through SaveFileAs.
      const bool saved =
          document->IsUntitled() ? workspace->SaveFileAs(_fileIndex) : workspace->SaveFile(_fileIndex);
      if (!saved) return;
      CloseDocument();
      break;
    }
    case DiscardText:
      CloseDocument();
      break;
    default:
      // Any other id counts as Cancel. The document stays open and stays the current one, because
      // only CloseDocument switches back.
      DestroyWindow();
      break;
  }
}
