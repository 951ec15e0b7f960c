/*
 * Lays thumbnails out on a scrolling grid and lets the user select, drag, rename, delete and apply
 * them. AdaptSizeToScreen works out the grid, and PlaceThumbnails moves each window to the cell
 * its index names. A drag starts in MouseMove, is followed by OnMouseMove, which renews the drop
 * plan, and ends in OnLButtonUp or, when the capture is lost, without a drop. Deleting, renaming
 * and applying run as commands on the stored data. Thumbnails are held as raw pointers, so
 * RemoveThumbnail has to clear the members that still name one.
 */
#include "blendshapes/ThumbnailDialog.h"

#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/Parameter.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionManager.h"
#include "app/services/HeldModifiers.h"
#include "blendshapes/ThumbnailData.h"
#include "render/DrawingContext.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "ui/controls/ContextMenu.h"
#include "ui/controls/RenameEdit.h"
#include "ui/controls/RenderThumbnail.h"
#include "ui/core/ControlPaint.h"
#include "ui/core/HostServices.h"
#include "ui/dialogs/DialogManager.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

CDialogReg<CThumbnailDialog> CThumbnailDialog::DialogReg(nullptr, 0);
CUserActionInfo<CActionThumbnailDialogRename> CActionThumbnailDialogRename::ActionInfo(
    "CActionThumbnailDialogRename", 0);

// Static, so all thumbnail dialogs share one cell size and one number of cells per line and
// column.
int CThumbnailDialog::_thumbnailWidth = 128;
int CThumbnailDialog::_thumbnailHeight = 128;
int CThumbnailDialog::_thumbnailsByLine = 1;
int CThumbnailDialog::_thumbnailsByColumn = 1;

namespace {

using E = CInterfaceDrawEngine;
// The main frame's interface text font.
constexpr int kTextFont = 3;
const RGBAi kDisplacedMark{255, 0, 255, 255};

// Whether no thumbnail's rectangle, grown by its one-pixel selection frame, reaches another's.
bool ApartFromEachOther(const std::vector<CRenderThumbnail*>& thumbnails) {
  std::vector<QRectangle> rects;
  rects.reserve(thumbnails.size());
  for (const CRenderThumbnail* thumbnail : thumbnails) rects.push_back(thumbnail->GetLocalRect());
  std::sort(rects.begin(), rects.end(),
            [](const QRectangle& a, const QRectangle& b) { return a.left < b.left; });
  // Sorted by left edge, so the inner loop can stop at the first rectangle that starts too far
  // right. With a right edge of 127, a neighbour starting at 128 still counts as touching and one
  // at 129 as apart, which is the gap that a pitch of width + 1 leaves.
  for (size_t i = 0; i < rects.size(); ++i)
    for (size_t j = i + 1; j < rects.size() && rects[j].left <= rects[i].right + 1; ++j)
      if (rects[j].top <= rects[i].bottom + 1 && rects[i].top <= rects[j].bottom + 1) return false;
  return true;
}

bool ByIndex(const CRenderThumbnail* a, const CRenderThumbnail* b) {
  return a->GetIndex() < b->GetIndex();
}

}  // namespace

CThumbnailDialog::CThumbnailDialog(CRenderControl* parent) : CRenderDialog(parent, CLocalString(701)) {
  ModifyDialogStyle(DialogFixedPosition, 0);
  ModifyStyle(StyleVScroll, 0);
  _thumbnailWidth = 128;
  _thumbnailHeight = 128;
  // Gives a usable row count even when AdaptSizeToScreen returns early. The max keeps the division
  // from a zero divisor.
  _rowCount = HighestCellIndex / std::max(1, _thumbnailsByLine);
  AdaptSizeToScreen();
}

CThumbnailDialog::~CThumbnailDialog() = default;

// ---- Layout ----

void CThumbnailDialog::AdaptSizeToScreen() {
  const QRectangle client = CHostServices::GetClientRect();
  thumbnailgrid::Layout layout;
  // A client area that cannot be fitted leaves the former layout and window size as they were.
  if (!thumbnailgrid::Fit(client, _thumbnailWidth, _thumbnailHeight, HighestCellIndex, layout)) return;
  MoveWindow(0, 0);
  ResizeWindow(client.Width(), client.Height());
  // The grid and its counts are stored before the two calls below, which compute from them.
  _grid = layout.grid;
  _thumbnailsByLine = layout.byLine;
  _thumbnailsByColumn = layout.byColumn;
  _rowCount = layout.rows;
  UpdateRowCount();
  PlaceThumbnails();
}

void CThumbnailDialog::UpdateRowCount() {
  // Stays -1 when no thumbnail has a cell.
  int highest = -1;
  for (const CRenderThumbnail* thumbnail : _thumbnails) highest = std::max(highest, thumbnail->GetIndex());
  _rowCount =
      thumbnailgrid::RowsFor(HighestCellIndex / std::max(1, _thumbnailsByLine), highest, _thumbnailsByLine);
  // One pixel separates the rows: cells 128 high give a pitch of 129, so 5 rows in view come to
  // 645 pixels and 20 rows in all to 2580.
  const int pitch = _thumbnailHeight + 1;
  SetScrollInfo(0, GetScrollPos(0), pitch * _thumbnailsByColumn, pitch * _rowCount, 3);
}

QRectangle CThumbnailDialog::CellRect(int cell) const {
  const QPoint corner =
      thumbnailgrid::CellCorner(cell, _grid, _thumbnailWidth, _thumbnailHeight, _thumbnailsByLine);
  // Right and bottom are inclusive: a cell 128 wide starting at 0 ends at 127.
  return QRectangle(corner.x(), corner.y(), corner.x() + _thumbnailWidth - 1,
                    corner.y() + _thumbnailHeight - 1);
}

void CThumbnailDialog::PlaceThumbnails() {
  // Window positions are kept unscrolled; the scroll offset is taken off only when painting.
  // Scrolling therefore needs a repaint but no new placement.
  UpdateRowCount();
  // Thumbnails without a cell are cascaded from the grid's corner. At a width of 128 the offsets
  // are 64, 82, 100 and so on, in list order, each in front of the one before.
  const int first = _thumbnailWidth / 2;
  const int step = _thumbnailWidth / 7;
  int cascade = 0;
  for (CRenderThumbnail* thumbnail : _thumbnails) {
    const int index = thumbnail->GetIndex();
    if (index >= 0) {
      const QRectangle cell = CellRect(index);
      thumbnail->MoveWindow(cell.left, cell.top);
    } else {
      const int offset = first + cascade * step;
      thumbnail->MoveWindow(_grid.left + 1 + offset, _grid.top + 1 + offset);
      thumbnail->BringToFront();
      ++cascade;
    }
  }
  Invalidate();
}

void CThumbnailDialog::OnMainWindowResize(QRectangle const&) {
  AdaptSizeToScreen();
}

int CThumbnailDialog::GetSquareIndexFromPoint(const QPoint& point) const {
  // Converted in a copy, because ScreenToControl changes the point it is given.
  QPoint local = point;
  ScreenToControl(local);
  return thumbnailgrid::CellAt(local, _grid, GetScrollPos(0), _thumbnailWidth, _thumbnailHeight,
                               _thumbnailsByLine, HighestCellIndex);
}

// ---- Thumbnails ----

CRenderThumbnail* CThumbnailDialog::AddThumbnail(CThumbnailData* data) {
  auto* thumbnail = new CRenderThumbnail(this, data);
  thumbnail->ResizeWindow(_thumbnailWidth, _thumbnailHeight);
  // The thumbnail has its size but not its place yet; callers run PlaceThumbnails after adding.
  _thumbnails.push_back(thumbnail);
  return thumbnail;
}

void CThumbnailDialog::RemoveThumbnail(CRenderThumbnail* thumbnail) {
  _thumbnails.erase(std::remove(_thumbnails.begin(), _thumbnails.end(), thumbnail), _thumbnails.end());
  if (_anchor == thumbnail) _anchor = nullptr;
  if (_menuThumbnail == thumbnail) _menuThumbnail = nullptr;
  // A thumbnail that goes mid-drag ends the drag: the group it belonged to no longer stands.
  const auto in = [thumbnail](const std::vector<CRenderThumbnail*>& set) {
    return std::find(set.begin(), set.end(), thumbnail) != set.end();
  };
  // _displaced counts as well as the dragged group, since the drop would go on to use its
  // pointers.
  if (_dragged == thumbnail || in(_before) || in(_after) || in(_displaced)) {
    ClearDrag();
    // Cleared before the capture is released, so that OnLoseCapture, should it run from the
    // release, returns early and does not end the drag a second time.
    _dragging = false;
    _buttonDown = false;
    if (HasCapture()) ReleaseCapture();
  }
}

void CThumbnailDialog::DestroyAllThumbnails() {
  // The windows are destroyed from a copy with the member list already empty, so a thumbnail that
  // takes itself off the list while going cannot upset the loop.
  const std::vector<CRenderThumbnail*> all = _thumbnails;
  _thumbnails.clear();
  ClearDrag();
  _anchor = nullptr;
  _menuThumbnail = nullptr;
  for (CRenderThumbnail* thumbnail : all) thumbnail->DestroyWindow();
}

bool CThumbnailDialog::IsAlive(const CRenderThumbnail* thumbnail) const {
  // Only compares addresses and never reads through the pointer, so it can be asked about a
  // thumbnail that may already be gone.
  return thumbnail && std::find(_thumbnails.begin(), _thumbnails.end(), thumbnail) != _thumbnails.end();
}

CRenderThumbnail* CThumbnailDialog::FindThumbnail(const CThumbnailData* data) const {
  for (CRenderThumbnail* thumbnail : _thumbnails)
    if (data && thumbnail->GetData() == data) return thumbnail;
  return nullptr;
}

void CThumbnailDialog::AddDialogToDisplayOnFront(CRenderDialog* dialog) {
  // Null and dialogs already linked are ignored, so linking twice raises a dialog once.
  if (dialog && std::find(_frontDialogs.begin(), _frontDialogs.end(), dialog) == _frontDialogs.end())
    _frontDialogs.push_back(dialog);
}

void CThumbnailDialog::DisplayLinkedDialogs() {
  CControlHost* host = GetHost();
  const CDialogManager* manager = CDialogManager::GetOrNot();
  // A linked dialog closed since it was linked is forgotten.
  _frontDialogs.erase(std::remove_if(_frontDialogs.begin(), _frontDialogs.end(),
                                     [manager](CRenderDialog* dialog) {
                                       return !manager || !manager->GetDialogs().count(dialog);
                                     }),
                      _frontDialogs.end());
  for (CRenderDialog* dialog : _frontDialogs) {
    // A dialog about to be destroyed is still listed but no longer raised.
    if (host && host->IsPendingDestruction(dialog)) continue;
    dialog->BringToFront();
    dialog->Invalidate();
  }
}

// ---- Selection and drag ----

void CThumbnailDialog::LButtonDownOnThumbnail(const QPoint&, CRenderThumbnail* thumbnail) {
  if (!thumbnail) return;
  _buttonDown = true;
  // Control toggles the clicked thumbnail and keeps the rest of the selection; without it the
  // clicked one becomes the whole selection before Shift is looked at.
  if (heldmodifiers::IsHeld(Qt::ControlModifier)) {
    thumbnail->SetSelected(!thumbnail->IsSelected());
  } else {
    for (CRenderThumbnail* other : _thumbnails) other->SetSelected(false);
    thumbnail->SetSelected(true);
  }
  // Shift adds the thumbnails whose index lies between the anchor's and the clicked one's, ends
  // included: with the anchor at 7 and a click on 3, cells 3 to 7. This has to come before _anchor
  // moves to the clicked thumbnail.
  if (heldmodifiers::IsHeld(Qt::ShiftModifier) && IsAlive(_anchor)) {
    const int low = std::min(thumbnail->GetIndex(), _anchor->GetIndex());
    const int high = std::max(thumbnail->GetIndex(), _anchor->GetIndex());
    for (CRenderThumbnail* other : _thumbnails)
      if (other->GetIndex() >= low && other->GetIndex() <= high) other->SetSelected(true);
  }
  _anchor = thumbnail;
  Invalidate();
}

void CThumbnailDialog::LButtonUpOnThumbnail() {
  _buttonDown = false;
}

void CThumbnailDialog::MouseMove(const QPoint& point, CRenderThumbnail* thumbnail) {
  // Starts a drag once, on the first move with the button down. A Control click that has just
  // deselected the thumbnail starts none.
  if (!_buttonDown || _dragging || !thumbnail || !thumbnail->IsSelected()) return;
  _dragging = true;
  _lastPoint = point;
  _dragged = thumbnail;
  _before.clear();
  _after.clear();
  const int index = thumbnail->GetIndex();
  // The rest of the selection is split by index around the dragged thumbnail. This split, sorted
  // below, fixes the order in which the group is shown and later dropped.
  for (CRenderThumbnail* other : _thumbnails) {
    if (other == thumbnail || !other->IsSelected()) continue;
    (other->GetIndex() > index ? _after : _before).push_back(other);
  }
  std::stable_sort(_before.begin(), _before.end(), ByIndex);
  std::stable_sort(_after.begin(), _after.end(), ByIndex);
  const QRectangle at = thumbnail->GetLocalRect();
  const int pitch = _thumbnailWidth + 1;
  const int count = static_cast<int>(_before.size());
  // Lines the group up in one row around the dragged thumbnail. With its left edge at 500 and a
  // pitch of 129, two thumbnails before it go to 242 and 371, and the first one after it to 629.
  for (int k = count; k >= 1; --k) _before[size_t(count - k)]->MoveWindow(at.left - k * pitch, at.top);
  for (size_t k = 0; k < _after.size(); ++k) _after[k]->MoveWindow(at.left + int(k + 1) * pitch, at.top);
  Invalidate();
  // From here on the dialog itself has to get the mouse, as its OnMouseMove and OnLButtonUp carry
  // the drag on.
  SetCapture();
}

void CThumbnailDialog::OnMouseMove(unsigned flags, QPoint point, unsigned part) {
  CRenderDialog::OnMouseMove(flags, point, part);
  if (!_dragging || !_dragged) return;
  // Each move shifts the group by the distance since the last one, so the thumbnail keeps its
  // place under the cursor.
  const QPoint delta = point - _lastPoint;
  _lastPoint = point;
  const auto move = [&delta](CRenderThumbnail* thumbnail) {
    const QRectangle at = thumbnail->GetLocalRect();
    thumbnail->MoveWindow(at.left + delta.x(), at.top + delta.y());
  };
  for (CRenderThumbnail* thumbnail : _before) move(thumbnail);
  move(_dragged);
  for (CRenderThumbnail* thumbnail : _after) move(thumbnail);

  // The drop plan is made anew at each move, so nothing of the previous target cell remains.
  _displaced.clear();
  _targetCells.clear();
  const int cell = GetSquareIndexFromPoint(point);
  // Only placed thumbnails outside the selection can be in the way; those without a cell take no
  // part.
  std::vector<CRenderThumbnail*> unselected;
  for (CRenderThumbnail* thumbnail : _thumbnails)
    if (!thumbnail->IsSelected() && thumbnail->GetIndex() >= 0) unselected.push_back(thumbnail);
  std::stable_sort(unselected.begin(), unselected.end(), ByIndex);
  std::vector<int> cells;
  // cells and unselected run in the same order. PlanDrop sees only the numbers and answers with
  // positions in that list, which are turned back into thumbnails below.
  for (const CRenderThumbnail* thumbnail : unselected) cells.push_back(thumbnail->GetIndex());
  const thumbnailgrid::DropPlan plan =
      thumbnailgrid::PlanDrop(cells, static_cast<int>(_before.size()), static_cast<int>(_after.size()), cell);
  _dropCell = plan.dropCell;
  for (size_t position : plan.displaced) _displaced.push_back(unselected[position]);
  _targetCells = plan.targets;
  Invalidate();
}

void CThumbnailDialog::OnLButtonUp(unsigned flags, QPoint point, unsigned part) {
  // A plain click ends here: no index is written, and the base class handles the release.
  if (!_dragging) {
    _buttonDown = false;
    CRenderDialog::OnLButtonUp(flags, point, part);
    return;
  }
  Drop(point);
  _dragging = false;
  _buttonDown = false;
  // The group's windows were moved freely during the drag. Placing them again puts them in their
  // new cells, or back in the old ones when there was no drop.
  PlaceThumbnails();
  // Released last, with _dragging already false, so that OnLoseCapture does not take a finished
  // drop for a broken-off one.
  ReleaseCapture();
}

void CThumbnailDialog::Drop(const QPoint&) {
  // -1 stands for no drop: no index is written and only the drag state is cleared.
  if (_dropCell != -1 && _dragged) {
    const int before = static_cast<int>(_before.size());
    const int after = static_cast<int>(_after.size());
    // Each thumbnail's command may end the dialog's view of it; work on copies.
    const std::vector<CRenderThumbnail*> displaced = _displaced;
    const std::vector<CRenderThumbnail*> first = _before;
    const std::vector<CRenderThumbnail*> last = _after;
    CRenderThumbnail* dragged = _dragged;
    const int drop = _dropCell;
    // With a drop on cell 10, two thumbnails before and one after, the group takes 8, 9, 10 and
    // 11, and the displaced ones go to 12 and up. They are moved first, so they have left the
    // group's cells before it arrives.
    for (size_t i = 0; i < displaced.size(); ++i) displaced[i]->SetIndex(drop + after + 1 + int(i));
    for (int i = 0; i < before; ++i) first[size_t(i)]->SetIndex(drop - before + i);
    dragged->SetIndex(drop);
    for (int i = 0; i < after; ++i) last[size_t(i)]->SetIndex(drop + 1 + i);
  }
  ClearDrag();
}

void CThumbnailDialog::ClearDrag() {
  // Clears the plan and the group only; _dragging, _buttonDown and the mouse capture are left to
  // the caller.
  _dropCell = -1;
  _displaced.clear();
  _targetCells.clear();
  _before.clear();
  _after.clear();
  _dragged = nullptr;
}

void CThumbnailDialog::OnLoseCapture() {
  CRenderDialog::OnLoseCapture();
  // After a normal drop there is nothing left to undo here.
  if (!_dragging) return;
  _buttonDown = false;
  _dragging = false;
  ClearDrag();
  // No index is written before the drop, so placing by index brings the group back to where it
  // started.
  PlaceThumbnails();
}

bool CThumbnailDialog::OnMouseWheel(unsigned, short delta, QPoint) {
  // A positive delta scrolls towards the top: from position 300, a delta of 120 asks for 180.
  SetScrollPos(0, GetScrollPos(0) - delta);
  Invalidate();
  return true;
}

// ---- Menu, rename, apply ----

void CThumbnailDialog::RButtonUpOnThumbnail(const QPoint& point, CRenderThumbnail* thumbnail) {
  OpenMenu(point, thumbnail);
}

void CThumbnailDialog::OnRButtonUp(unsigned, QPoint point, unsigned) {
  const int cell = GetSquareIndexFromPoint(point);
  CRenderThumbnail* under = nullptr;
  if (cell >= 0)
    for (CRenderThumbnail* thumbnail : _thumbnails)
      if (thumbnail->GetIndex() == cell) under = thumbnail;
  OpenMenu(point, under);
}

void CThumbnailDialog::OpenMenu(const QPoint& point, CRenderThumbnail* thumbnail) {
  // The list ends with 0. Without a thumbnail under the mouse, deleting one and renaming are left
  // out.
  unsigned entries[] = {MenuDelete, MenuRename, MenuDeleteAllFaces, 0};
  if (!thumbnail) entries[0] = entries[1] = CContextMenu::EntryLeftOut;
  // Remembered for OnContextMenuClicked, which gets only the id of the chosen entry.
  _menuThumbnail = thumbnail;
  auto* menu = new CContextMenu(new CContextMenuCallback<CThumbnailDialog>(this), entries, 0, 0, 0, 0);
  menu->Open(point, nullptr);
}

void CThumbnailDialog::OnContextMenuClicked(unsigned, unsigned, unsigned id, void*) {
  // The thumbnail may have gone while the menu was open, so it is looked up again before use.
  CRenderThumbnail* thumbnail = IsAlive(_menuThumbnail) ? _menuThumbnail : nullptr;
  _menuThumbnail = nullptr;
  // The data is collected before any command runs, because deleting an item may change
  // _thumbnails, which the loops below walk.
  std::vector<CDataObject*> doomed;
  switch (id) {
    case MenuDelete:
      if (!thumbnail) return;
      // On a selected thumbnail the command deletes the whole selection; on an unselected one it
      // deletes only that item and leaves the selection alone.
      if (thumbnail->IsSelected()) {
        for (CRenderThumbnail* other : _thumbnails)
          if (other->IsSelected() && other->GetData()) doomed.push_back(other->GetData());
      } else if (thumbnail->GetData()) {
        doomed.push_back(thumbnail->GetData());
      }
      break;
    case MenuRename:
      // Only notes what to rename; the edit field is created by the next OnRefresh.
      if (thumbnail) _renameData = dynamic_cast<CThumbnailData*>(thumbnail->GetData());
      Invalidate();
      return;
    case MenuDeleteAllFaces:
      for (CRenderThumbnail* other : _thumbnails)
        if (other->GetData()) doomed.push_back(other->GetData());
      break;
    default:
      return;
  }
  CUserActionManager* manager = CUserActionManager::Get();
  for (CDataObject* data : doomed)
    if (auto* typed = dynamic_cast<CThumbnailData*>(data))
      manager->ExecuteAction(CActionDeleteThumbnailData::ActionInfo,
                             CParamList(1, new CParameterDirect<CThumbnailData*>(typed)), nullptr);
}

void CThumbnailDialog::OnValidateRename(const QString& text) {
  // Taken before OnRenameEditLoseFocus, which sets _renameData to null.
  CThumbnailData* data = _renameData;
  OnRenameEditLoseFocus();
  // The item must still be shown here. Text of nothing but spaces is dropped, and so is empty
  // text, where both counts are 0.
  if (data && FindThumbnail(data) && text.count(QLatin1Char(' ')) != text.size()) Rename(data, text);
}

void CThumbnailDialog::Rename(CThumbnailData* data, const QString& text) const {
  CUserActionManager::Get()->ExecuteAction(
      CActionThumbnailDialogRename::ActionInfo,
      CParamList(2, new CParameterDirect<CThumbnailData*>(data), new CParameterDirect<QString>(text)),
      nullptr);
}

void CThumbnailDialog::OnRenameEditLoseFocus() {
  CRenderStringEdit* edit = _renameEdit;
  _renameData = nullptr;
  _renameEdit = nullptr;
  // The edit goes with the rename (its own focus loss then finds nothing left to end).
  if (edit && GetHost() && !GetHost()->IsPendingDestruction(edit)) edit->DestroyWindow();
}

void CThumbnailDialog::ApplyThumbnailData(CRenderThumbnail* thumbnail) {
  auto* data = thumbnail ? dynamic_cast<CThumbnailData*>(thumbnail->GetData()) : nullptr;
  if (!data) return;
  CUserActionManager::Get()->ExecuteAction(CActionApplyThumbnailData::ActionInfo,
                                           CParamList(1, new CParameterDirect<CThumbnailData*>(data)),
                                           nullptr);
}

void CThumbnailDialog::OnRefresh() {
  CRenderDialog::OnRefresh();
  DisplayLinkedDialogs();
  // Opens the edit field once: only when a rename is waiting and no field is there yet.
  if (!_renameData || _renameEdit) return;
  CRenderThumbnail* thumbnail = FindThumbnail(_renameData);
  // The item lost its thumbnail before the edit could open, so the rename is given up.
  if (!thumbnail) {
    _renameData = nullptr;
    return;
  }
  CRenderingFont* font = CHostServices::GetFont(kTextFont);
  const int line = std::max(1, CHostServices::GetFontHeight(kTextFont));
  // The edit has to sit where the thumbnail is seen, so the scroll offset is taken into account.
  const QRectangle at = thumbnail->PaintRect(GetScrollPos(0));
  auto* edit = new CRenameEdit<CThumbnailDialog>(this, font, CRenderEdit::EditRenameInPlace);
  // Covers the thumbnail's last text line: with the bottom at 127 and a line height of 16, the
  // edit runs from 112 to 127.
  edit->MoveWindow(at.left, at.bottom - line + 1);
  edit->ResizeWindow(at.right - at.left + 1, line);
  // Brings the name up to date before it is read into the edit.
  _renameData->DoUpdateMemberValue(CDataObject::__Name);
  edit->SetString(_renameData->GetName().GetName());
  _renameEdit = edit;
  edit->SetFocus();
}

// ---- Painting ----

void CThumbnailDialog::Paint() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  E* draw = E::GetOrNot();
  if (!engine || !draw) return;
  const int scroll = GetScrollPos(0);
  draw->DrawBackGradient(GetDrawRect(), false, E::colorBackTop, E::colorBackBottom);
  std::unique_ptr<CLineDrawer> lines(engine->GetLineDrawer());

  // Cell outlines are clipped to the grid, since scrolled rows can reach beyond it.
  engine->PushInterfaceScissorRect(_grid, false);
  if (lines) {
    lines->SetAntialiasing(false);
    lines->SetWidth(1.f);
    std::vector<std::pair<QRectangle, RGBAi>> outlines;
    outlines.reserve(size_t(std::max(0, _rowCount)) * size_t(std::max(0, _thumbnailsByLine)) * 3);
    for (int row = 0; row < _rowCount; ++row)
      for (int column = 0; column < _thumbnailsByLine; ++column) {
        const QRectangle cell = controlpaint::Moved(CellRect(row * _thumbnailsByLine + column), 0, -scroll);
        // Three nested outlines per cell, one pixel outside its edge, on it and one inside, make a
        // line three pixels thick. This is the factor 3 in the reserve above.
        for (int ring = -1; ring <= 1; ++ring)
          outlines.emplace_back(
              QRectangle(cell.left + ring, cell.top + ring, cell.right - ring, cell.bottom - ring),
              E::colorShade);
      }
    CRenderThumbnail::DrawLineRects(outlines);
  }
  engine->PopInterfaceScissorRect();

  engine->EnableBlend(true);
  engine->SetBlendFunc(EBlendFactor::SrcAlpha, EBlendFactor::OneMinusSrcAlpha);
  // The dragged group is kept out of the passes below and painted last, so that it lies over
  // everything else.
  const auto inGroup = [this](const CRenderThumbnail* thumbnail) {
    return thumbnail == _dragged || std::find(_before.begin(), _before.end(), thumbnail) != _before.end() ||
           std::find(_after.begin(), _after.end(), thumbnail) != _after.end();
  };
  std::vector<CRenderThumbnail*> placed;
  placed.reserve(_thumbnails.size());
  for (CRenderThumbnail* thumbnail : _thumbnails)
    if (thumbnail->GetIndex() >= 0 && !inGroup(thumbnail)) placed.push_back(thumbnail);
  // Apart, the placed thumbnails are drawn together in a few draws; thumbnails that touch or overlap
  // (not yet placed in their cells) are drawn one after another so that the later one lies on top.
  if (ApartFromEachOther(placed)) {
    CRenderThumbnail::PaintAll(placed, scroll);
  } else {
    for (CRenderThumbnail* thumbnail : placed) thumbnail->HandledPaint(scroll);
  }

  engine->PushInterfaceScissorRect(_grid, false);
  if (lines) {
    std::vector<std::pair<QRectangle, RGBAi>> targets;
    // Marks the cells the drop would fill with a frame five pixels thick, starting just outside
    // the top, right and bottom edges. The list is empty outside a drag.
    for (int cell : _targetCells) {
      const QRectangle rect = controlpaint::Moved(CellRect(cell), 0, -scroll);
      for (int ring = 0; ring < 5; ++ring)
        targets.emplace_back(
            QRectangle(rect.left + ring, rect.top - 1 + ring, rect.right + 1 - ring, rect.bottom + 1 - ring),
            E::colorHighlight);
    }
    CRenderThumbnail::DrawLineRects(targets);
    lines->Begin();
    // A displaced thumbnail gets a bar six pixels wide at the left edge of the cell it still
    // holds, as its index changes only on the drop.
    for (const CRenderThumbnail* thumbnail : _displaced) {
      const QRectangle rect = controlpaint::Moved(CellRect(thumbnail->GetIndex()), 0, -scroll);
      for (int x = 0; x < 6; ++x)
        lines->DrawLine(rect.left + x, rect.top, rect.left + x, rect.top + _thumbnailHeight, kDisplacedMark);
    }
    lines->End();
  }
  engine->PopInterfaceScissorRect();

  // Thumbnails without a cell come after the placed ones, matching PlaceThumbnails, which brings
  // them to the front.
  for (CRenderThumbnail* thumbnail : _thumbnails)
    if (thumbnail->GetIndex() < 0 && !inGroup(thumbnail)) thumbnail->HandledPaint(scroll);
  for (CRenderThumbnail* thumbnail : _before) thumbnail->HandledPaint(scroll);
  if (_dragged) _dragged->HandledPaint(scroll);
  for (CRenderThumbnail* thumbnail : _after) thumbnail->HandledPaint(scroll);
}

void CThumbnailDialog::PaintPick(unsigned& pickId) {
  controlpaint::PaintPickRect(GetDrawRect(), pickId);
}

// ---- Rename command ----

void CActionThumbnailDialogRename::Execute(const CParamListBase& params, CParamList**) {
  CThumbnailData* data = nullptr;
  QString text;
  params.ReadParams(2, new CReadParameterDirect<CThumbnailData*>(&data),
                    new CReadParameterDirect<QString>(&text));
  // Spaces are not looked at here; OnValidateRename has already turned away text made only of
  // them.
  if (!data || text.isEmpty()) return;
  // The unchanged name (an edit left without typing) stays as it is rather than being made unique
  // against itself.
  if (CAtom(text) == data->GetName()) return;
  const CAtom name = data->GenerateUniqueName(CAtom(text));
  // The generated name can turn out to be the one the item already has; then nothing is written.
  if (name == data->GetName()) return;
  data->SetName(name);
}
