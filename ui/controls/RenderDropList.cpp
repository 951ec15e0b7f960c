/*
 * Shows a combo's items as a scrolling popup under the root control and hands the chosen one back.
 * The combo stays the source of the items, their drawing and the row height, so nothing is painted
 * once the link to it is cut. PaintPick gives the visible rows pick ids offset by the scroll
 * position, and mouse handlers receive the result as `part`. Choose ends the cycle: it cuts the
 * link, passes the selection on and destroys the window.
 */
#include "ui/controls/RenderDropList.h"

#include "render/DrawingContext.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "ui/controls/RenderCombo.h"

#include <algorithm>
#include <memory>

using E = CInterfaceDrawEngine;

namespace {

constexpr unsigned kNoPart = 0xFFFFFFFFu;
// Text identifier 204 is an empty text.
constexpr unsigned kDropListName = 204;
constexpr unsigned long kDropListStyle =
    CRenderControl::StyleScrollBarsOutside | CRenderControl::StyleNotClipped | CRenderControl::StyleVScroll;

}  // namespace

// The parent is the combo's root, not the combo, so the combo must already be in a host's tree;
// its OnLButtonDown checks this before creating a list.
CRenderDropList::CRenderDropList(CRenderCombo* combo, bool imageMode)
    : CRenderControl(combo->GetRoot(), kDropListName), _combo(combo), _imageMode(imageMode) {
  ModifyStyle(kDropListStyle, StyleVisible);
  if (CControlHost* host = GetHost()) host->AddPopup(CControlHost::PopupDropLists, this);
}

CRenderDropList::~CRenderDropList() {
  // After Detach the pointer is null, so the combo is not notified twice.
  if (_combo) _combo->DropListClosed(this);
}

void CRenderDropList::OnDestroy() {
  Detach();
  CRenderControl::OnDestroy();
}

void CRenderDropList::Detach() {
  if (CControlHost* host = GetHost()) host->RemovePopup(CControlHost::PopupDropLists, this);
  if (_combo) _combo->DropListClosed(this);
  _combo = nullptr;
}

int CRenderDropList::RowHeight() const {
  if (!_combo) return 0;
  const QRectangle local = _combo->GetLocalRect();
  return local.bottom - local.top + 1;
}

void CRenderDropList::Show() {
  if (!_combo) return;
  const QRectangle combo = _combo->GetWindowRect();
  const int w = combo.right - combo.left + 1;
  const int h = combo.bottom - combo.top + 1;
  const int count = _combo->GetCount();
  if (_combo->GetStyle() & CRenderCombo::StyleOpensOver)
    MoveWindow(combo.left, combo.top);
  else
    MoveWindow(combo.left, combo.bottom + 1);
  // A text list leaves out the width of the drop button: a combo of 120 by 20 gets a list 100
  // wide. The height stops at MaxRows rows, and the remaining items are reached by scrolling.
  ResizeWindow(_imageMode ? w : w - h, std::min(count, MaxRows) * h);
  CRenderControl::Show(true);
  // The current selection is highlighted until the mouse reaches another item.
  _hotItem = _combo->GetSel();
  SetFocus();
  BringToFront();
  SetScrollInfo(0, _combo->GetSel(), MaxRows, count, WheelRows);
}

int CRenderDropList::VisibleRows() {
  if (!_combo) return 0;
  const int first = GetScrollPos(0);
  // Near the end fewer items than MaxRows may remain; the outer maximum covers a scroll position
  // beyond a shrunken item count.
  return std::max(0, std::min(_combo->GetCount() - first, MaxRows));
}

int CRenderDropList::ItemOfRow(int row) {
  if (!_combo || row < 0 || row >= VisibleRows()) return -1;
  // With a scroll position of 3, row 2 of a text list is item 5.
  if (!_imageMode) return GetScrollPos(0) + row;
  if (row > 0) return row;
  // The first image row repeats the current image; a selection of -1 or 0 shows item 1 there.
  return std::max(_combo->GetSel(), 1);
}

void CRenderDropList::Paint() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine || !_combo) return;
  const QRectangle draw = GetDrawRect();
  const bool light = (_combo->GetStyle() & CRenderCombo::StyleLight) != 0;
  if (light) {
    engine->DrawRect(draw, E::colorText);
  } else if (CInterfaceDrawEngine* draws = CInterfaceDrawEngine::GetOrNot()) {
    draws->DrawBackGradient(draw, false, E::colorDropListTop, E::colorDropListBottom);
  }
  std::unique_ptr<CLineDrawer> lines(engine->GetLineDrawer());
  if (lines) {
    lines->SetAntialiasing(false);
    lines->SetWidth(1.f);
    lines->Begin();
    lines->DrawLine(draw.left + 1, draw.bottom, draw.right, draw.bottom, E::colorBackTop);
    lines->DrawLine(draw.right, draw.bottom, draw.right, draw.top, E::colorBackTop);
    lines->DrawLine(draw.left + 1, draw.bottom + 1, draw.left + 1, draw.top, E::colorBlack);
    lines->DrawLine(draw.left + 1, draw.top, draw.right + 1, draw.top, E::colorBlack);
    lines->End();
  }
  const int h = RowHeight();
  const int first = GetScrollPos(0);
  const int rows = VisibleRows();
  for (int r = 0; r < rows; ++r) {
    const QRectangle row(draw.left, draw.top + r * h, draw.right, draw.top + (r + 1) * h - 1);
    // The comparison uses the scrolled index, not the row, so the highlight follows its index when
    // the view scrolls.
    const bool hot = first + r == _hotItem;
    if (hot) engine->DrawRect(row, E::colorHighlight);
    // Passing the list's own local rectangle as the clip lets a text combo tell a list row from
    // its own box when it computes the fade column.
    _combo->PaintItem(row, GetLocalRect(), ItemOfRow(r), hot || light ? E::colorBlack : E::colorText);
  }
  engine->SetColor(CRenderEngine::_colorReset);
}

void CRenderDropList::PaintPick(unsigned& pickId) {
  if (!_combo) return;
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  const QRectangle draw = GetDrawRect();
  const int h = RowHeight();
  const int first = GetScrollPos(0);
  const int rows = VisibleRows();
  for (int r = 0; r < rows && engine; ++r)
    engine->DrawRect(QRectangle(draw.left, draw.top + r * h, draw.right, draw.top + (r + 1) * h - 1),
                     GetPickColor_(pickId + unsigned(first + r)));
  // Advances by the full item count, not the visible rows, since ids include the scroll position:
  // scrolled to 5, the top row uses pickId + 5. A smaller step would let the next control's ids
  // overlap these.
  pickId += unsigned(std::max(0, _combo->GetCount()));
}

void CRenderDropList::OnMouseMove(unsigned flags, QPoint point, unsigned part) {
  CRenderControl::OnMouseMove(flags, point, part);
  // Outside the rows the last highlighted item is kept.
  if (part != kNoPart) _hotItem = int(part);
  Invalidate();
}

void CRenderDropList::Choose(unsigned part) {
  // Kept in a local because Detach clears _combo while the selection still has to be passed on.
  CRenderCombo* combo = _combo;
  // Closing first: the write the choice runs must find the list gone from its combo.
  Detach();
  CRenderControl::Show(false);
  if (combo) {
    combo->Invalidate();
    // kNoPart needs its own test, because as an int it is -1 and would pass the count check. In
    // image mode part 0 is just the repeated current image, so choosing it closes the list without
    // a change.
    const bool item = part != kNoPart && int(part) < combo->GetCount() && !(_imageMode && part == 0);
    if (item) combo->SetSel(int(part));
  }
  DestroyWindow();
}

void CRenderDropList::OnLButtonDown(unsigned, QPoint, unsigned part) {
  Choose(part);
}

void CRenderDropList::OnLButtonUp(unsigned, QPoint, unsigned part) {
  // A drag from the combo released over an item chooses it; over the first row the list stays.
  if (part != 0) Choose(part);
}

bool CRenderDropList::OnMouseWheel(unsigned, short delta, QPoint) {
  // Counts whole notches of 120: a delta of -240 gives -2 and moves the position forward by two
  // steps.
  const int notches = delta / 120;
  SetScrollPos(0, GetScrollPos(0) - notches * GetScrollInfo(0).GetStep());
  Invalidate();
  return true;
}

QString CRenderDropList::GetToolTipText(unsigned part) {
  QString text;
  if (_combo && part != kNoPart) _combo->GetDropListToolTipText(part, text);
  return text;
}

bool CRenderDropList::BelongsToModal(CRenderControl* modal) {
  // The walk starts at the combo because the list itself hangs under the root, so its own parents
  // would not lead to a modal control containing the combo.
  for (CRenderControl* c = _combo; c; c = c->GetParent()) {
    if (c == modal) return true;
  }
  return false;
}
