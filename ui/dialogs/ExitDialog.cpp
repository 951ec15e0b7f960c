/*
 * Lays out the quit confirmation and turns its buttons into save and close calls on the workspace.
 * Nothing reports back to the dialog directly: the list compares its rows with the workspace's
 * modified documents at a refresh and rebuilds them when they differ or a button was used. A
 * document that stays modified, for instance after a save that did not go through, therefore keeps
 * its row. The rebuild that finds no modified document closes the main window and ends the dialog,
 * while Cancel ends it without touching the documents.
 */
#include "ui/dialogs/ExitDialog.h"

#include "app/services/AppShellHooks.h"
#include "app/workspace/WorkspaceManager.h"
#include "objectmodel/FileObject.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "ui/buttons/RenderButtonBehavior.h"
#include "ui/buttons/RenderButtonText.h"
#include "ui/controls/RenderText.h"
#include "ui/core/ControlHost.h"
#include "ui/core/HostServices.h"
#include "ui/host/GLHostAccess.h"

#include <QApplication>
#include <QFileInfo>
#include <QOpenGLFunctions_3_3_Core>

namespace {

constexpr int kTitleFont = 0;

// The row buttons act when released over them, on the document whose index they hold.
class CButtonSaveBehavior : public CRenderButtonBehavior {
 public:
  CButtonSaveBehavior(CRenderControl* button, unsigned index)
      : CRenderButtonBehavior(button), _index(index) {}
  void OnDrop(bool over) override {
    if (over) CWorkspaceManager::Get()->SaveFile(_index);
  }

 private:
  // A workspace index, not a row number, and fixed for the button's life. Closing a document can
  // shift the indices after it, which is why Rebuild makes new buttons instead of keeping these.
  unsigned _index;
};

class CButtonDiscardBehavior : public CRenderButtonBehavior {
 public:
  CButtonDiscardBehavior(CRenderControl* button, unsigned index)
      : CRenderButtonBehavior(button), _index(index) {}
  void OnDrop(bool over) override {
    if (over) CWorkspaceManager::Get()->CloseFile(_index);
  }

 private:
  unsigned _index;
};

class CButtonSaveAsBehavior : public CRenderButtonBehavior {
 public:
  CButtonSaveAsBehavior(CRenderControl* button, unsigned index)
      : CRenderButtonBehavior(button), _index(index) {}
  void OnDrop(bool over) override {
    if (over) CWorkspaceManager::Get()->SaveFileAs(_index);
  }

 private:
  unsigned _index;
};

int WidthOf(const CRenderControl* control) {
  return control->GetLocalRect().Width();
}

int HeightOf(const CRenderControl* control) {
  return control->GetLocalRect().Height();
}

// The application's main window: the application object's, else a top-level main window.
QWidget* MainWindow() {
  const CAppShellHooks& hooks = AppShellHooks();
  // Both the hook and the window it returns may be null; either way the search by class name below
  // takes over.
  if (QWidget* window = hooks.mainWindow ? hooks.mainWindow() : nullptr) return window;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->inherits("PomeliaWindow")) return widget;
  }
  return nullptr;
}

// Closes the main window again: with nothing modified left, the application quits.
void CloseMainWindow() {
  if (QWidget* window = MainWindow()) window->close();
}

}  // namespace

void PaintConfirmationFrame(const QRectangle& draw) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  CInterfaceDrawEngine* look = CInterfaceDrawEngine::Get();
  // Blending is set up before the gradient and the corner stamps are drawn, and the borders come
  // last so that they lie over the gradient.
  engine->EnableBlend(true);
  engine->SetBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 0, 0);
  look->DrawBackGradient(draw, false, CInterfaceDrawEngine::colorBackTop,
                         CInterfaceDrawEngine::colorBackBottom);
  look->DrawBorders(draw, look->stampCornerFill, look->stampCorner, CInterfaceDrawEngine::colorBlack);
}

CExitDialog::CExitDialog(CRenderControl* parent) : CRenderControl(parent, NameText) {
  if (QWidget* window = MainWindow()) {
    // Restored before the client rectangle is read and the dialog turns modal, so the question
    // does not wait inside a minimised window.
    if (window->isMinimized()) window->showNormal();
  }
  // Lives until the constructor ends, so the main host's context covers the creation and measuring
  // of the controls below.
  EnsureCurrent current(MainGLHost());
  ModifyStyle(StyleTextureCached, 0);
  const QRectangle C = CHostServices::GetClientRect();
  auto* message =
      new CRenderText(this, NameText, QString(CLocalString(MessageText)), CHostServices::GetFont(kTitleFont),
                      CInterfaceDrawEngine::colorText, CRenderEngine::RenderTextOffset);
  message->ModifyStyle(CRenderText::StyleCentred | CRenderText::StyleTransparent, 0);
  auto* cancel = new CRenderButtonText(this, CancelText);
  auto* discardAll = new CRenderButtonText(this, DiscardAllText);
  auto* saveAll = new CRenderButtonText(this, SaveAllText);
  // "Discard All" sets the width that the other two dialog buttons and the row buttons are given;
  // the height of "Cancel" becomes the row height of the list.
  const int bw = WidthOf(discardAll);
  const int bh = HeightOf(cancel);
  _buttonWidth = bw;
  _list = new CExitFileListControl(this, bh);
  const int f0 = CHostServices::GetFontHeight(kTitleFont);
  const int W = CRenderEngine::ExitDialogWidthOffset + 6 * bw;
  // One line of title font, four list rows and one row of buttons, plus fixed margins. With a font
  // height of 16 and buttons 20 high that is 116 plus the offset, of which the list takes 80 plus
  // its own offset.
  const int H = f0 + 5 * bh + CRenderEngine::ExitDialogHeightOffset;
  message->MoveWindow(CRenderEngine::ExitDialogMsgTextLeftOffset, CRenderEngine::ExitDialogMsgTextTopOffset);
  message->ResizeWindow(W - CRenderEngine::ExitDialogTextWidthOffset, HeightOf(message));
  ResizeWindow(W, H);
  // The edges are inclusive, hence the + 1: a client rectangle from 0 to 999 and a width of 600
  // give x = 200.
  MoveWindow((C.right - W - C.left + 1) / 2, (C.bottom - H - C.top + 1) / 2);
  cancel->ResizeWindow(bw, HeightOf(cancel));
  saveAll->ResizeWindow(bw, HeightOf(saveAll));
  const int y = H - bh - CRenderEngine::ExitDialogButtonsBottomOffset;
  // Placed from the right edge leftwards. With W = 640, bw = 100, a right offset of 10 and a gap
  // of 5, the buttons start at 530, 425 and 320. The positions are kept because the row buttons
  // line up with them.
  _cancelX = W - bw - CRenderEngine::ExitDialogButtonsRightOffset;
  _discardAllX = _cancelX - bw - CRenderEngine::ExitDialogButtonsGap;
  _saveAllX = _discardAllX - bw - CRenderEngine::ExitDialogButtonsGap;
  cancel->MoveWindow(_cancelX, y);
  discardAll->MoveWindow(_discardAllX, y);
  saveAll->MoveWindow(_saveAllX, y);
  _list->ResizeWindow(W - CRenderEngine::ExitDialogTextWidthOffset,
                      4 * bh + CRenderEngine::ExitDialogListCtrlHeightOffset);
  _list->MoveWindow(CRenderEngine::ExitDialogListCtrlLeftOffset,
                    f0 + CRenderEngine::ExitDialogListCtrlTopOffset);
  SetModal();
}

void CExitDialog::Paint() {
  PaintConfirmationFrame(GetDrawRect());
}

void CExitDialog::PaintPick(unsigned& pickId) {
  RenderTextureContextAsPick(pickId);
}

// Cancel alone ends the dialog here. The other two leave it open, and the list's next rebuild
// decides whether it is finished.
void CExitDialog::OnMenuButtonClicked(unsigned id) {
  switch (id) {
    case CancelText:
      CWorkspaceManager::Get()->CancelExit();
      DestroyWindow();
      break;
    case SaveAllText:
      _list->SaveAll();
      break;
    case DiscardAllText:
      _list->DiscardAll();
      break;
    default:
      break;
  }
}

// ---- the rows ----

CExitFileListControl::CExitFileListControl(CExitDialog* dialog, int rowHeight)
    : CRenderListCtrl(dialog, NameText), _dialog(dialog) {
  // Rows are as high as the buttons, so a button placed at row number times row height fills its
  // row.
  SetItemHeight(rowHeight);
  ModifyStyle(StyleNoFocusFrame, 0);
}

void CExitFileListControl::GetString(unsigned index, QString& text) const {
  text.clear();
  CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot();
  // A row is translated to a workspace index first: with _items {1, 3}, row 1 shows document 3. A
  // row out of range, or one whose document is gone before the next rebuild, yields an empty text.
  CFileObject* document =
      workspace && index < _items.size() ? workspace->GetDocument(_items[index]) : nullptr;
  if (!document) return;
  const QString name = document->GetName().GetName();
  text = document->IsUntitled() ? name : QFileInfo(name).fileName();
}

// Rebuilding waits for the next refresh because it destroys the row buttons, and one of them may
// be the button whose click is being handled.
void CExitFileListControl::SetNeedsRefresh() {
  _needsRefresh = true;
  Invalidate();
}

void CExitFileListControl::OnMenuButtonClicked(unsigned) {
  SetNeedsRefresh();
}

// Rebuild disables "Save All" while an untitled document is listed, so through the button this
// runs on documents that already have a file.
void CExitFileListControl::SaveAll() {
  CWorkspaceManager* workspace = CWorkspaceManager::Get();
  for (auto it = _items.rbegin(); it != _items.rend(); ++it) workspace->SaveFile(*it);
  SetNeedsRefresh();
}

void CExitFileListControl::DiscardAll() {
  CWorkspaceManager* workspace = CWorkspaceManager::Get();
  // Increasing indices closed from the last: the ones still to close stay valid.
  for (auto it = _items.rbegin(); it != _items.rend(); ++it) workspace->CloseFile(*it);
  SetNeedsRefresh();
}

void CExitFileListControl::OnRefresh() {
  // A dialog that is already due to go, after Cancel for example, must not rebuild: finding no
  // modified documents would close the main window after the user chose to stay.
  if (GetHost() && GetHost()->IsPendingDestruction(_dialog)) return;
  CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot();
  const std::vector<unsigned> modified =
      workspace ? workspace->GetModifiedDocuments() : std::vector<unsigned>();
  // The workspace's documents changed under the dialog (saved or closed elsewhere).
  if (modified != _items) _needsRefresh = true;
  // Done before the base class refreshes, so that it works with the new row count.
  if (_needsRefresh) Rebuild();
  CRenderListCtrl::OnRefresh();
}

void CExitFileListControl::Rebuild() {
  _needsRefresh = false;
  RequestScrollUpdate();
  CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot();
  _items = workspace ? workspace->GetModifiedDocuments() : std::vector<unsigned>();
  // Also taken when there is no workspace, so the code below can use `workspace` unchecked and
  // rely on at least one row.
  if (_items.empty()) {
    CloseMainWindow();
    _dialog->DestroyWindow();
    return;
  }
  for (auto* buttons : {&_save, &_discard, &_saveAs}) {
    for (CRenderButtonText* button : *buttons) button->DestroyWindow();
    buttons->clear();
  }
  const int bw = _dialog->GetButtonWidth();
  const int h = GetItemHeight();
  bool anyUntitled = false;
  for (unsigned i = 0; i < _items.size(); ++i) {
    const unsigned index = _items[i];
    CFileObject* document = workspace->GetDocument(index);
    // A missing document counts as titled, so its row does not block "Save All".
    const bool untitled = document && document->IsUntitled();
    anyUntitled = anyUntitled || untitled;
    const int y = static_cast<int>(i) * h;
    auto* save = new CRenderButtonText(this, SaveText);
    save->ResizeWindow(bw, h);
    // The three columns follow the dialog's own buttons: Save under "Save All", Discard under
    // "Discard All" and Save As under "Cancel". The offset is subtracted because these buttons are
    // children of the list, not of the dialog.
    save->MoveWindow(_dialog->GetSaveAllX() - CRenderEngine::ExitDialogButtonsWidthOffset, y);
    save->SetBehavior(new CButtonSaveBehavior(save, index));
    // An untitled document has no file to write to; Save As and Discard stay available for it.
    save->EnableWindow(!untitled);
    auto* discard = new CRenderButtonText(this, DiscardText);
    discard->ResizeWindow(bw, h);
    discard->MoveWindow(_dialog->GetDiscardAllX() - CRenderEngine::ExitDialogButtonsWidthOffset, y);
    discard->SetBehavior(new CButtonDiscardBehavior(discard, index));
    auto* saveAs = new CRenderButtonText(this, SaveAsText);
    saveAs->ResizeWindow(bw, h);
    saveAs->MoveWindow(_dialog->GetCancelX() - CRenderEngine::ExitDialogButtonsWidthOffset, y);
    saveAs->SetBehavior(new CButtonSaveAsBehavior(saveAs, index));
    _save.push_back(save);
    _discard.push_back(discard);
    _saveAs.push_back(saveAs);
  }
  // Save is the leftmost column, so its left edge bounds the space left for the document names.
  SetFadeLimit(_save.front()->GetLocalRect().left);
  // One untitled document among several is enough to disable "Save All". This is worked out again
  // at each rebuild, so the button comes back once that document has been saved under a name or
  // discarded.
  if (CRenderControl* saveAll = _dialog->GetChild(CExitDialog::SaveAllText))
    saveAll->EnableWindow(!anyUntitled);
}
