/*
 * Shows a tree of items as a flat list of rows, _entries, and handles painting, picking,
 * selection, drag and drop and rename on it. Changes of content, open state or focus mark
 * _contentDirty; OnRefresh then reconciles the rows with the model, adjusts the scroll bars and
 * creates a pending rename edit. PaintPick numbers rows and expander boxes, and the mouse handlers
 * turn those numbers back into rows through RowOfPart, so the two must agree. A press and its drag
 * share state that OnLoseCapture clears. Rows hold plain item pointers, so DropItemRows or
 * ClearEntries must run before items die.
 */
#include "ui/lists/RenderTreeCtrl.h"

#include "app/actions/UserActionManager.h"
#include "objectmodel/DataObject.h"
#include "render/DrawingContext.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "ui/controls/ContextMenu.h"
#include "ui/controls/RenameEdit.h"
#include "ui/core/ControlHost.h"
#include "ui/core/ControlPaint.h"
#include "ui/core/DragAutoScroll.h"
#include "ui/core/DragContentManager.h"
#include "ui/core/DragPicture.h"
#include "ui/core/HostServices.h"
#include "ui/dialogs/RenameDialog.h"
#include "ui/host/GLHostAccess.h"
#include "ui/lists/RowPaint.h"

#include <QApplication>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kTextFont = 3;
constexpr int kF2 = 0x01000031;
// Bits of the mouse flags, with the values of the Win32 MK_SHIFT, MK_CONTROL and MK_MBUTTON.
constexpr unsigned kShift = 0x4;
constexpr unsigned kControl = 0x8;
constexpr unsigned kMiddle = 0x10;
using rowpaint::TextFont;
using rowpaint::TextWidth;

}  // namespace

CRenderTreeCtrl::CRenderTreeCtrl(CRenderControl* parent, CLocalString const& name)
    : CRenderControl(parent, name) {
  // The pitch is at least 2, so the divisions by it are defined. The indent is half the pitch
  // rounded up to a multiple of 4, which keeps _indent / 2 exact: a font height of 16 gives a
  // pitch of 22 and an indent of 12.
  const int line = CHostServices::GetFontHeight(kTextFont);
  _itemHeight = std::max(static_cast<int>(static_cast<float>(line) * 1.4f), 2);
  _indent = (_itemHeight / 2 + 3) / 4 * 4;
  ModifyStyle(StyleVScroll | StyleHScroll | StyleTreeLines, 0);
}

CRenderTreeCtrl::~CRenderTreeCtrl() = default;

void CRenderTreeCtrl::OnDestroy() {
  // An open context menu reports to this control: it goes first.
  if (CControlHost* host = GetHost()) host->CloseContextMenus();
}

// True means that the texts differ; it is no ordering. RecEnumEntries also calls it on rows from
// the previous refresh, so their items must still be alive.
bool CRenderTreeCtrl::Compare(void* a, void* b) const {
  QString ta, tb;
  GetString(a, ta);
  GetString(b, tb);
  return QString::compare(ta, tb, Qt::CaseSensitive) != 0;
}

// Without the single-selection style this answers false for every item; with it the selection is
// simply the focus item.
bool CRenderTreeCtrl::IsSelected(void* item) {
  return (GetStyle() & StyleSingleSelection) && item && item == _focusItem;
}

// The cast from void* is valid only when the pointer was made from a CDataObject pointer. Null is
// answered before the cast.
bool CRenderTreeCtrl::CanSelectItem(void* item) const {
  return item && static_cast<CDataObject*>(item)->CanSelect();
}

// ---- content ----

void CRenderTreeCtrl::RecEnumEntries(void* parent, unsigned& index, unsigned depth) {
  // Walks the open part of the model in display order and edits _entries in place, with `index` as
  // the shared cursor over all levels. Rows that still match keep their measured text width. On
  // return `index` is one past the last row of this level's subtree.
  std::vector<void*> children;
  EnumChildren(parent, children);
  for (void* child : children) {
    bool present = false;
    // Looks for the child's old row from the cursor on. Say the rows are A(0), B(1), C(1), D(0)
    // and A has been closed: A matches and the cursor moves to B; the search for D then erases B
    // and C as deeper rows and finds D.
    while (index < _entries.size()) {
      Entry& e = _entries[index];
      if (e.item == child && e.depth == depth) {
        present = true;
        break;
      }
      // A shallower row belongs to a level further up, so this level has no old rows left and the
      // child is inserted before it.
      if (e.depth < depth) break;
      // Another item with the same text is not taken as stale: the child goes in before it, and
      // the old row is judged again for the next child.
      if (e.depth == depth && !Compare(e.item, child)) break;
      // A stale row: a sibling whose text differs, or a row deeper than this level.
      _entries.erase(_entries.begin() + index);
    }
    if (!present) _entries.insert(_entries.begin() + index, Entry{child, depth, 0, QString(), -1});
    // The reference must not be used after a recursive call, which inserts and erases in _entries
    // and can invalidate it.
    Entry& entry = _entries[index];
    entry.flags = 0;
    if (HasChildren(child)) {
      entry.flags |= FlagHasChildren;
      if (GetOpenedState(child)) {
        ++index;
        RecEnumEntries(child, index, depth + 1);
      } else {
        // The selection hidden in a closed branch is recorded on its row, which Paint and
        // PaintLines then tint.
        if (HasSelectionUnder(child)) entry.flags |= FlagClosedSelectionUnder;
        ++index;
      }
    } else {
      ++index;
      // An open item that reports no children is still enumerated; whatever it yields gets rows,
      // while the item itself gets no expander box.
      if (GetOpenedState(child)) RecEnumEntries(child, index, depth + 1);
    }
  }
  // Rows of deeper levels left behind the last child are stale.
  while (index < _entries.size() && _entries[index].depth > depth) _entries.erase(_entries.begin() + index);
}

void CRenderTreeCtrl::UpdateContent() {
  // Trees reconcile their rows at every refresh: the cached picture of their window is drawn again
  // only when the rows, their texts, the focus or the scroll bars changed.
  const std::vector<Entry> shownEntries = _entries;
  void* const shownFocus = _focusItem;
  const unsigned shownWidth = _contentWidth;
  const std::array<int, 6> shownScroll = ScrollState();
  unsigned index = 0;
  RecEnumEntries(nullptr, index, 0);
  // The recursion leaves surplus rows of depth 0 behind the last top-level item; they are cut off
  // here.
  if (index < _entries.size()) _entries.resize(index);
  if (index == 0) _focusItem = nullptr;
  int widest = 0;
  unsigned rowToShow = NoRow;
  for (unsigned row = 0; row < _entries.size(); ++row) {
    Entry& e = _entries[row];
    QString text;
    GetString(e.item, text);
    // Measuring is done only for new rows, which start with width -1, and for changed texts.
    if (e.textWidth < 0 || text != e.text) {
      e.textWidth = TextWidth(text);
      e.text = text;
    }
    widest = std::max(widest, e.textWidth + _indent * static_cast<int>(e.depth));
    // When the model reports another focus than the one kept here, the tree adopts it and scrolls
    // to its row.
    if (e.item != _focusItem && IsFocus(e.item)) {
      _focusItem = e.item;
      _scrollTarget = e.item;
      rowToShow = row;
    }
    if (_scrollTarget && e.item == _scrollTarget) rowToShow = row;
  }
  // RowOf answers the row count for an item without a row. The focus then falls to the first row
  // in view, limited to the last row: with scroll position 8 and 5 rows left, row 4 takes it.
  if (!_entries.empty() && RowOf(_focusItem) == _entries.size()) {
    const unsigned first = std::min<unsigned>(static_cast<unsigned>(GetScrollPos(0)), _entries.size() - 1);
    _focusItem = _entries[first].item;
  }
  const QRectangle icon = GetIconRect();
  _contentWidth = static_cast<unsigned>(std::max(
      0, widest + _indent + (icon.right - icon.left) + 5 + CHostServices::GetFontHeight(kTextFont) / 2));
  // The scroll bars are set without a repaint, because the comparison below decides whether one is
  // needed.
  UpdateScroll(rowToShow, false);
  // A scroll request counts for one update only; kept longer, it would pull the view back after
  // the user scrolls away.
  _scrollTarget = nullptr;
  const auto same = [](const Entry& a, const Entry& b) {
    return a.item == b.item && a.depth == b.depth && a.flags == b.flags && a.text == b.text;
  };
  if (_focusItem != shownFocus || _contentWidth != shownWidth || ScrollState() != shownScroll ||
      !std::equal(_entries.begin(), _entries.end(), shownEntries.begin(), shownEntries.end(), same))
    Invalidate();
}

// Position, page and range of the vertical bar in slots 0 to 2 and of the horizontal bar in slots
// 3 to 5, so that UpdateContent can compare both bars in one step.
std::array<int, 6> CRenderTreeCtrl::ScrollState() {
  std::array<int, 6> state{};
  for (int bar = 0; bar < 2; ++bar) {
    const VScrollBar& info = GetScrollInfo(bar);
    state[size_t(3 * bar)] = info.GetPos();
    state[size_t(3 * bar + 1)] = info.GetPage();
    state[size_t(3 * bar + 2)] = info.GetRange();
  }
  return state;
}

// Removes the item's row with the whole block of deeper rows below it, and clears every member
// that points to one of these items. With depths 0, 1, 2, 1 and the item in row 1, rows 1 and 2
// go. An item without a row only marks the content dirty.
void CRenderTreeCtrl::DropItemRows(void* item) {
  _contentDirty = true;
  const unsigned row = RowOf(item);
  if (row == _entries.size()) return;
  unsigned end = row + 1;
  while (end < _entries.size() && _entries[end].depth > _entries[row].depth) ++end;
  for (unsigned i = row; i < end; ++i) {
    void* gone = _entries[i].item;
    if (_focusItem == gone) _focusItem = nullptr;
    if (_scrollTarget == gone) _scrollTarget = nullptr;
    if (_pressedItem == gone) _pressedItem = nullptr;
    if (_dropTarget == gone) _dropTarget = nullptr;
    if (_renameItem == gone) CancelRename();
  }
  _entries.erase(_entries.begin() + row, _entries.begin() + end);
  Invalidate();
}

// Both members are cleared before DestroyWindow, so a report from the edit during its destruction
// finds no rename item and OnRenameValidated does nothing.
void CRenderTreeCtrl::CancelRename() {
  _renameItem = nullptr;
  if (CRenderControl* edit = _renameEdit) {
    _renameEdit = nullptr;
    edit->DestroyWindow();
  }
}

// Forgets all rows and the pointers into them at once, including a running rename; the next
// refresh builds the rows anew from the model.
void CRenderTreeCtrl::ClearEntries() {
  _entries.clear();
  _focusItem = _scrollTarget = _pressedItem = _dropTarget = nullptr;
  CancelRename();
  _contentDirty = true;
  Invalidate();
}

// Sets both bars from the current rows and scrolls as little as needed to bring `rowToShow` into
// view; NoRow keeps the position. Nothing is done while the draw area has no height.
void CRenderTreeCtrl::UpdateScroll(unsigned rowToShow, bool invalidate) {
  if (GetDrawRect().Height() <= 0) return;
  const int count = static_cast<int>(_entries.size());
  // With a fade limit the range grows so that it exceeds the page by exactly what the content
  // exceeds the limit. Content 300, width 400 and limit 250 give 450, which is 50 over the page.
  auto rangeFor = [&](const QRectangle& draw) {
    return _fadeLimit == NoFadeLimit ? static_cast<int>(_contentWidth)
                                     : static_cast<int>(_contentWidth) + draw.Width() - _fadeLimit;
  };
  bool vShown = false, hShown = false;
  // Showing one bar can shrink the draw area and so make the other necessary: ten rows of 20 fit a
  // height of 200, but not the 184 left by a horizontal bar of 16. The need is therefore worked
  // out again until it is stable, and the bound ends the loop if the two keep changing each other.
  for (int guard = 0; guard < 4; ++guard) {
    const QRectangle draw = GetDrawRect();
    const int visible = draw.Height() / _itemHeight;
    const bool vNeed = count > visible;
    const bool hNeed = rangeFor(draw) > draw.Width();
    if (vNeed == vShown && hNeed == hShown) break;
    if (vNeed != vShown) {
      vShown = vNeed;
      SetScrollInfo(0, GetScrollPos(0), visible, count, 3);
    }
    if (hNeed != hShown) {
      hShown = hNeed;
      const QRectangle d = GetDrawRect();
      SetScrollInfo(1, GetScrollPos(1), d.Width(), rangeFor(d), 3);
    }
  }
  const QRectangle draw = GetDrawRect();
  const int visible = std::max(draw.Height() / _itemHeight, 0);
  int position = GetScrollPos(0);
  if (rowToShow != NoRow) {
    const int row = static_cast<int>(rowToShow);
    // With 10 visible rows at position 5, rows 5 to 14 are shown: row 3 moves the position to 3,
    // row 20 moves it to 11, and row 9 leaves it alone.
    if (row < position) position = row;
    if (visible > 0 && row > position + visible - 1) position = row - visible + 1;
  }
  SetScrollInfo(0, position, visible, count, 3);
  SetScrollInfo(1, GetScrollPos(1), draw.Width(), rangeFor(draw), 3);
  if (invalidate) Invalidate();
}

// The flag is cleared first, so a change reported during the update is handled by the next
// refresh. The rename edit comes after the update because it is placed by row and depth.
void CRenderTreeCtrl::OnRefresh() {
  if (_contentDirty) {
    _contentDirty = false;
    UpdateContent();
  }
  if (_renameItem && !_renameEdit) CreateRenameEdit();
}

void CRenderTreeCtrl::OnResize() {
  CRenderControl::OnResize();
  UpdateScroll(NoRow);
}

// Answers the number of rows, not NoRow, when the item has no row; callers test against the size.
unsigned CRenderTreeCtrl::RowOf(void* item) const {
  for (unsigned row = 0; row < _entries.size(); ++row) {
    if (_entries[row].item == item) return row;
  }
  return static_cast<unsigned>(_entries.size());
}

unsigned CRenderTreeCtrl::RowOfPart(unsigned part) const {
  // Part 0 is the draw area. Then each row from the scroll position on takes two numbers, the odd
  // one for the row and the even one for its box. At scroll position 10, parts 3 and 4 both give
  // (3 - 1) / 2 + 10 = 11.
  if (part == 0 || part == 0xFFFFFFFFu) return NoRow;
  const unsigned row = (part - 1) / 2 + static_cast<unsigned>(GetScrollPos(0));
  return row < _entries.size() ? row : NoRow;
}

// Opens all ancestors, since an item in a closed branch has no row. The rows themselves and the
// scrolling follow at the next refresh. Null just takes the focus away.
void CRenderTreeCtrl::Focus(void* item) {
  for (void* parent = item ? GetParent(item) : nullptr; parent; parent = GetParent(parent))
    SetOpenedState(parent, true);
  _focusItem = item;
  _scrollTarget = item;
  _contentDirty = true;
  Invalidate();
}

// The item becomes the only selected one even if it cannot be renamed. Setting _renameItem is only
// a request; OnRefresh creates the edit.
void CRenderTreeCtrl::SetRenameItem(void* item) {
  UnselectAllDescendants(nullptr);
  std::vector<void*> one{item};
  SelectDataArray(one);
  ActivateData(item);
  if (CanRename(item)) {
    _renameItem = item;
    Invalidate();
  }
}

void* CRenderTreeCtrl::GetDragDestElement(QPoint point) const {
  ScreenToControl(point);
  // Tested before the division, which rounds towards zero: with a pitch of 20, y = -5 would
  // otherwise count as the first visible row.
  if (point.y() < 0) return nullptr;
  const unsigned row = static_cast<unsigned>(point.y() / _itemHeight + GetScrollPos(0));
  return row < _entries.size() ? _entries[row].item : nullptr;
}

// Works on the model and not on the rows, so it also reaches items inside closed branches. Items
// without children keep their open state untouched. Callers mark the content dirty afterwards.
void CRenderTreeCtrl::RecExpand(void* item) {
  std::vector<void*> children;
  EnumChildren(item, children);
  if (children.empty()) return;
  SetOpenedState(item, true);
  for (void* child : children) RecExpand(child);
}

void CRenderTreeCtrl::RecCollapse(void* item) {
  std::vector<void*> children;
  EnumChildren(item, children);
  if (children.empty()) return;
  SetOpenedState(item, false);
  for (void* child : children) RecCollapse(child);
}

// Collects the item and its whole subtree and opens each branch on the way. The set stops a second
// visit when the roots hold both an item and one of its descendants. Items that cannot be selected
// are collected too; they are only passed over for `lastSelectable`, the last one in tree order.
void CRenderTreeCtrl::RecSelect(void* item, std::set<void*>& collected, void*& lastSelectable) {
  if (collected.count(item)) return;
  std::vector<void*> children;
  EnumChildren(item, children);
  collected.insert(item);
  if (CanSelectItem(item)) lastSelectable = item;
  if (children.empty()) return;
  SetOpenedState(item, true);
  for (void* child : children) RecSelect(child, collected, lastSelectable);
}

// ---- geometry ----

int CRenderTreeCtrl::RowTop(unsigned row) const {
  // Rows scrolled out at the top get a position above the draw area: with a pitch of 22 and scroll
  // position 3, row 1 lies 44 pixels above it.
  return GetDrawRect().top + (static_cast<int>(row) - GetScrollPos(0)) * _itemHeight;
}

int CRenderTreeCtrl::ColumnX(unsigned depth) const {
  // The x of the vertical line that joins siblings of this depth. With indent 12 and no scrolling
  // it is 4 left of the draw area for depth 0, where no sibling line is drawn, and 8 and 20 inside
  // it for depths 1 and 2.
  const int L = GetDrawRect().left - GetScrollPos(1) + 2;
  return L - _indent / 2 + static_cast<int>(depth) * _indent;
}

int CRenderTreeCtrl::ConnectorY(unsigned row) const {
  return RowTop(row) + _indent / 2 + CRenderEngine::HierarchyCtrlTopOffset;
}

bool CRenderTreeCtrl::HasNextSibling(unsigned row, unsigned* siblingRow) const {
  // Skips deeper rows, which belong to the subtree of this row or of its siblings, and gives up at
  // the first shallower one. `siblingRow` is written only when the answer is true.
  const unsigned depth = _entries[row].depth;
  for (unsigned k = row + 1; k < _entries.size(); ++k) {
    if (_entries[k].depth > depth) continue;
    if (_entries[k].depth == depth) {
      if (siblingRow) *siblingRow = k;
      return true;
    }
    return false;
  }
  return false;
}

// ---- picking and painting ----

void CRenderTreeCtrl::PaintPick(unsigned& pickId) {
  // Visits the rows in the same order and from the same scroll position as Paint, and gives out
  // the numbers that RowOfPart decodes.
  const QRectangle draw = GetDrawRect();
  controlpaint::PickRects rects;
  rects.Add(draw, pickId++);
  const bool lines = (GetStyle() & StyleTreeLines) != 0;
  const QRectangle icon = GetIconRect();
  const int L = draw.left - GetScrollPos(1) + 2;
  for (unsigned row = static_cast<unsigned>(GetScrollPos(0)); row < _entries.size(); ++row) {
    const int y = RowTop(row);
    if (y > draw.bottom) break;
    const Entry& e = _entries[row];
    // The row, then its expander box over it in the next identifier.
    rects.Add(QRectangle(draw.left, y, draw.right, y + _itemHeight - 1), pickId++);
    if (e.flags & FlagHasChildren) {
      QRectangle box;
      if (lines) {
        const int xd = ColumnX(e.depth);
        box = QRectangle(xd + _indent / 2, y + 1, xd + _indent + _indent / 2, y + 2 * (_indent / 2) + 1);
      } else {
        // Without tree lines the click area for opening has the size of the icon, at the row's
        // indent.
        const int x = L + static_cast<int>(e.depth) * _indent - _indent / 2;
        box = QRectangle(x, y, x + icon.right - icon.left, y + icon.bottom - icon.top);
      }
      rects.Add(box, pickId);
    }
    // The box number is used up even for a row without children; otherwise all later rows would be
    // decoded wrongly.
    ++pickId;
  }
  rects.Draw();
}

void CRenderTreeCtrl::Paint() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  const QRectangle draw = GetDrawRect();
  engine->DrawRect(draw, CInterfaceDrawEngine::colorBlack);
  rowpaint::DrawBackgroundImage(_backgroundImage, draw, GetLocalRect());
  const unsigned first = static_cast<unsigned>(GetScrollPos(0));
  // The bands of all rows are painted before the tree lines, and icons and texts after them, so
  // that no band covers a line and no line covers a text.
  for (unsigned row = first; row < _entries.size(); ++row) {
    const int y = RowTop(row);
    if (y > draw.bottom) break;
    const Entry& e = _entries[row];
    const QRectangle rect(draw.left, y, draw.right, y + _itemHeight - 2);
    if (IsSelected(e.item))
      engine->DrawRect(rect, e.item == _focusItem ? CInterfaceDrawEngine::colorHighlight
                                                  : CInterfaceDrawEngine::colorShade);
    else if (e.flags & FlagClosedSelectionUnder)
      engine->DrawRect(rect, CInterfaceDrawEngine::colorBackTop);
  }
  const bool lines = (GetStyle() & StyleTreeLines) != 0;
  if (lines) PaintLines();
  const int L = draw.left - GetScrollPos(1) + 2;
  const int x0 = lines ? L + _indent / 2 : L;
  std::unique_ptr<CLineDrawer> frame(engine->GetLineDrawer());
  for (unsigned row = first; row < _entries.size(); ++row) {
    const int y = RowTop(row);
    if (y > draw.bottom) break;
    const Entry& e = _entries[row];
    const QRectangle rect(draw.left, y, draw.right, y + _itemHeight - 2);
    PaintItem(e, rect, x0);
    // With single selection the band already marks the focus item, so it gets a frame only when
    // the model itself reports it as the focus.
    const bool framed = (e.item == _focusItem && !(GetStyle() & StyleSingleSelection)) || IsFocus(e.item);
    if (framed && frame) {
      frame->SetAntialiasing(false);
      frame->SetWidth(1.f);
      frame->Begin();
      frame->DrawLineRect(QRectangle(rect.left, rect.top, rect.right, rect.bottom + 1),
                          rowpaint::FocusFrameColor);
      frame->End();
    }
  }
  engine->SetColor(CRenderEngine::_colorReset);
}

void CRenderTreeCtrl::PaintLines() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  std::unique_ptr<CLineDrawer> lines(engine->GetLineDrawer());
  if (!lines || _entries.empty()) return;
  const RGBAi colour = CInterfaceDrawEngine::colorText;
  const QRectangle draw = GetDrawRect();
  const unsigned first = static_cast<unsigned>(GetScrollPos(0));
  if (first >= _entries.size()) return;
  const int limitY = draw.bottom + 1;
  const int half = _indent / 2;
  lines->SetAntialiasing(false);
  lines->SetWidth(1.f);
  lines->Begin();
  // Lines entering the view from above.
  if (_entries[first].depth != 0) {
    lines->DrawLine(ColumnX(_entries[first].depth), draw.top, ColumnX(_entries[first].depth),
                    ConnectorY(first), colour);
    // Climbs from the first visible row through its ancestors. Each one with a later sibling has a
    // line crossing the top edge. With depths 0, 1, 2, 2, 1 and row 3 first, ancestor row 1 has
    // its sibling in row 4, so a line runs from the top to that row; row 0 ends the climb.
    unsigned row = first;
    while (_entries[row].depth > 0) {
      unsigned ancestor = row;
      while (ancestor > 0 && _entries[ancestor].depth >= _entries[row].depth) --ancestor;
      if (_entries[ancestor].depth >= _entries[row].depth) break;
      unsigned sibling = 0;
      if (_entries[ancestor].depth != 0 && HasNextSibling(ancestor, &sibling)) {
        const int x = ColumnX(_entries[ancestor].depth);
        lines->DrawLine(x, draw.top, x, std::min(ConnectorY(sibling), limitY), colour);
      }
      row = ancestor;
    }
  }
  for (unsigned row = first; row < _entries.size(); ++row) {
    const int y = RowTop(row);
    if (y > draw.bottom) break;
    const Entry& e = _entries[row];
    const int xd = ColumnX(e.depth);
    const int yc = ConnectorY(row);
    unsigned sibling = 0;
    // The line spans any open subtree in between and is cut just below the draw area when the
    // sibling lies further down.
    if (e.depth != 0 && HasNextSibling(row, &sibling))
      lines->DrawLine(xd, yc, xd, std::min(ConnectorY(sibling), limitY), colour);
    // A deeper row directly below means the branch is open: xd + _indent is the children's column,
    // and one pitch down is the first child's connector.
    if (row + 1 < _entries.size() && _entries[row + 1].depth == e.depth + 1)
      lines->DrawLine(xd + _indent, yc, xd + _indent, yc + _itemHeight, colour);
    // The line also runs through the place of the expander box; the fill painted later hides that
    // part.
    if (e.depth != 0) lines->DrawLine(xd, yc, xd + 2 * _indent - half, yc, colour);
    if (e.flags & FlagHasChildren)
      lines->DrawLineRect(
          QRectangle(xd + _indent - half + 1, yc - half + 1, xd + 2 * _indent - half - 1, yc + half - 1),
          colour);
  }
  lines->End();
  // Box fills, then the signs.
  for (unsigned row = first; row < _entries.size(); ++row) {
    const int y = RowTop(row);
    if (y > draw.bottom) break;
    const Entry& e = _entries[row];
    if (!(e.flags & FlagHasChildren)) continue;
    const int xd = ColumnX(e.depth);
    const int yc = ConnectorY(row);
    // Fills come after all lines, to cover those crossing a box, and before the signs, which must
    // stay on top. The colour follows the row's band. With indent 12 the outline spans xd + 7 to
    // xd + 17 and the fill xd + 8 to xd + 16.
    RGBAi fill = CInterfaceDrawEngine::colorBlack;
    if (IsSelected(e.item))
      fill = (GetStyle() & StyleShadeSelectedBoxes) && e.item != _focusItem
                 ? CInterfaceDrawEngine::colorShade
                 : CInterfaceDrawEngine::colorHighlight;
    else if (e.flags & FlagClosedSelectionUnder)
      fill = CInterfaceDrawEngine::colorBackTop;
    engine->DrawRect(QRectangle(xd + half + 2, yc - half + 2, xd + _indent + half - 2, yc + half - 2), fill);
  }
  lines->Begin();
  const int s = CRenderEngine::HierarchyCtrlPlusSignSize;
  for (unsigned row = first; row < _entries.size(); ++row) {
    const int y = RowTop(row);
    if (y > draw.bottom) break;
    const Entry& e = _entries[row];
    if (!(e.flags & FlagHasChildren)) continue;
    const int xd = ColumnX(e.depth);
    const int yc = ConnectorY(row);
    const int xb = xd + half;
    lines->DrawLine(xb + s, yc, xb + _indent + 1 - s, yc, colour);
    // The horizontal stroke alone is the minus of an open branch; a closed one gets this vertical
    // stroke as well, which makes a plus.
    if (!GetOpenedState(e.item))
      lines->DrawLine(xd + _indent, yc - half + s, xd + _indent, yc + half + 1 - s, colour);
  }
  lines->End();
}

// Used for the tree and, with x0 = 0, for the drag picture, so it places everything by the given
// rectangle and x0 instead of the row number.
void CRenderTreeCtrl::PaintItem(Entry const& entry, QRectangle const& rect, int x0) {
  const bool lines = (GetStyle() & StyleTreeLines) != 0;
  int x = x0 + static_cast<int>(entry.depth) * _indent + (lines ? _indent / 2 : 0);
  const bool opened = GetOpenedState(entry.item);
  const bool selected = IsSelected(entry.item);
  RGBAi colour = selected ? CInterfaceDrawEngine::colorSelectedItem : CInterfaceDrawEngine::colorText;
  // The later choice wins: the drop target replaces the selection colour, GetTextColor may replace
  // both, and a selected focus item ends up black for its text whatever came before.
  if (_dropTarget && entry.item == _dropTarget) colour = CInterfaceDrawEngine::colorHighlight;
  GetTextColor(entry.item, colour, opened);
  if (lines) {
    if (DrawIcon(entry.item, x, rect.top, colour, opened))
      x += CRenderEngine::HierarchyDialogCtrlWidthGap;
    else
      x += _indent / 2;
  }
  QString text;
  GetString(entry.item, text);
  if (entry.item == _focusItem && selected) colour = CInterfaceDrawEngine::colorBlack;
  if (!lines) DrawIcon(entry.item, x, rect.top, colour, opened);
  QRectangle copy = rect;
  DrawItem(copy, entry.item, colour);
  CRenderingFont* font = TextFont();
  // The row being renamed shows no text, because the edit stands in its place.
  if (!font || !CRenderEngine::GetOrNot() || entry.item == _renameItem) return;
  // Texts fade out at the fade limit and at the right edge of the tree.
  const float limit = static_cast<float>(std::min<long long>(_fadeLimit, rect.right + 1LL));
  rowpaint::PaintFadingText(text, x, rect.top + _itemHeight / 2 - font->GetLineHeight() / 2, colour, limit,
                            GetWindowRect().left);
}

QString CRenderTreeCtrl::GetToolTipText(unsigned part) {
  const unsigned row = RowOfPart(part);
  if (row == NoRow) return CRenderControl::GetToolTipText(part);
  return static_cast<CDataObject*>(_entries[row].item)->GetClassDisplayName();
}

// ---- mouse and keys ----

void CRenderTreeCtrl::SelectOnly(void* item) {
  UnselectAllDescendants(nullptr);
  std::vector<void*> one{item};
  SelectDataArray(one);
  ActivateData(item);
  _focusItem = item;
  Invalidate();
}

void CRenderTreeCtrl::OnLButtonDown(unsigned flags, QPoint point, unsigned part) {
  const unsigned row = RowOfPart(part);
  if (row == NoRow) return;
  void* item = _entries[row].item;
  // Even parts are expander boxes, see RowOfPart. Such a click only toggles the branch and leaves
  // selection and focus alone.
  if (part % 2 == 0) {
    SetOpenedState(item, !GetOpenedState(item));
    _contentDirty = true;
    Invalidate();
    return;
  }
  const bool single = (GetStyle() & StyleSingleSelection) != 0;
  if ((flags & kShift) && !single) {
    const unsigned count = static_cast<unsigned>(_entries.size());
    unsigned anchor = RowOf(_focusItem);
    // A focus item that is not shown: the clicked row is the anchor.
    if (anchor >= count) anchor = row;
    // When the focus item ends a selected run, the far end of that run is the anchor. With rows 3
    // to 6 selected and the focus on 6, a Shift-click on row 9 selects 3 to 9. With both or
    // neither neighbour selected, the focus row itself stays the anchor.
    if (row != anchor && IsSelected(_focusItem)) {
      const bool above = anchor > 0 && IsSelected(_entries[anchor - 1].item);
      const bool below = anchor + 1 < count && IsSelected(_entries[anchor + 1].item);
      int dir = 0;
      if (above && !below) dir = -1;
      if (below && !above) dir = 1;
      if (dir != 0) {
        long long k = anchor;
        while (k + dir >= 0 && k + dir < count && IsSelected(_entries[static_cast<size_t>(k + dir)].item))
          k += dir;
        anchor = static_cast<unsigned>(k);
      }
    }
    // With Control held too, the range is added to the present selection instead of replacing it.
    if (!(flags & kControl)) UnselectAllDescendants(nullptr);
    std::vector<void*> range;
    for (unsigned k = std::min(row, anchor); k <= std::max(row, anchor); ++k)
      range.push_back(_entries[k].item);
    SelectDataArray(range);
    ActivateData(item);
    _focusItem = item;
    Invalidate();
    // A Shift-click ends here without setting _pressedItem, so it can start neither a drag nor a
    // rename.
    return;
  }
  if ((flags & kControl) && !single) {
    std::vector<void*> one{item};
    if (IsSelected(item)) {
      UnselectDataArray(one);
    } else {
      SelectDataArray(one);
      ActivateData(item);
    }
  } else {
    // A press on a selected item leaves the selection alone, since a drag may follow and must
    // carry all selected items. OnLButtonUp decides what the click meant.
    _pressHitSelected = IsSelected(item);
    bool others = false;
    if (_pressHitSelected) {
      for (const Entry& e : _entries) {
        if (e.item != item && IsSelected(e.item)) {
          others = true;
          break;
        }
      }
    }
    _pressHitOnlySelected = _pressHitSelected && !others;
    if (!_pressHitSelected) SelectOnly(item);
  }
  _pressedItem = item;
  _pressPoint = point;
  _dragging = false;
  SetCapture();
  _focusItem = item;
  Invalidate();
}

void CRenderTreeCtrl::OnLButtonUp(unsigned, QPoint, unsigned part) {
  if (!_pressedItem) return;
  void* pressed = _pressedItem;
  // A drag, or a press that changed the selection itself, can only end in a drop. Otherwise a
  // plain click on the only selected item starts a rename, and one on an item among several
  // selected reduces the selection to it.
  if (_dragging || !_pressHitSelected) {
    CControlHost* host = GetHost();
    if (host && host->GetDragImage() && part != 0xFFFFFFFFu) {
      const unsigned row = RowOfPart(part);
      // A release below the rows gives a null target; CanDrop decides whether that is accepted.
      void* target = row == NoRow ? nullptr : _entries[row].item;
      if (CanDrop(target)) {
        Drop(target);
        CDragContentManager* drag = CDragContentManager::GetOrNot();
        if (drag && !drag->payload.empty()) Focus(drag->payload.front());
      }
      Invalidate();
    }
  } else if (_pressHitOnlySelected) {
    SetRenameItem(pressed);
  } else {
    SelectOnly(pressed);
  }
  // Comes last because it empties the drag payload, which the drop and the focus above still read.
  OnLoseCapture();
}

void CRenderTreeCtrl::OnLoseCapture() {
  // Without a press there is nothing to undo, so a second call after the release has no effect.
  if (!_pressedItem) return;
  ReleaseCapture();
  _pressedItem = nullptr;
  CControlHost* host = GetHost();
  if (host && host->GetDragImage()) {
    if (CDragAutoScroll* autoScroll = host->GetDragAutoScroll()) autoScroll->Stop();
    host->SetDragImage(nullptr);
    if (CDragContentManager* drag = CDragContentManager::GetOrNot()) drag->payload.clear();
  }
  _dragging = false;
  _dropTarget = nullptr;
  // A later Control-click does not set this flag, so it has to be false by then; otherwise its
  // release would reduce the selection or start a rename.
  _pressHitSelected = false;
  Invalidate();
}

void CRenderTreeCtrl::OnMouseMove(unsigned flags, QPoint point, unsigned part) {
  if (flags & kMiddle) {
    // Dragging with the middle button is passed to the horizontal scroll bar, which also gets the
    // press and release in OnMButtonDown and OnMButtonUp.
    GetScrollInfo(1).OnMouseMove(flags, point, 1);
    return;
  }
  CRenderControl::OnMouseMove(flags, point, part);
  if (!_pressedItem) return;
  if (!_dragging) {
    const QPoint d = point - _pressPoint;
    // Horizontal and vertical distance are added, so small movements during a click do not turn it
    // into a drag.
    if (std::abs(d.x()) + std::abs(d.y()) < QApplication::startDragDistance()) return;
    _dragging = true;
  }
  CDragContentManager* drag = CDragContentManager::Get();
  // The payload is rebuilt at each move, in row order, from the shown items that are selected and
  // can be dragged. If it stays empty no picture is made, and the release then drops nothing.
  drag->payload.clear();
  for (const Entry& e : _entries) {
    if (CanDrag(e.item) && IsSelected(e.item)) drag->payload.push_back(e.item);
  }
  if (drag->payload.empty()) return;
  CControlHost* host = GetHost();
  if (host && !host->GetDragImage()) MakeDragPicture();
  void* target = nullptr;
  if (part != 0 && part != 0xFFFFFFFFu) {
    const unsigned row = RowOfPart(part);
    if (row != NoRow) target = _entries[row].item;
  }
  const bool allowed = CanDrop(target);
  if (part != 0xFFFFFFFFu && allowed) {
    _dropTarget = target;
    SetHover(false);
  } else {
    _dropTarget = nullptr;
    SetHover(true);
  }
  SetCursorMode();
  Invalidate();
}

void CRenderTreeCtrl::MakeDragPicture() {
  CControlHost* host = GetHost();
  CDragContentManager* drag = CDragContentManager::GetOrNot();
  if (!host || !drag) return;
  std::vector<Entry> rows;
  for (void* item : drag->payload) {
    const unsigned row = RowOf(item);
    rows.push_back(row < _entries.size() ? _entries[row] : Entry{item, 0, 0, QString(), -1});
  }
  const unsigned n = static_cast<unsigned>(rows.size());
  const QRectangle draw = GetDrawRect();
  dragpicture::Make(*host, draw.Width(), dragpicture::PictureRows(n) * _itemHeight, [&] {
    CRenderEngine* engine = CRenderEngine::GetOrNot();
    const unsigned painted = dragpicture::PaintedRows(n);
    for (unsigned k = 0; k < painted; ++k) {
      const int top = static_cast<int>(k) * _itemHeight;
      const QRectangle rect(0, top, draw.right - draw.left, top + _itemHeight - 1);
      engine->DrawRect(rect, rows[k].item == _focusItem ? CInterfaceDrawEngine::colorHighlight
                                                        : CInterfaceDrawEngine::colorShade);
      PaintItem(rows[k], rect, 0);
    }
    // With more than five rows, the fifth line of the picture holds the dots.
    if (n > 5) {
      if (CRenderingFont* font = TextFont())
        font->PaintText(QStringLiteral("..."), 0, 4 * _itemHeight, CInterfaceDrawEngine::colorBlack, 1.f);
    }
  });
  if (CDragAutoScroll* autoScroll = host->GetDragAutoScroll()) autoScroll->Start(this, 0, _itemHeight);
}

void CRenderTreeCtrl::OnMButtonDown(unsigned flags, QPoint point, unsigned) {
  GetScrollInfo(1).OnLButtonDown(flags, point, 1);
}

void CRenderTreeCtrl::OnMButtonUp(unsigned flags, QPoint point, unsigned) {
  GetScrollInfo(1).OnLButtonUp(flags, point, 1);
}

bool CRenderTreeCtrl::OnMouseWheel(unsigned, short delta, QPoint) {
  // A wheel notch is 120 units, and a positive delta scrolls up: 240 lowers the position by two
  // steps.
  SetScrollPos(0, GetScrollPos(0) - (delta / 120) * GetScrollInfo(0).GetStep());
  return true;
}

// Takes the topmost selected row that can be renamed; selected items hidden in closed branches are
// not considered.
void* CRenderTreeCtrl::FirstRenamable() {
  for (const Entry& e : _entries) {
    if (IsSelected(e.item) && CanRename(e.item)) return e.item;
  }
  return nullptr;
}

std::vector<void*> CRenderTreeCtrl::SelectedShownItems() {
  std::vector<void*> items;
  for (const Entry& e : _entries) {
    if (IsSelected(e.item)) items.push_back(e.item);
  }
  return items;
}

bool CRenderTreeCtrl::OnKeyDown(int key, int, unsigned) {
  // F2 counts as handled even when nothing can be renamed; other keys are left to the caller.
  if (key != kF2) return false;
  if (void* item = FirstRenamable()) SetRenameItem(item);
  return true;
}

void CRenderTreeCtrl::OnRButtonUp(unsigned, QPoint point, unsigned part) {
  const unsigned row = RowOfPart(part);
  // A right click on a selected row keeps the whole selection, so that the menu acts on all of it.
  if (row != NoRow && !IsSelected(_entries[row].item)) {
    SelectOnly(_entries[row].item);
    if (CUserActionManager* actions = CUserActionManager::GetOrNot()) actions->AfterMessage();
  }
  OnRightClickMenu(point, part);
}

void CRenderTreeCtrl::OnRightClickMenu(QPoint point, unsigned) {
  // These numbers are the ids OnContextMenuClicked switches on, so both places must change
  // together. The two rename entries are left out when no selected row can be renamed.
  unsigned entries[] = {1047, 1057, CContextMenu::EntrySeparator, 1077, 1076, 847, 846, 15, 14, 0};
  if (!FirstRenamable()) entries[0] = entries[1] = CContextMenu::EntryLeftOut;
  auto* menu = new CContextMenu(new CContextMenuCallback<CRenderTreeCtrl>(this), entries, 0, 0, 0, 0);
  menu->SetOwner(GetOwner());
  menu->Open(point, nullptr);
}

void CRenderTreeCtrl::SelectAllFrom(const std::vector<void*>& roots) {
  std::set<void*> collected;
  void* last = nullptr;
  for (void* root : roots) RecSelect(root, collected, last);
  // The set is ordered by pointer value, not by tree position. The last selectable item is
  // therefore appended again, so the array ends with it; SelectDataArray receives that item twice.
  std::vector<void*> items(collected.begin(), collected.end());
  if (last) items.push_back(last);
  if (!items.empty()) SelectDataArray(items);
  _contentDirty = true;
  Invalidate();
}

void CRenderTreeCtrl::OnContextMenuClicked(unsigned, unsigned, unsigned id, void*) {
  std::vector<void*> top;
  switch (id) {
    case 1047:
      if (void* item = FirstRenamable()) SetRenameItem(item);
      break;
    case 1057:
      CRenameDialog::CreateOrUpdateDialog(MainGLHost());
      break;
    case 1076:
      EnumChildren(nullptr, top);
      SelectAllFrom(top);
      break;
    // Uses the selected rows as roots, so their whole subtrees become selected, while 1076 starts
    // from the top-level items.
    case 1077:
      SelectAllFrom(SelectedShownItems());
      break;
    case 846:
    case 14:
      EnumChildren(nullptr, top);
      // 846 expands and 14 collapses the whole tree; 847 and 15 do the same below the selected
      // rows. The rows on screen follow at the next refresh.
      for (void* item : top) id == 846 ? RecExpand(item) : RecCollapse(item);
      _contentDirty = true;
      Invalidate();
      break;
    case 847:
    case 15:
      for (void* item : SelectedShownItems()) id == 847 ? RecExpand(item) : RecCollapse(item);
      _contentDirty = true;
      Invalidate();
      break;
    default:
      break;
  }
}

// ---- rename ----

void CRenderTreeCtrl::CreateRenameEdit() {
  // Opens the ancestors and asks for the row to be scrolled into view. From here on _renameEdit is
  // set, which keeps OnRefresh from creating a second edit.
  Focus(_renameItem);
  unsigned row = RowOf(_renameItem);
  const QRectangle draw = GetDrawRect();
  const QRectangle icon = GetIconRect();
  const bool lines = (GetStyle() & StyleTreeLines) != 0;
  const unsigned depth = row < _entries.size() ? _entries[row].depth : 0;
  int x = draw.left + CRenderEngine::HierarchyCtrlLeftOffset - GetScrollPos(1);
  if (lines) x += _indent + _indent / 2;
  x += _indent * static_cast<int>(depth) + (icon.right - icon.left);
  const int y = (static_cast<int>(row) - GetScrollPos(0)) * _itemHeight - 1;
  _renameEdit =
      new CRenameEdit<CRenderTreeCtrl>(this, TextFont(), GetFlags() | CRenderEdit::EditRenameInPlace);
  _renameEdit->MoveWindow(x, y);
  // The edit reaches from the text to the right edge of the draw area, but stays at least one
  // pixel wide when the row is indented beyond it.
  _renameEdit->ResizeWindow(std::max(draw.right - draw.left + 1 - x, 1), std::max(_itemHeight - 1, 1));
  QString text;
  GetString(_renameItem, text);
  _renameEdit->SetString(text);
  _renameEdit->SetFocus();
}

void CRenderTreeCtrl::OnRenameValidated(const QString& text) {
  if (!_renameItem) return;
  void* item = _renameItem;
  // A name of spaces only keeps the old name.
  if (text.count(QLatin1Char(' ')) != text.size()) Rename(item, text);
  _focusItem = item;
  _scrollTarget = item;
  _renameEdit = nullptr;
  _renameItem = nullptr;
  _contentDirty = true;
  Invalidate();
}

// Both members are cleared: with _renameItem still set, the next refresh would create the edit
// again.
void CRenderTreeCtrl::OnRenameEditGone() {
  _renameEdit = nullptr;
  _renameItem = nullptr;
}
