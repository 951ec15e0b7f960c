/*
 * Shows the workspace's open documents as tabs and lets the user activate or close them. Nothing
 * about the documents is stored except a snapshot of the last refresh: each query asks the
 * workspace again by tab index, and without a workspace the strip is empty. OnRefresh compares the
 * present state with the snapshot, repaints on a difference and has UpdateButtons rebuild the
 * close buttons when the count changed. Clicks go to the workspace, and the strip catches up at
 * the next refresh.
 */
#include "ui/controls/WorkspaceTabCtrl.h"

#include "app/workspace/WorkspaceManager.h"
#include "objectmodel/FileObject.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "ui/core/HostServices.h"

#include <QFileInfo>

namespace {

constexpr int kTabFont = 1;

CFileObject* Document(unsigned index) {
  CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot();
  return workspace ? workspace->GetDocument(index) : nullptr;
}

}  // namespace

CWorkspaceTabCtrl::CWorkspaceTabCtrl(CRenderControl* parent, unsigned startOffset)
    : CRenderTabCtrl(parent, 829, QStringLiteral("File_Fold_Corner_Fill.png"), startOffset) {}

unsigned CWorkspaceTabCtrl::GetTabCount() {
  CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot();
  return workspace ? static_cast<unsigned>(workspace->GetDocumentCount()) : 0;
}

unsigned CWorkspaceTabCtrl::GetSel() {
  CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot();
  CFileObject* current = workspace ? workspace->GetCurrentDocument() : nullptr;
  if (!current) return NoSelection;
  const int index = workspace->IndexOf(current);
  return index < 0 ? NoSelection : static_cast<unsigned>(index);
}

void CWorkspaceTabCtrl::GetItemString(unsigned index, QString& name, QString& suffix, int& reserved) {
  const int closeWidth = _closeButtons.empty() ? 0 : _closeButtons.front()->GetDrawRect().Width();
  // Counted from the close button's left edge, TabCloseLeftOffset - closeWidth, to TabWidth. It is
  // set before the document test, so it is valid even when name and suffix are left untouched.
  reserved = closeWidth + CRenderEngine::TabWidth - CRenderEngine::TabCloseLeftOffset;
  CFileObject* document = Document(index);
  if (!document) return;
  const QString full = document->GetName().GetName();
  name = document->IsUntitled() ? full : QFileInfo(full).fileName();
  if (document->IsModified()) suffix = QStringLiteral("*");
}

void CWorkspaceTabCtrl::OnTabClicked(unsigned index) {
  CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot();
  CFileObject* document = Document(index);
  if (!workspace || !document) return;
  workspace->ActivateFile(document);
  if (GetHost()) GetHost()->Invalidate();
}

QString CWorkspaceTabCtrl::GetToolTipText(unsigned part) {
  CFileObject* document = Document(part);
  return document ? document->GetName().GetName() : QString();
}

QRectangle CWorkspaceTabCtrl::CloseButtonRect(unsigned startOffset, unsigned k, int width, int height,
                                              int baseline) {
  const int step = CRenderEngine::TabWidth - CRenderEngine::TabWidthOverlap;
  // Tabs overlap, so they advance by less than their width. With start offset 10, step 100 and
  // TabCloseLeftOffset 90, button 2 ends at 10 + 200 + 89 = 299; a width of 16 puts its left edge
  // at 284.
  const int right =
      static_cast<int>(startOffset) + static_cast<int>(k) * step + CRenderEngine::TabCloseLeftOffset - 1;
  const int bottom = baseline - 1;
  return QRectangle(right - width + 1, bottom - height + 1, right, bottom);
}

void CWorkspaceTabCtrl::OnRefresh() {
  const unsigned count = GetTabCount();
  const unsigned sel = GetSel();
  std::vector<bool> modified(count);
  for (unsigned k = 0; k < count; ++k) {
    CFileObject* document = Document(k);
    modified[k] = document && document->IsModified();
  }
  if (count != _shownCount) _buttonsDirty = true;
  // The comparison needs the old snapshot, so it comes before the assignments below.
  if (count != _shownCount || sel != _shownSel || modified != _shownModified) Invalidate();
  _shownCount = count;
  _shownSel = sel;
  _shownModified = std::move(modified);
  UpdateButtons();
}

void CWorkspaceTabCtrl::UpdateButtons() {
  if (!_buttonsDirty) return;
  _buttonsDirty = false;
  const unsigned count = GetTabCount();
  // Buttons are tied to tab positions, not to documents, so they remain right as long as the count
  // is the same.
  if (_closeButtons.size() == count) return;
  for (CWorkspaceTabCloseButton* button : _closeButtons) button->DestroyWindow();
  _closeButtons.assign(count, nullptr);
  CRenderingFont* font = CHostServices::GetFont(kTabFont);
  const int m = font ? font->GetAscender() : 0;
  const QRectangle draw = GetDrawRect();
  // Centres the ascender height in the strip: for top 0, bottom 29, TabHeightOffset 4 and ascender
  // 12, 14 of 26 rows are spare, 7 go above, and the baseline is 19.
  const int baseline = m + (draw.bottom - CRenderEngine::TabHeightOffset - draw.top - m + 1) / 2;
  for (unsigned k = 0; k < count; ++k) {
    auto* button = new CWorkspaceTabCloseButton(this, static_cast<int>(k));
    const QRectangle size = button->GetDrawRect();
    const QRectangle at = CloseButtonRect(GetStartOffset(), k, size.Width(), size.Height(), baseline);
    button->MoveWindow(at.left, at.top);
    _closeButtons[k] = button;
  }
}

CWorkspaceTabCloseButton::CWorkspaceTabCloseButton(CRenderControl* tabs, int index)
    : CRenderButtonStamp(tabs, 139, QStringLiteral("Win_Close.png"), QString()), _index(index) {
  ModifyStyle(StyleNotClipped, 0);
}

bool CWorkspaceTabCloseButton::InvertColor() {
  auto* tabs = dynamic_cast<CRenderTabCtrl*>(GetParent());
  // The sign test comes before the cast, which would turn a negative index into a huge tab number.
  return tabs && _index >= 0 && tabs->GetSel() == static_cast<unsigned>(_index);
}

void CWorkspaceTabCloseButton::OnDrop(bool over) {
  CRenderButtonStamp::OnDrop(over);
  if (!over) return;
  // The call comes last: a refresh during the close could make UpdateButtons destroy this button.
  if (CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot())
    workspace->TryCloseFile(static_cast<unsigned>(_index));
}
