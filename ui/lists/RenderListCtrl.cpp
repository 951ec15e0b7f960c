/*
 * Shows a list of rows of equal height and handles selecting, dragging, scrolling and renaming
 * them. Row contents and selection are asked for by index whenever needed, not kept here. Rows lie
 * in content coordinates, index times row height, and the vertical scroll position moves them as a
 * whole. A button press records its state, mouse moves may turn it into a drag, and the release
 * acts on it before OnLoseCapture clears it. Scroll bars and the rename edit are not updated at
 * once: methods set a flag or an index, and the next OnRefresh does the work.
 */
#include "ui/lists/RenderListCtrl.h"

#include "app/actions/UserActionManager.h"
#include "render/DrawingContext.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "ui/controls/ContextMenu.h"
#include "ui/core/ControlHost.h"
#include "ui/core/ControlPaint.h"
#include "ui/core/DragAutoScroll.h"
#include "ui/core/DragPicture.h"
#include "ui/core/HostServices.h"
#include "ui/controls/RenameEdit.h"
#include "ui/lists/RowPaint.h"

#include <QApplication>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kTextFont = 3;
constexpr int kF2 = 0x01000031;
constexpr unsigned kShift = 0x4;
constexpr unsigned kControl = 0x8;
using rowpaint::FocusFrameColor;
using rowpaint::OutlineRect;
using rowpaint::TextFont;
using rowpaint::TextWidth;

}  // namespace

CRenderListCtrl::CRenderListCtrl(CRenderControl* parent, CLocalString const& name)
    : CRenderControl(parent, name) {
  const int line = CHostServices::GetFontHeight(kTextFont);
  // The minimum of 2 keeps the divisions by the row height valid. A font height of 15 gives 19
  // (19.5 cut off), and the indent below is half of that rounded up to a multiple of 4: 9 becomes
  // 12.
  _itemHeight = std::max(static_cast<int>(static_cast<float>(line) * 1.3f), 2);
  _indent = (_itemHeight / 2 + 3) / 4 * 4;
  _leftMargin = static_cast<int>(2.f * CRenderEngine::DisplaySizesScale);
  ModifyStyle(StyleBordered | StyleVScroll | StyleHScroll, 0);
}

CRenderListCtrl::~CRenderListCtrl() = default;

void CRenderListCtrl::OnDestroy() {
  // An open context menu reports to this control: it goes first.
  if (CControlHost* host = GetHost()) host->CloseContextMenus();
}

int CRenderListCtrl::GetVisibleRows() const {
  return GetDrawRect().Height() / _itemHeight;
}

// Ends one pixel above the row's pick rectangle, which leaves a gap between painted rows: at
// height 19, row 2 covers 38 to 55 and row 3 starts at 57.
QRectangle CRenderListCtrl::RowRect(unsigned index) const {
  const QRectangle draw = GetDrawRect();
  const int top = static_cast<int>(index) * _itemHeight;
  return QRectangle(draw.left, top, draw.right, top + _itemHeight - 2);
}

// PaintPick numbers the background 0 and the row at the scroll position 1, so part 3 at scroll
// position 10 is row 12. Callers rule out 0 and 0xFFFFFFFF first, as neither stands for a row.
unsigned CRenderListCtrl::IndexOfPart(unsigned part) const {
  return part - 1 + static_cast<unsigned>(GetScrollPos(0));
}

// Vertical only: Paint applies the horizontal position itself, to the icon and text but not to the
// row bands.
QPoint CRenderListCtrl::GetDrawOffset() {
  return QPoint(0, -(GetScrollPos(0) * _itemHeight));
}

void CRenderListCtrl::OnResize() {
  CRenderControl::OnResize();
  // The bars are recomputed in the next OnRefresh, not here.
  _scrollUpdateNeeded = true;
  Invalidate();
}

// Rows get an empty tip; the base class answers for the background.
QString CRenderListCtrl::GetToolTipText(unsigned part) {
  if (part != 0) return QString();
  return CRenderControl::GetToolTipText(part);
}

int CRenderListCtrl::ComputeDragDestIndex(QPoint point) const {
  ScreenToControl(point);
  const int row = point.y() / _itemHeight + GetScrollPos(0);
  // The row count is a valid result and means behind the last row.
  return std::min(row, static_cast<int>(GetCount()));
}

// Between rows, half a row is added so that the nearer boundary wins: with height 20 and first row
// 5, y 29 gives 39 / 20 = 1, index 6, and y 30 gives index 7. Onto rows, y 30 stays at index 6.
// Positions above the list give the first visible row, and those below the last row give `count`.
unsigned CRenderListCtrl::DropIndexAt(int y, int itemHeight, int firstRow, unsigned count, bool ontoItems) {
  if (!ontoItems) y += itemHeight / 2;
  const int row = std::max(y, 0) / std::max(itemHeight, 1) + firstRow;
  return std::min(static_cast<unsigned>(std::max(row, 0)), count);
}

// Finds the fixed end of a selected run whose other end is the focus. With rows 2 to 5 selected
// and the focus on 5, only the row above is selected, so the walk goes up and returns 2. A focus
// that is unselected, alone or inside a run is its own anchor. `selected` must hold `count`
// entries.
unsigned CRenderListCtrl::ShiftAnchor(unsigned focus, unsigned count, const std::vector<bool>& selected) {
  if (focus >= count || !selected[focus]) return focus;
  const bool above = focus > 0 && selected[focus - 1];
  const bool below = focus + 1 < count && selected[focus + 1];
  int dir = 0;
  if (above && !below) dir = -1;
  if (below && !above) dir = 1;
  if (dir == 0) return focus;
  // Signed and wide, so that a step above row 0 gives -1 and ends the loop instead of wrapping.
  long long i = focus;
  while (i + dir >= 0 && i + dir < static_cast<long long>(count) && selected[static_cast<size_t>(i + dir)])
    i += dir;
  return static_cast<unsigned>(i);
}

void CRenderListCtrl::SelectOnly(unsigned index) {
  UnselectAll();
  SelectDataArray({index});
  ActivateData(index);
  _focusIndex = index;
  Invalidate();
}

// Stops at the first hit, but asks about each row when there is none.
bool CRenderListCtrl::OthersSelected(unsigned index) {
  const unsigned count = GetCount();
  for (unsigned i = 0; i < count; ++i) {
    if (i != index && IsSelected(i)) return true;
  }
  return false;
}

// The press point is what OnMouseMove measures the drag distance from. Capture is taken so that
// the moves and the release still arrive when the pointer leaves the control.
void CRenderListCtrl::RecordPress(unsigned index, QPoint point) {
  _pressedIndex = index;
  _pressPoint = point;
  _dragging = false;
  SetCapture();
  Invalidate();
}

void CRenderListCtrl::OnLButtonDown(unsigned flags, QPoint point, unsigned part) {
  SetFocus();
  // A press on the background takes the keyboard focus but leaves the selection alone.
  if (part == 0 || part == 0xFFFFFFFFu) return;
  const unsigned index = IndexOfPart(part);
  const unsigned count = GetCount();
  // The number of rows may have changed since the parts were numbered.
  if (index >= count) return;
  const bool single = (GetStyle() & StyleSingleSelection) != 0;
  if ((flags & kShift) && !single) {
    // Without a usable focus item the clicked item is the anchor.
    unsigned anchor = _focusIndex < count ? _focusIndex : index;
    // The anchor has to be found before UnselectAll, because it is read from the selection. After
    // a click on 2 and a shift click on 5, the focus is 5; a shift click on 8 goes back to anchor
    // 2 and selects 2 to 8.
    if (index != anchor && IsSelected(anchor)) {
      std::vector<bool> selected(count);
      for (unsigned i = 0; i < count; ++i) selected[i] = IsSelected(i);
      anchor = ShiftAnchor(anchor, count, selected);
    }
    // With Control held as well, the range is added to what is already selected.
    if (!(flags & kControl)) UnselectAll();
    std::vector<unsigned> range;
    for (unsigned i = std::min(index, anchor); i <= std::max(index, anchor); ++i) range.push_back(i);
    SelectDataArray(range);
    ActivateData(index);
    _focusIndex = index;
    Invalidate();
    // No press is recorded, so a shift click starts neither a drag nor a rename.
    return;
  }
  // Toggles the row. The focus moves only when the row gets selected. _pressHitSelected is left as
  // OnLoseCapture cleared it, so the release does not reduce the selection to this row.
  if ((flags & kControl) && !single) {
    if (IsSelected(index)) {
      UnselectDataArray({index});
    } else {
      SelectDataArray({index});
      ActivateData(index);
      _focusIndex = index;
    }
    RecordPress(index, point);
    return;
  }
  // A press on a selected row changes nothing yet, since it may begin a drag of the whole
  // selection; OnLButtonUp decides. An unselected row is selected at once, so that a drag takes it
  // along.
  _pressHitSelected = IsSelected(index);
  _pressHitOnlySelected = _pressHitSelected && !OthersSelected(index);
  if (!_pressHitSelected) {
    ActivateData(index);
    UnselectAll();
    SelectDataArray({index});
    _focusIndex = index;
    Invalidate();
  }
  RecordPress(index, point);
}

void CRenderListCtrl::OnLButtonUp(unsigned, QPoint, unsigned) {
  if (_pressedIndex == None) return;
  const unsigned pressed = _pressedIndex;
  // A click without a drag on a row that was already selected: if it was the only one it is
  // renamed, otherwise it becomes the only one.
  if (!_dragging && _pressHitSelected) {
    if (_pressHitOnlySelected)
      SetRenameItem(pressed);
    else
      SelectOnly(pressed);
  } else if (GetHost() && GetHost()->GetDragImage() && _dropIndex != None && CanDrop(_dropIndex)) {
    // The drop must come before OnLoseCapture, which clears the dragged rows and the drop index.
    Drop(_dropIndex);
  }
  OnLoseCapture();
}

// Common end of a press, reached from the release and whenever capture is lost. It performs no
// drop itself, so a drag that loses capture is abandoned.
void CRenderListCtrl::OnLoseCapture() {
  ReleaseCapture();
  CControlHost* host = GetHost();
  if (host && host->GetDragImage()) {
    if (CDragAutoScroll* autoScroll = host->GetDragAutoScroll()) autoScroll->Stop();
    host->SetDragImage(nullptr);
  }
  _draggedIndices.clear();
  _dropIndex = None;
  _dragging = false;
  _pressHitSelected = false;
  _pressedIndex = None;
  Invalidate();
}

void CRenderListCtrl::OnRButtonUp(unsigned, QPoint point, unsigned part) {
  if (part != 0 && part != 0xFFFFFFFFu) {
    const unsigned index = IndexOfPart(part);
    // An unselected row becomes the only selection, so that the menu applies to the row clicked. A
    // selected row keeps the whole selection.
    if (index < GetCount() && !IsSelected(index)) {
      SelectOnly(index);
      if (CUserActionManager* actions = CUserActionManager::GetOrNot()) actions->AfterMessage();
    }
  }
  OnRightClickMenu(point, part);
}

unsigned CRenderListCtrl::FirstRenamable() {
  const unsigned count = GetCount();
  for (unsigned i = 0; i < count; ++i) {
    if (IsSelected(i) && CanRename(i)) return i;
  }
  return None;
}

void CRenderListCtrl::OnRightClickMenu(QPoint point, unsigned) {
  unsigned entries[] = {1047, 1057, CContextMenu::EntrySeparator, 1076, 0};
  // With no selected row that can be renamed, both rename entries and the separator go, which
  // leaves only the entry that selects all rows.
  if (FirstRenamable() == None) entries[0] = entries[1] = entries[2] = CContextMenu::EntryLeftOut;
  auto* menu = new CContextMenu(new CContextMenuCallback<CRenderListCtrl>(this), entries, 0, 0, 0, 0);
  menu->Open(point, nullptr);
}

void CRenderListCtrl::OnContextMenuClicked(unsigned, unsigned, unsigned id, void*) {
  switch (id) {
    case 1047: {
      // Looked up again, because the selection may have changed while the menu was open.
      const unsigned index = FirstRenamable();
      if (index != None) SetRenameItem(index);
      break;
    }
    case 1057:
      SetRenameToolItem();
      break;
    case 1076: {
      const unsigned count = GetCount();
      if (count == 0) break;
      std::vector<unsigned> all;
      // One more than the count, for the focus row that is added twice.
      all.reserve(count + 1);
      for (unsigned i = 0; i < count; ++i) all.push_back(i);
      // The focus item comes once more, last, so that the model ends on it.
      if (_focusIndex < count) all.push_back(_focusIndex);
      SelectDataArray(all);
      Invalidate();
      break;
    }
    default:
      break;
  }
}

bool CRenderListCtrl::OnKeyDown(int key, int, unsigned) {
  if (key != kF2) return false;
  const unsigned index = FirstRenamable();
  if (index != None) SetRenameItem(index);
  // The key counts as handled even when no selected row can be renamed.
  return true;
}

bool CRenderListCtrl::OnMouseWheel(unsigned, short delta, QPoint) {
  // A wheel notch is 120 units. A delta of 240 gives 2 notches and takes two steps off the
  // position, which scrolls towards the top.
  const int notches = delta / 120;
  SetScrollPos(0, GetScrollPos(0) - notches * GetScrollInfo(0).GetStep());
  return true;
}

// Makes the row the only selection and the focus even if it cannot be renamed. The edit is not
// created here: _renameIndex is the request that OnRefresh picks up.
void CRenderListCtrl::SetRenameItem(unsigned index) {
  UnselectAll();
  SelectDataArray({index});
  ActivateData(index);
  _focusIndex = index;
  if (CanRename(index)) {
    _renameIndex = index;
    Invalidate();
  }
}

void CRenderListCtrl::OnRefresh() {
  // Scrolling is settled before the edit is created, because the edit is placed by the draw
  // rectangle and the horizontal position. UpdateScroll may also move the focus, which
  // CreateRenameEdit then sets back to the renamed row.
  if (_scrollUpdateNeeded) {
    _scrollUpdateNeeded = false;
    UpdateScroll();
  }
  if (_renameIndex != None && !_renameEdit) CreateRenameEdit();
}

// Reads all row texts for the widest one, picks the focus row, then sets both bars. It is costly
// on long lists, which is why it waits behind _scrollUpdateNeeded.
void CRenderListCtrl::UpdateScroll() {
  const QRectangle initial = GetDrawRect();
  // Without any height there is nothing to lay out; OnResize raises the flag again.
  if (initial.Height() <= 0) return;
  const unsigned count = GetCount();
  int widest = 0;
  const unsigned oldFocus = _focusIndex;
  unsigned focus = None;
  for (unsigned i = 0; i < count; ++i) {
    QString text;
    GetString(i, text);
    widest = std::max(widest, TextWidth(text));
    // If several rows claim the focus, the last one wins; if none does, row 0 gets it, and an
    // empty list has None.
    if (IsDefaultFocus(i)) focus = i;
  }
  if (focus == None) focus = count > 0 ? 0 : None;
  _focusIndex = focus;
  const QRectangle icon = GetIconRect();
  _contentWidth = static_cast<unsigned>(std::max(
      0, widest + _indent + (icon.right - icon.left) + 3 + CHostServices::GetFontHeight(kTextFont) / 2));
  // Settle the bars: a shown bar narrows the client area, which may call for the other bar.
  bool vShown = false, hShown = false;
  // For example, 10 rows of height 20 fit a height of 200, but text that is too wide calls for the
  // horizontal bar. If that takes 16 pixels, only 184 / 20 = 9 rows fit and the next pass adds the
  // vertical bar. The guard ends the loop should the two keep changing each other.
  for (int guard = 0; guard < 4; ++guard) {
    const QRectangle draw = GetDrawRect();
    const int visible = draw.Height() / _itemHeight;
    // With a fade limit, long text fades instead of scrolling, so the range equals the width and
    // no horizontal bar is needed.
    const int range = _fadeLimit == NoFadeLimit ? static_cast<int>(_contentWidth) : draw.Width();
    const bool vNeed = static_cast<int>(count) > visible;
    const bool hNeed = range > draw.Width();
    if (vNeed == vShown && hNeed == hShown) break;
    if (vNeed != vShown) {
      vShown = vNeed;
      SetScrollInfo(0, GetScrollPos(0), visible, static_cast<int>(count), 3);
    }
    if (hNeed != hShown) {
      hShown = hNeed;
      const QRectangle d = GetDrawRect();
      SetScrollInfo(1, GetScrollPos(1), d.Width(), range, 3);
    }
  }
  const QRectangle draw = GetDrawRect();
  const int visible = std::max(draw.Height() / _itemHeight, 0);
  const int range = _fadeLimit == NoFadeLimit ? static_cast<int>(_contentWidth) : draw.Width();
  int position = GetScrollPos(0);
  // Scrolls to the focus row only when it changed, so that an update does not undo the user's
  // scrolling. With 10 visible rows at position 0, a new focus on row 12 moves the position to 12
  // - 10 + 1 = 3, which makes it the last whole row.
  if (count > 0 && _focusIndex != oldFocus && _focusIndex != None) {
    const int f = static_cast<int>(_focusIndex);
    if (f < position) position = f;
    if (visible > 0 && f >= position + visible - 1 && f > position) position = f - visible + 1;
  }
  // Set again in any case: the loop touches a bar only when its need changes, so the final sizes
  // and the new position may not be in yet.
  SetScrollInfo(0, position, visible, static_cast<int>(count), 3);
  SetScrollInfo(1, GetScrollPos(1), draw.Width(), range, 3);
  Invalidate();
}

void CRenderListCtrl::CreateRenameEdit() {
  // UpdateScroll may just have given the focus to another row.
  _focusIndex = _renameIndex;
  const QRectangle draw = GetDrawRect();
  const QRectangle icon = GetIconRect();
  const int iconWidth = icon.right - icon.left + 1;
  // Starts from the same x as Paint, so the edit follows the horizontal scroll position. Its top
  // is in content coordinates like the rows.
  int x = draw.left + _leftMargin - GetScrollPos(1) + iconWidth;
  if (iconWidth != 0) x += CRenderEngine::RenderListCtrlWidthOffset;
  _renameEdit = new CRenameEdit<CRenderListCtrl>(
      this, TextFont(),
      CRenderEdit::EditFramed | CRenderEdit::EditLightStyle | CRenderEdit::EditRenameInPlace);
  _renameEdit->MoveWindow(x - CRenderEngine::RenderListCtrlWidthOffset,
                          static_cast<int>(_renameIndex) * _itemHeight);
  // At least one pixel each way, even when the text starts beyond the right edge.
  _renameEdit->ResizeWindow(std::max(draw.right + 1 - draw.left - x, 1), std::max(_itemHeight - 1, 1));
  QString text;
  GetString(_renameIndex, text);
  _renameEdit->SetString(text);
  _renameEdit->SetFocus();
  Invalidate();
}

// Takes the edit's text as the new name. Empty text is refused like spaces, since it has 0 spaces
// in 0 characters. The index is cleared after Rename, which needs it, and the edit is only
// forgotten here, not deleted. A new name may be wider, so the bars are recomputed.
void CRenderListCtrl::OnRenameValidated(const QString& text) {
  if (_renameIndex == None) return;
  // A name of spaces only keeps the old name.
  if (text.count(QLatin1Char(' ')) != text.size()) Rename(_renameIndex, text);
  _renameIndex = None;
  _renameEdit = nullptr;
  _scrollUpdateNeeded = true;
  Invalidate();
}

// The edit went away without a result: the name stays, and clearing the index keeps OnRefresh from
// creating another edit.
void CRenderListCtrl::OnRenameEditGone() {
  _renameIndex = None;
  _renameEdit = nullptr;
}

void CRenderListCtrl::OnMouseMove(unsigned flags, QPoint point, unsigned part) {
  CRenderControl::OnMouseMove(flags, point, part);
  if (_pressedIndex == None) return;
  if (!_dragging) {
    const QPoint d = point - _pressPoint;
    // The horizontal and vertical distances are added: with a start distance of 10, a move of 6 by
    // 4 begins a drag. Once begun it lasts until OnLoseCapture, even if the pointer returns.
    if (std::abs(d.x()) + std::abs(d.y()) < QApplication::startDragDistance()) return;
    _dragging = true;
  }
  const unsigned count = GetCount();
  // Collected afresh on each move, so the list follows the current selection and what may be
  // dragged.
  _draggedIndices.clear();
  for (unsigned i = 0; i < count; ++i) {
    if (CanDrag(i) && IsSelected(i)) _draggedIndices.push_back(i);
  }
  // With nothing to drag, _dragging stays set, so the release does not count as a click and starts
  // no rename.
  if (_draggedIndices.empty()) return;
  CControlHost* host = GetHost();
  // The picture is made once, on the first move that has rows to drag.
  if (host && !host->GetDragImage()) MakeDragPicture();
  _dropIndex = None;
  if (part != 0xFFFFFFFFu) {
    QPoint local = point;
    ScreenToControl(local);
    _dropIndex =
        DropIndexAt(local.y(), _itemHeight, GetScrollPos(0), count, (GetStyle() & StyleDropOntoItems) != 0);
  }
  SetHover(_dropIndex == None || !CanDrop(_dropIndex));
  SetCursorMode();
  Invalidate();
}

// Needs _draggedIndices to be filled. The rows are painted one below another from the top of the
// picture, wherever they stand in the list.
void CRenderListCtrl::MakeDragPicture() {
  CControlHost* host = GetHost();
  if (!host) return;
  const unsigned n = static_cast<unsigned>(_draggedIndices.size());
  const QRectangle draw = GetDrawRect();
  const int width = dragpicture::PictureWidth(draw.Width());
  const bool made = dragpicture::Make(*host, width, dragpicture::PictureRows(n) * _itemHeight, [&] {
    const unsigned painted = dragpicture::PaintedRows(n);
    for (unsigned k = 0; k < painted; ++k) {
      const int top = static_cast<int>(k) * _itemHeight;
      PaintItem(_draggedIndices[k], QRectangle(0, top, GetWindowRect().Width() - 1, top + _itemHeight - 1),
                0);
    }
    // With more than five rows, the fifth line of the picture shows dots.
    if (n > 5) {
      if (CRenderingFont* font = TextFont())
        font->PaintText(QStringLiteral("..."), 0, 4 * _itemHeight, CInterfaceDrawEngine::colorBlack, 1.f);
    }
  });
  (void)made;
  if (CDragAutoScroll* autoScroll = host->GetDragAutoScroll()) autoScroll->Start(this, 0, _itemHeight);
}

// The order of numbering is what IndexOfPart undoes: the background first, then the rows from the
// scroll position down. The rectangles use the full row height, so no gap between rows falls
// through to the background.
void CRenderListCtrl::PaintPick(unsigned& pickId) {
  const QRectangle draw = GetDrawRect();
  controlpaint::PickRects rects;
  rects.Add(draw, pickId++);
  const unsigned count = GetCount();
  const int first = GetScrollPos(0);
  for (unsigned i = static_cast<unsigned>(first); i < count; ++i) {
    const int top = static_cast<int>(i) * _itemHeight;
    if (top > draw.bottom) break;
    rects.Add(QRectangle(draw.left, top, draw.right, top + _itemHeight - 1), pickId++);
  }
  rects.Draw();
}

void CRenderListCtrl::Paint() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  // Rows are laid out in content coordinates; the draw rectangle arrives moved by the offset.
  const QRectangle draw = GetDrawRect();
  if (!(GetStyle() & StyleNoBackground)) {
    engine->DrawRect(draw, CInterfaceDrawEngine::colorBlack);
    rowpaint::DrawBackgroundImage(_backgroundImage, draw, GetLocalRect());
  }
  const int x = draw.left + _leftMargin - GetScrollPos(1);
  const unsigned count = GetCount();
  const bool frame = !(GetStyle() & (StyleNoFocusFrame | StyleSingleSelection));
  for (unsigned i = static_cast<unsigned>(GetScrollPos(0)); i < count; ++i) {
    const QRectangle row = RowRect(i);
    // Tests the top edge, so a row cut off at the bottom is still painted.
    if (row.top > draw.bottom) break;
    PaintItem(i, row, x);
    if (i == _focusIndex && frame) OutlineRect(row, FocusFrameColor);
  }
  if (_dragging && _dropIndex != None) {
    if (GetStyle() & StyleDropOntoItems) {
      // Outlines one row for each dragged row, from the drop row down. Three rows dragged onto row
      // 4 of 6 outline rows 4 and 5; the third would be past the end.
      for (unsigned k = 0; k < _draggedIndices.size(); ++k) {
        if (_dropIndex + k < count) OutlineRect(RowRect(_dropIndex + k), FocusFrameColor);
      }
    } else {
      // A thin bar on the boundary above the drop row. For a drop index equal to the count it lies
      // under the last row.
      const int t = static_cast<int>(_dropIndex) * _itemHeight;
      OutlineRect(QRectangle(draw.left, t - 1, draw.right, t), CInterfaceDrawEngine::colorHighlight);
    }
  }
  engine->SetColor(CRenderEngine::_colorReset);
}

// Also paints the drag picture, so the position comes from `rect` and `x`, not from the index.
void CRenderListCtrl::PaintItem(unsigned index, QRectangle const& rect, int x) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  const bool selected = IsSelected(index);
  RGBAi colour = selected ? CInterfaceDrawEngine::colorSelectedItem : CInterfaceDrawEngine::colorText;
  // May replace the default colour, but the black of a selected focus row below still overrides
  // it.
  GetTextColor(index, colour);
  QString text;
  GetString(index, text);
  if (selected) {
    const int limit = (GetStyle() & StyleFullWidthSelection) ? NoFadeLimit : _fadeLimit;
    QRectangle band = rect;
    // The band ends one row height before the fade limit and a gradient fills the rest. With
    // height 20, limit 100 and a right edge of 199, the band ends at 79 and the gradient covers 80
    // to 99. The wider type keeps the sums from overflowing.
    const long long bandEnd =
        std::min<long long>(static_cast<long long>(limit) - _itemHeight, rect.right + 1LL);
    band.right = static_cast<int>(bandEnd) - 1;
    const RGBAi fill =
        index == _focusIndex ? CInterfaceDrawEngine::colorHighlight : CInterfaceDrawEngine::colorShade;
    // A small limit can leave no room for the solid part; then only the gradient is drawn.
    if (band.right >= band.left) engine->DrawRect(band, fill);
    if (limit != NoFadeLimit) {
      engine->DrawHorizontalGradientRect(
          QRectangle(band.right + 1, rect.top, band.right + _itemHeight, rect.bottom),
          CInterfaceDrawEngine::colorHighlight, CInterfaceDrawEngine::colorBackTop, true);
    }
    if (index == _focusIndex) colour = CInterfaceDrawEngine::colorBlack;
  }
  // The text moves right only if an icon was drawn.
  if (DrawIcon(index, x, rect.top, colour)) x += CRenderEngine::RenderListCtrlWidthOffset;
  CRenderingFont* font = TextFont();
  // The name is left out while the edit covers it. Until OnRefresh has created the edit, the row
  // still shows its text.
  if (font && !(_renameIndex == index && _renameEdit)) {
    const float limit = _fadeLimit == NoFadeLimit ? 3.0e38f : static_cast<float>(_fadeLimit);
    rowpaint::PaintFadingText(text, x, rect.top + (_itemHeight - font->GetLineHeight()) / 2 + 1, colour,
                              limit, GetWindowRect().left);
  }
  QRectangle inner = rect;
  inner.left += 1;
  inner.right -= 1;
  // Called last, so what it draws lies over the band, icon and text.
  DrawItem(inner, index, colour);
}
