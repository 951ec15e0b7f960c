/*
 * Draws the current layer's keys as a scrolling column of cells and turns mouse input into user
 * actions that select, move, copy or mark them. Sync follows the dialog manager's current layer
 * and runs at every refresh and paint; change notices only set flags, which Sync later turns into
 * rebuilt edits and a new scroll position. Pick ids link painting to input: row k is painted with
 * part k + 1, and the handlers subtract one. A press starts a gesture that becomes a drag or a
 * click, and OnLoseCapture ends it in either case.
 */
#include "animeditors/RenderKeyList.h"

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/Animation.h"
#include "animeditors/StackerKeyActions.h"
#include "animeditors/StackerKeyEdits.h"
#include "animeditors/StackerSelectionActions.h"
#include "animeditors/internal/StackerCommandSupport.h"
#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/actions/UserActionManager.h"
#include "objectmodel/Atom.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "ui/controls/ContextMenu.h"
#include "ui/controls/ContextMenuCallback.h"
#include "ui/core/ControlHost.h"
#include "ui/core/ControlPaint.h"
#include "ui/core/DragAutoScroll.h"
#include "ui/core/DragPicture.h"
#include "ui/core/HostServices.h"
#include "ui/dialogs/DialogManager.h"

#include <QApplication>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr unsigned kNameText = 692;  // "Keyframes for currently selected layer"
constexpr int kKeyFontSlot = 3;
constexpr unsigned kShift = 0x4;
constexpr unsigned kControl = 0x8;
// The part value the handlers treat as outside the list: a press there is ignored, and a drag over
// it has no drop row.
constexpr unsigned kElsewhere = 0xFFFFFFFFu;

const CAtom& CurrentTimeAtom() {
  static const CAtom atom("CurrentTime");
  return atom;
}

// Falls back to the host's font height when there is no key font, so the constructor and
// GetRowHeight still get a usable measure.
int LineHeight() {
  const CRenderingFont* font = CRenderKeyList::GetKeyFont();
  return font ? font->GetLineHeight() : CHostServices::GetFontHeight(kKeyFontSlot);
}

// The key cell of row `row` in list coordinates.
QRectangle CellRect(const QRectangle& client, int row, int rowHeight) {
  // Edges are inclusive: a client from 0 to 199 has its centre at 100, and a list width of 60 then
  // gives a cell from 40 to 159, which is 120 pixels. The height is kept at 1 or more even when
  // the offsets use up the row.
  const int centre = (client.left + client.right + 1) / 2;
  const int top = row * rowHeight + CRenderEngine::StackerKeysHeightOffset;
  const int height = std::max(rowHeight - 2 * CRenderEngine::StackerKeysHeightOffset, 1);
  return QRectangle(centre - CRenderEngine::StackerKeyListWidth, top,
                    centre + CRenderEngine::StackerKeyListWidth - 1, top + height - 1);
}

// Used for both halves of a click: `press` is true when the button goes down and false when it
// comes up without a drag. Only the Shift and Control bits of `flags` reach the command.
void RunSelectKeys(CAnimStack* stack, unsigned key, unsigned flags, bool press) {
  CUserActionManager::Get()->ExecuteAction(
      CActionSelectKeys::ActionInfo,
      CParamList(4, new CParameterDirect<CAnimStack*>(stack), new CParameterDirect<unsigned int>(key),
                 new CParameterDirect<unsigned int>(flags & (kShift | kControl)),
                 new CParameterDirect<bool>(press)),
      nullptr);
}

}  // namespace

CRenderKeyList::CRenderKeyList(CRenderControl* parent) : CRenderControl(parent, CLocalString(kNameText)) {
  ModifyStyle(StyleVScroll, StyleVisible);
  // The key sign sets the scale: its height becomes the key font's line height plus the key top
  // offset; the other signs follow at that scale.
  const int height = CRenderEngine::StackerKeyTopOffset + LineHeight();
  _eye = controlpaint::LoadImage(QStringLiteral("Eye.png"), CRenderEngine::ResourcesScale * 0.5f);
  // Loaded at scale 1 just to learn the picture's own height. With a height of 40 and a wanted
  // height of 20, all four signs are then loaded at 0.5. Without a usable height they are not
  // loaded here, which also avoids a division by zero.
  const InterfaceTexture* natural = controlpaint::LoadImage(QStringLiteral("Stack_Key_Sign.png"), 1.f);
  if (!natural || natural->height <= 0 || height <= 0) return;
  const float scale = static_cast<float>(height) / static_cast<float>(natural->height);
  _keySign = controlpaint::LoadImage(QStringLiteral("Stack_Key_Sign.png"), scale);
  _breakdownSign = controlpaint::LoadImage(QStringLiteral("Stack_Breakdown_Sign.png"), scale);
  _spaceSwitchSign = controlpaint::LoadImage(QStringLiteral("Stack_SpSw_Sign.png"), scale);
  _musicSign = controlpaint::LoadImage(QStringLiteral("Stack_Music_Sign.png"), scale);
}

CRenderingFont* CRenderKeyList::GetKeyFont() {
  return CHostServices::GetFont(kKeyFontSlot);
}

int CRenderKeyList::GetRowHeight() const {
  // Never below 1, because DropIndexAt, UpdateEdits, ScrollToCurrentKey and RowInView divide by
  // it.
  return std::max(CRenderEngine::StackerKeysHeight + LineHeight(), 1);
}

// Counts rows as the looping layer shows them, which need not equal the size of the time array.
// Code that indexes that array for a drag or drop therefore checks GetTimeArraySize instead.
int CRenderKeyList::GetRowCount() const {
  const CAnimStack* stack = _stack.Get();
  return stack ? std::max(stack->GetNbKeysConsideringLoop(), 0) : 0;
}

// Finds the row boundary nearest to `y`, which is relative to the control, so the scroll position
// is added. With rows of 20 and no scroll, y = 29 gives boundary 1 and y = 30 gives boundary 2.
unsigned CRenderKeyList::DropIndexAt(int y) const {
  const CAnimStack* stack = _stack.Get();
  if (!stack) return NoIndex;
  const int h = GetRowHeight();
  const int rows = GetRowCount();
  const int boundary =
      std::clamp((y + h / 2) / h + const_cast<CRenderKeyList*>(this)->GetScrollPos(0), 0, rows);
  // The clamp allows the boundary below the last row, but a drop needs an entry at its index, so a
  // boundary past the time array is refused.
  if (static_cast<uint32_t>(boundary) >= stack->GetTimeArraySize()) return NoIndex;
  return static_cast<unsigned>(boundary);
}

// False without a selection, and for an entry beyond the selection array, which may be shorter
// than the list.
bool CRenderKeyList::IsSelected(unsigned entry) const {
  const CAnimStackSelection* selection = stackercommands::SelectionOf(_stack.Get());
  return selection && entry < selection->GetSelectionArray().size() &&
         selection->GetSelectionArray()[entry] != 0;
}

// Brings the list in line with the current layer. A change of animation alone only asks for a
// scroll, while a change of layer also rebuilds the edits. The list hides itself when there is no
// layer.
void CRenderKeyList::Sync() {
  CDialogManager* manager = CDialogManager::GetOrNot();
  auto* current = dynamic_cast<CAnimStack*>(manager ? manager->GetCurrentStack() : nullptr);
  CAnimation* animation = current ? current->GetAnimation() : nullptr;
  if (animation != _animation.Get()) {
    _animation = animation;
    _scrollToCurrent = true;
  }
  if (current != _stack.Get()) {
    // Pressed and dragged key indices refer to the old layer, so the gesture has to end before
    // `_stack` changes.
    if (HasCapture()) OnLoseCapture();
    _stack = current;
    _editsDirty = true;
    _scrollToCurrent = true;
  }
  if (IsVisible() != (current != nullptr)) Show(current != nullptr);
  UpdateEdits();
  // Comes after UpdateEdits, which sets the scroll range for the new row count. Without a layer
  // the request stays pending until there is one.
  if (_scrollToCurrent && current) {
    _scrollToCurrent = false;
    ScrollToCurrentKey();
  }
}

void CRenderKeyList::OnRefresh() {
  Sync();
}

// Adjusts the edits to the row count, then places them and resets the scroll range. It returns at
// once unless something marked the edits dirty, so calling it from every paint is cheap.
void CRenderKeyList::UpdateEdits() {
  if (!_editsDirty) return;
  _editsDirty = false;
  const CAnimStack* stack = _stack.Get();
  const int rows = GetRowCount();
  const bool lengths = stack && stack->KeysHaveOwnLength();
  const size_t timeCount = static_cast<size_t>(rows);
  // Keys with their own length get one edit per row; otherwise there is one per gap between
  // neighbours. Five rows give five length edits or four gap edits, and zero rows give none.
  const size_t gapCount = static_cast<size_t>(lengths ? rows : std::max(rows - 1, 0));
  // Edits are added and removed at the back only, so the index each one was built with stays equal
  // to its place in the vector.
  while (_timeEdits.size() > timeCount) {
    _timeEdits.back()->DestroyWindow();
    _timeEdits.pop_back();
  }
  while (_timeEdits.size() < timeCount)
    _timeEdits.push_back(new CRenderKeyTimeEdit(this, static_cast<unsigned>(_timeEdits.size())));
  while (_gapEdits.size() > gapCount) {
    _gapEdits.back()->DestroyWindow();
    _gapEdits.pop_back();
  }
  while (_gapEdits.size() < gapCount)
    _gapEdits.push_back(new CRenderKeyGapEdit(this, static_cast<unsigned>(_gapEdits.size())));

  const QRectangle client = GetClientRect();
  const int h = GetRowHeight();
  const int centre = (client.Width()) / 2;
  const int editHeight = CHostServices::GetFontHeight(kKeyFontSlot) + 4;
  const int offset = CRenderEngine::StackerKeysHeightOffset;
  const int timeWidth = std::max(centre - CRenderEngine::StackerTimeEditsWidthOffset, 1);
  // Centres each edit in its cell: with rows of 40, an offset of 4 and an edit height of 16, the
  // first edit starts at 4 + (40 - 8 - 16) / 2 = 12 and ends at 28. Positions are in unscrolled
  // list coordinates.
  for (size_t k = 0; k < _timeEdits.size(); ++k) {
    CRenderKeyTimeEdit* edit = _timeEdits[k];
    edit->MoveWindow(CRenderEngine::StackerTimeEditsLeftOffset,
                     static_cast<int>(k) * h + offset + (h - 2 * offset - editHeight) / 2);
    edit->ResizeWindow(timeWidth, editHeight);
    edit->SetRefresh();
  }
  const int gapLeft = centre + CRenderEngine::StackerGapEditsWidthOffset;
  const int gapWidth =
      std::max(client.Width() - CRenderEngine::StackerGapEditsWidthOffsetOnOffset - gapLeft, 1);
  for (size_t i = 0; i < _gapEdits.size(); ++i) {
    CRenderKeyGapEdit* edit = _gapEdits[i];
    // A length edit sits inside its own row, while gap edit i straddles the boundary between rows
    // i and i + 1. With rows of 40, offset 4 and edit height 16, the first gap edit starts at 40 +
    // 4 - 8 = 36.
    const int y = lengths ? static_cast<int>(i) * h + CRenderEngine::StackerKeysHeightOffsetAudio
                          : static_cast<int>(i + 1) * h + offset - editHeight / 2;
    edit->MoveWindow(gapLeft, y);
    edit->ResizeWindow(gapWidth, editHeight);
    edit->SetRefresh();
  }
  const QRectangle draw = GetDrawRect();
  const int page = std::max(draw.Height() / h, 0);
  SetScrollInfo(0, GetScrollPos(0), page, rows, 1);
  Invalidate();
}

void CRenderKeyList::ScrollToCurrentKey() {
  const CAnimStack* stack = _stack.Get();
  if (!stack) return;
  const int rows = GetRowCount();
  const int32_t current = stackercommands::CurrentTimeOf(stack);
  int first = 0, last = 0;
  // Relies on ascending times. An exact hit asks for that one row; a time between two keys asks
  // for both, so with keys at 0, 10 and 20 a time of 15 gives rows 1 and 2.
  for (int k = 0; k < rows; ++k) {
    const int32_t time = stack->Time(static_cast<uint32_t>(k));
    if (time == current) {
      first = last = k;
      break;
    }
    if (time > current) {
      first = std::max(k - 1, 0);
      last = k;
      break;
    }
  }
  const int position = GetScrollPos(0);
  const int page = std::max(GetDrawRect().Height() / GetRowHeight(), 1);
  // Scrolls no further than needed, and not at all when the rows are already in view. With a page
  // of 5 at position 0, a last row of 7 moves the list to 3, which shows rows 3 to 7.
  if (first < position)
    SetScrollPos(0, first);
  else if (last >= position + page)
    SetScrollPos(0, last - page + 1);
}

// Converts the scroll position from rows to pixels: position 3 with rows of 40 shifts the content
// up by 120.
QPoint CRenderKeyList::GetDrawOffset() {
  return QPoint(0, -GetScrollPos(0) * GetRowHeight());
}

// The range reaches one row above the scroll position because the edit of that row's gap hangs
// across the boundary below it. With position 2, rows of 40 and a draw height of 100, rows 1 to 4
// count as in view.
bool CRenderKeyList::RowInView(int row) const {
  auto* self = const_cast<CRenderKeyList*>(this);
  const int first = self->GetScrollPos(0) - 1;
  const int last = self->GetScrollPos(0) + self->GetDrawRect().Height() / GetRowHeight();
  return row >= first && row <= last;
}

void CRenderKeyList::RenderUsefulChildren() {
  for (CRenderKeyTimeEdit* edit : _timeEdits)
    if (RowInView(static_cast<int>(edit->GetIndex()))) edit->Render();
  for (CRenderKeyGapEdit* edit : _gapEdits)
    if (RowInView(static_cast<int>(edit->GetIndex()))) edit->Render();
}

// Must use the same row test as RenderUsefulChildren, so that an edit can be picked exactly when
// it is rendered.
void CRenderKeyList::RenderPickUsefulChildren(unsigned& pickId, bool flag) {
  for (CRenderKeyTimeEdit* edit : _timeEdits)
    if (RowInView(static_cast<int>(edit->GetIndex()))) edit->RenderPick(pickId, flag);
  for (CRenderKeyGapEdit* edit : _gapEdits)
    if (RowInView(static_cast<int>(edit->GetIndex()))) edit->RenderPick(pickId, flag);
}

void CRenderKeyList::PaintPick(unsigned& pickId) {
  const QRectangle draw = GetDrawRect();
  const unsigned base = pickId;
  controlpaint::PaintPickRect(draw, pickId);
  const int rows = GetRowCount();
  const int h = GetRowHeight();
  const int first = GetScrollPos(0);
  const QRectangle client = GetClientRect();
  for (int k = first; k < rows; ++k) {
    const QRectangle cell = CellRect(client, k, h);
    if (cell.top > draw.bottom) break;
    // Computed from the row and not from the previous id, so that scrolling does not change a
    // key's part: at scroll position 3 the first cell gets base + 4, which the mouse handlers read
    // as key 3.
    pickId = base + 1 + static_cast<unsigned>(k);
    controlpaint::PaintPickRect(cell, pickId);
  }
  // Reserves ids for the rows that were not painted too, so the ids that follow do not depend on
  // the scroll position.
  pickId = std::max(pickId, base + 1 + static_cast<unsigned>(rows));
}

void CRenderKeyList::Paint() {
  // Comes first because it can replace `_stack`, rebuild the edits and move the scroll position,
  // all of which are read below.
  Sync();
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  CAnimStack* stack = _stack.Get();
  if (!engine || !stack) return;
  const QRectangle draw = GetDrawRect();
  const QRectangle client = GetClientRect();
  const int h = GetRowHeight();
  const int rows = GetRowCount();
  const uint32_t entries = stack->GetTimeArraySize();
  const int32_t current = stackercommands::CurrentTimeOf(stack);
  const RGBAi stackColor = stack->GetColor();
  const CAnimStackSelection* selection = stackercommands::SelectionOf(stack);
  // A named empty vector, since `selected` is a reference and needs something that lives as long
  // as the painting does.
  const std::vector<uint8_t> none;
  const std::vector<uint8_t>& selected = selection ? selection->GetSelectionArray() : none;
  const auto isSelected = [&](int k) {
    return k >= 0 && static_cast<size_t>(k) < selected.size() && selected[k];
  };
  const bool gaps = !stack->KeysHaveOwnLength() && entries >= 2;
  const int first = GetScrollPos(0);
  int lastDrawn = first - 1;
  for (int k = first; k < rows; ++k) {
    const QRectangle cell = CellRect(client, k, h);
    if (cell.top > draw.bottom) break;
    lastDrawn = k;
    const int32_t time = stack->Time(static_cast<uint32_t>(k));
    const int mid = (cell.top + cell.bottom) / 2;
    // The gap column: selected gaps filled, then the bracket joining the row middles.
    if (gaps && k >= 1) {
      // Rows are equally high, so the previous row's middle is one row height up, even when that
      // row is scrolled out of view.
      const int prevMid = mid - h;
      const QRectangle band(cell.right + 2, prevMid,
                            cell.right + 2 + CRenderEngine::StackerGapEditsWidthOffset / 2, mid);
      // The gap between keys k - 1 and k takes its highlight from the selection of key k, the
      // later of the two.
      if (isSelected(k)) engine->DrawRect(band, CInterfaceDrawEngine::colorHighlight);
      const RGBAi line = isSelected(k) ? CInterfaceDrawEngine::colorText : CInterfaceDrawEngine::colorMid;
      engine->DrawRect(QRectangle(band.right - 1, prevMid, band.right, mid), line);
      engine->DrawRect(QRectangle(band.left, prevMid, band.right, prevMid), line);
      engine->DrawRect(QRectangle(band.left, mid, band.right, mid), line);
    }
    RGBAi keyColor = stackColor;
    RGBAi textColor = CInterfaceDrawEngine::colorText;
    const unsigned mark = stack->GetTimeArray()[static_cast<uint32_t>(k)].Flags;
    stack->StackerDrawKey(this, k, cell, keyColor, textColor, mark, isSelected(k));
    // The tick toward the time edit.
    engine->DrawRect(
        QRectangle(cell.left - CRenderEngine::StackerKeysTimeKeysLinesLenght, mid, cell.left - 1, mid),
        stackColor);
    if (time == current && _eye) {
      const int top = mid - _eye->height / 2;
      controlpaint::DrawTextureTinted(
          _eye, QRectangle(cell.left, top, cell.left + _eye->width - 1, top + _eye->height - 1),
          CInterfaceDrawEngine::colorText);
    }
    // Marks where the current time falls between keys. With keys at 10 and 20, a time of 15 draws
    // a bar above row 1 and a time of 5 one above row 0; a time of exactly 10 draws no bar, only
    // the eye on row 0.
    const bool before =
        k == 0 ? current < time : (stack->Time(static_cast<uint32_t>(k - 1)) < current && current < time);
    if (before)
      engine->DrawRect(QRectangle(cell.left, cell.top - 2, cell.right, cell.top - 1),
                       CInterfaceDrawEngine::colorHighlight);
  }
  // A time past the last key puts the bar below the final row, if that row was reached. The test
  // for `rows > 0` matters: in an empty list at position 0 both sides of the first comparison are
  // -1.
  if (lastDrawn == rows - 1 && rows > 0 && current > stack->Time(static_cast<uint32_t>(rows - 1))) {
    const QRectangle cell = CellRect(client, rows - 1, h);
    engine->DrawRect(QRectangle(cell.left, cell.bottom + 1, cell.right, cell.bottom + 2),
                     CInterfaceDrawEngine::colorHighlight);
  }
  // The insertion line lies on the boundary above the drop row. The small plus beside it appears
  // while Control is held, when a drop copies instead of moving.
  if (_dropIndex != NoIndex) {
    const QRectangle cell = CellRect(client, static_cast<int>(_dropIndex), h);
    const int y = static_cast<int>(_dropIndex) * h;
    engine->DrawRect(QRectangle(cell.left - 4, y - 1, cell.right + 4, y),
                     CInterfaceDrawEngine::colorHighlight);
    if (_controlHeld) {
      const int x = cell.left - 10;
      engine->DrawRect(QRectangle(x - 3, y - 1, x + 3, y), CInterfaceDrawEngine::colorHighlight);
      engine->DrawRect(QRectangle(x - 1, y - 4, x, y + 3), CInterfaceDrawEngine::colorHighlight);
    }
  }
  engine->SetColor(CRenderEngine::_colorReset);
}

void CRenderKeyList::OnResize() {
  CRenderControl::OnResize();
  // The edits' positions and widths derive from the client size, so they are laid out again even
  // though no key changed.
  _editsDirty = true;
  UpdateEdits();
}

QString CRenderKeyList::GetToolTipText(unsigned) {
  const CAnimStack* stack = _stack.Get();
  return stack ? stack->GetKeyListToolTipText() : QString(CLocalString(kNameText));
}

void CRenderKeyList::OnSelectionChanged() {
  Invalidate();
}

// ---- Mouse ----

void CRenderKeyList::OnLButtonDown(unsigned flags, QPoint point, unsigned part) {
  CAnimStack* stack = _stack.Get();
  if (!stack || part == 0 || part == kElsewhere) return;
  const unsigned key = part - 1;
  if (static_cast<int>(key) >= GetRowCount()) return;
  // Runs on the press, before any drag, because OnMouseMove collects the dragged keys from the
  // selection.
  RunSelectKeys(stack, key, flags, true);
  SetCapture();
  _pressPoint = point;
  _pressedKey = key;
  _dragging = false;
  _controlHeld = (flags & kControl) != 0;
}

void CRenderKeyList::OnMouseMove(unsigned flags, QPoint point, unsigned part) {
  CRenderControl::OnMouseMove(flags, point, part);
  CAnimStack* stack = _stack.Get();
  if (_pressedKey == NoIndex || !stack) return;
  _controlHeld = (flags & kControl) != 0;
  if (!_dragging) {
    // The distance is the sum of both axes: with a start distance of 10, a move of 6 across and 4
    // down begins the drag.
    const QPoint d = point - _pressPoint;
    if (std::abs(d.x()) + std::abs(d.y()) < QApplication::startDragDistance()) return;
    // The final entry (the loop key of a looping layer) never starts a drag.
    if (_pressedKey + 1 >= stack->GetTimeArraySize()) return;
    _dragging = true;
    _draggedKeys.clear();
    const CAnimStackSelection* selection = stackercommands::SelectionOf(stack);
    const uint32_t entries = stack->GetTimeArraySize();
    if (selection) {
      const std::vector<uint8_t>& bytes = selection->GetSelectionArray();
      // Leaves out the final entry even when it is selected, as four entries allow only keys 0 to
      // 2. The set is fixed once, when the drag begins.
      for (uint32_t k = 0; k + 1 < entries && k < bytes.size(); ++k)
        if (bytes[k]) _draggedKeys.push_back(k);
    }
    MakeDragPicture();
  }
  // Worked out anew at each move, so leaving the list clears the target and a release there
  // changes nothing.
  _dropIndex = NoIndex;
  if (part != kElsewhere) {
    QPoint local = point;
    ScreenToControl(local);
    _dropIndex = DropIndexAt(local.y());
  }
  Invalidate();
}

void CRenderKeyList::MakeDragPicture() {
  CControlHost* host = GetHost();
  CAnimStack* stack = _stack.Get();
  if (!host || !stack) return;
  const unsigned n = static_cast<unsigned>(_draggedKeys.size());
  const int line = LineHeight();
  const int rowHeight = CRenderEngine::StackerKeyHeightGap + line;
  const int width = dragpicture::PictureWidth(2 * CRenderEngine::StackerKeyListWidth);
  // The picture is at most five rows high however many keys are dragged. When the dots are shown,
  // they take the fifth row, hence the factor 4 below.
  dragpicture::Make(*host, width, static_cast<int>(std::min(n, 5u)) * rowHeight, [&] {
    const unsigned cells = DragPictureCells(n);
    for (unsigned k = 0; k < cells; ++k) {
      const int top = static_cast<int>(k) * rowHeight;
      RGBAi keyColor = stack->GetColor();
      RGBAi textColor = CInterfaceDrawEngine::colorText;
      const unsigned key = _draggedKeys[k];
      stack->StackerDrawKey(this, static_cast<int>(key), QRectangle(0, top, width - 1, top + rowHeight - 2),
                            keyColor, textColor, stack->GetTimeArray()[key].Flags, true);
    }
    if (DragPictureHasMore(n)) {
      if (CRenderingFont* font = GetKeyFont()) {
        QRectangle box;
        font->ComputeTextBox(QStringLiteral("..."), box);
        font->PaintText(QStringLiteral("..."), (width - box.Width()) / 2,
                        4 * rowHeight + CRenderEngine::StackerTooManyLinesTopOffset,
                        CInterfaceDrawEngine::colorText);
      }
    }
  });
  if (CDragAutoScroll* autoScroll = host->GetDragAutoScroll()) autoScroll->Start(this, 0, GetRowHeight());
}

// Ends the gesture in one of three ways: a drag with a valid target moves or copies the keys, a
// drag without one does nothing, and a press that never became a drag completes the click.
void CRenderKeyList::OnLButtonUp(unsigned flags, QPoint, unsigned) {
  CAnimStack* stack = _stack.Get();
  if (_pressedKey == NoIndex) return;
  if (stack) {
    if (_dragging) {
      if (_dropIndex != NoIndex && !_draggedKeys.empty()) {
        // The command receives a pointer to this list, so it must outlive the call. It is separate
        // from `_draggedKeys`, which OnLoseCapture clears.
        std::vector<unsigned int> keys(_draggedKeys.begin(), _draggedKeys.end());
        // Copy or move is decided by the Control state at release, not by the state at the press.
        const CUserActionInfoBase& info =
            (flags & kControl) ? static_cast<const CUserActionInfoBase&>(CActionStackerCopyKeys::ActionInfo)
                               : CActionStackerMoveKeys::ActionInfo;
        CUserActionManager::Get()->ExecuteAction(
            info,
            CParamList(3, new CParameterDirect<CAnimStack*>(stack),
                       new CParameterDirect<unsigned int>(_dropIndex),
                       new CParameterDirect<std::vector<unsigned int>*>(&keys)),
            nullptr);
      }
    } else {
      RunSelectKeys(stack, _pressedKey, flags, false);
    }
  }
  OnLoseCapture();
}

// The common end of a gesture, also called by Sync when the layer changes. The drag image is
// removed before `_dragging` is reset, since that flag tells whether there is one.
void CRenderKeyList::OnLoseCapture() {
  _draggedKeys.clear();
  CControlHost* host = GetHost();
  if (host) {
    // The host's auto-scroll is shared, so it is stopped only when this list is the control it
    // scrolls.
    if (CDragAutoScroll* autoScroll = host->GetDragAutoScroll())
      if (autoScroll->GetControl() == this) autoScroll->Stop();
    if (_dragging) host->SetDragImage(nullptr);
  }
  _dropIndex = NoIndex;
  _pressedKey = NoIndex;
  _dragging = false;
  // The gesture's state is already cleared here, so a handler entered through the release finds no
  // press or drag left.
  if (HasCapture()) ReleaseCapture();
  Invalidate();
}

void CRenderKeyList::OnRButtonUp(unsigned, QPoint point, unsigned part) {
  CAnimStack* stack = _stack.Get();
  if (!stack || part == 0 || part == kElsewhere) return;
  const unsigned key = part - 1;
  if (static_cast<int>(key) >= GetRowCount()) return;
  // Passes no modifiers, so a right click selects as a plain press does, before the menu opens.
  RunSelectKeys(stack, key, 0, true);
  // Marks are for poses: layers whose keys are clips with their own length have none.
  if (stack->KeysHaveOwnLength()) return;
  auto* menu = new CContextMenu(new CContextMenuCallback<CRenderKeyList>(this), CActionSetKeyFlags::Entries,
                                0, 0, 0, 0);
  menu->Open(point, nullptr);
}

void CRenderKeyList::OnContextMenuClicked(unsigned, unsigned index, unsigned id, void*) {
  CAnimStack* stack = _stack.Get();
  // Only indices 0 to 3 go on to the command, which takes the menu index itself as its parameter.
  if (!stack || id == 0xFFFFFFFFu || index >= 4) return;
  CUserActionManager::Get()->ExecuteAction(
      CActionSetKeyFlags::ActionInfo,
      CParamList(2, new CParameterDirect<CAnimStack*>(stack), new CParameterDirect<unsigned int>(index)),
      nullptr);
}

bool CRenderKeyList::OnMouseWheel(unsigned, short delta, QPoint) {
  // One wheel notch is 120, so a delta of 240 with a step of 1 moves the list two rows up.
  SetScrollPos(0, GetScrollPos(0) - (delta / 120) * GetScrollInfo(0).GetStep());
  Invalidate();
  return true;
}

bool CRenderKeyList::OnKeyDown(int key, int, unsigned) {
  // Repaints at once, so the plus sign at the drop line follows the key even while the mouse
  // rests.
  if (key == Qt::Key_Control) {
    _controlHeld = true;
    Invalidate();
  }
  return false;
}

bool CRenderKeyList::OnKeyUp(int key, int, unsigned) {
  if (key == Qt::Key_Control) {
    _controlHeld = false;
    Invalidate();
  }
  return false;
}

// ---- Followed objects ----

void CRenderKeyList::OnRefValueChanged(const CDataObject* target, const CAtom& name) {
  // Records what has to be redone and leaves the work to the next Sync. A new current time needs
  // only a scroll, while a change in the layer may alter the number of keys and so marks the edits
  // dirty.
  if (target == _animation.Get() && name == CurrentTimeAtom()) {
    _scrollToCurrent = true;
  } else if (target == _stack.Get()) {
    _editsDirty = true;
    _scrollToCurrent = true;
    for (CRenderKeyTimeEdit* edit : _timeEdits) edit->SetRefresh();
    for (CRenderKeyGapEdit* edit : _gapEdits) edit->SetRefresh();
  }
  Invalidate();
}

void CRenderKeyList::OnRefDeleted(CReferenceBase* reference, CDataObject*) {
  // The reference's address tells which of the two was lost. Without a layer the row count is 0,
  // so the next UpdateEdits destroys all edits.
  if (reference == &_stack) {
    _stack = nullptr;
    _editsDirty = true;
  }
  if (reference == &_animation) _animation = nullptr;
  Invalidate();
}
