/*
 * Draws and edits the rows of the matching window in three lists: sources, the target column and
 * the stock. They work straight on vectors owned elsewhere, with selection bits kept row for row
 * beside the target and stock vectors. During a drag the list where the press began handles the
 * mouse and writes the drop position into the other list, which paints it. On release objects
 * move, the dialog reruns matching and hierarchy check, and the stock is sorted. The selection is
 * then mirrored to the scene; SyncSelectionChanged takes the opposite way, from the scene to the
 * lists.
 */
#include "exchange/MatchingLists.h"

#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionActions.h"
#include "app/selection/SelectionManager.h"
#include "exchange/MatchingDialog.h"
#include "objectmodel/DataObject.h"
#include "objectmodel/FileObject.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "ui/core/ControlHost.h"
#include "ui/core/DragAutoScroll.h"
#include "ui/lists/RowPaint.h"

#include <algorithm>
#include <set>

namespace {

constexpr unsigned kNone = CRenderListCtrl::None;
constexpr unsigned long kNoFocusFrame = CRenderListCtrl::StyleNoFocusFrame;
constexpr unsigned long kDropOntoItems = CRenderListCtrl::StyleDropOntoItems;

// Alert marks conflicts and refused drops, dimmed marks rows without an object, and the joint
// colour applies only while the hierarchy is not checked.
const RGBAi kAlert{244, 67, 54, 255};
const RGBAi kStandard{153, 153, 153, 255};
const RGBAi kDimmed{62, 62, 62, 255};
const RGBAi kJoint{17, 155, 88, 255};

// A null object gives an empty name, so sorting and text output need no null check of their own.
QString NameOf(const CDataObject* object) {
  return object ? object->GetName().GetName() : QString();
}

// Two objects match when they share the same class registration. A null on either side answers
// false, which is why a row without a source refuses a drop.
bool SameClass(const CDataObject* a, const CDataObject* b) {
  return a && b && a->DataObjectRegVirtual() == b->DataObjectRegVirtual();
}

// The rectangle of `row` in a list's draw coordinates.
QRectangle RowRectOf(const CRenderListCtrl& list, unsigned row) {
  // The row's top does not subtract the scroll position, and the bottom leaves a gap of 2 to the
  // next row: with an item height of 20, row 3 spans 60 to 78.
  const QRectangle draw = list.GetDrawRect();
  const int top = static_cast<int>(row) * list.GetItemHeight();
  return QRectangle(draw.left, top, draw.right, top + list.GetItemHeight() - 2);
}

void RunDeselectAll(CDataObject* scene) {
  CUserActionManager::Get()->ExecuteAction(CActionDeselectAllControllers::ActionInfo,
                                           CParamList(1, new CParameterDirect<CDataObject*>(scene)), nullptr);
}

// The action gets the address of the vector, not a copy. Callers pass local vectors, so the
// address is good only until this function's caller returns.
void RunSelect(std::vector<CDataObject*>& objects) {
  CUserActionManager::Get()->ExecuteAction(
      CActionSelectObjectArray::ActionInfo,
      CParamList(1, new CParameterDirect<std::vector<CDataObject*>*>(&objects)), nullptr);
}

CDataObject* LastSelectedOf(CDataObject* scene) {
  auto* sceneObject = dynamic_cast<CScene*>(scene);
  CSelectionManager* manager = sceneObject ? CSelectionManager::Get(sceneObject) : nullptr;
  CSelection* last = manager ? manager->GetLastSelection() : nullptr;
  return last ? last->GetParent() : nullptr;
}

// Scrolls `list` so that `row` is visible (a scroll partner follows through SetScrollPos).
void ScrollRowIntoView(CRenderListCtrl& list, unsigned row) {
  // Scrolls no further than needed. With first row 10 and 5 visible rows, row 8 becomes the first
  // row, row 17 gives position 17 - 5 + 1 = 13, and row 12 changes nothing. The minimum of 1 keeps
  // the sum valid while the list shows no full row.
  const int first = list.GetScrollPos(0);
  const int visible = std::max(list.GetVisibleRows(), 1);
  const int r = static_cast<int>(row);
  if (r < first)
    list.SetScrollPos(0, r);
  else if (r >= first + visible)
    list.SetScrollPos(0, r - visible + 1);
}

// Sets `selection` (sized to `objects`) to which rows hold an object selected in the scene; answers
// whether any does, and the row of `last`, the scene's last selected object, in `lastRow` (kNone
// where no row holds it).
bool ReadSelection(const std::vector<CDataObject*>& objects, const CDataObject* last,
                   std::vector<bool>& selection, unsigned& lastRow) {
  selection.resize(objects.size(), false);
  lastRow = kNone;
  bool any = false;
  for (unsigned i = 0; i < objects.size(); ++i) {
    CDataObject* object = objects[i];
    selection[i] = object && object->IsSelected();
    any = any || selection[i];
    // This does not depend on the row's selection bit. If an object stood in two rows, the later
    // one would be reported.
    if (object && object == last) lastRow = i;
  }
  return any;
}

// Called as a drag crosses from one list to the other, so that auto-scrolling acts on the list
// under the cursor. Without a host or a scroller nothing happens.
void StartAutoScroll(CRenderListCtrl* list) {
  CControlHost* host = list->GetHost();
  if (CDragAutoScroll* autoScroll = host ? host->GetDragAutoScroll() : nullptr)
    autoScroll->Start(list, 0, list->GetItemHeight());
}

}  // namespace

// All four edges count as inside, so a point on an edge shared by two lists belongs to both; the
// handlers' order of tests then decides. A null control contains nothing.
bool MatchingListContains(const CRenderControl* control, QPoint point) {
  if (!control) return false;
  const QRectangle rect = control->GetWindowRect();
  return point.x() >= rect.left && point.x() <= rect.right && point.y() >= rect.top &&
         point.y() <= rect.bottom;
}

// ---- Source list ----

CSloughToTargetDialogSloughList::CSloughToTargetDialogSloughList(CRenderControl* parent,
                                                                 std::vector<CDataObject*>& objects,
                                                                 const CLocalString& name)
    : CRenderListCtrl(parent, name),
      _objectArray(&objects),
      _dialog(dynamic_cast<CSloughToTargetDialog*>(parent)) {
  // A parent of another class leaves _dialog null; the methods of this list and of the target
  // column test for that before using it.
  ModifyStyle(kNoFocusFrame, 0);
}

// Keeps a pointer to the vector, not a copy: the vector must outlive its use here, and changes
// made to it elsewhere show at the next paint. The row count may differ, hence the scroll update.
void CSloughToTargetDialogSloughList::ReplaceList(std::vector<CDataObject*>& objects) {
  _objectArray = &objects;
  RequestScrollUpdate();
  Invalidate();
}

unsigned CSloughToTargetDialogSloughList::GetCount() const {
  return static_cast<unsigned>(_objectArray->size());
}

void CSloughToTargetDialogSloughList::GetString(unsigned row, QString& text) const {
  const CDataObject* object = row < _objectArray->size() ? (*_objectArray)[row] : nullptr;
  // A null entry is an empty slot and shows the hint text. The target column inherits this, so its
  // unfilled rows invite a drop.
  text = object ? NameOf(object) : QString(CLocalString(CSloughToTargetDialog::DragTargetText));
}

// No bits are stored for the sources; the state is read from the object each time, so it follows
// the scene without any syncing.
bool CSloughToTargetDialogSloughList::IsSelected(unsigned row) {
  if (row >= _objectArray->size()) return false;
  const CDataObject* object = (*_objectArray)[row];
  return object && object->IsLastSelected();
}

// Only the focus row is kept here. The selection itself reaches the scene through OnLButtonUp.
void CSloughToTargetDialogSloughList::SelectDataArray(const std::vector<unsigned>& rows) {
  if (!rows.empty()) _focusIndex = rows.back();
}

// The tests run in order of weight: an empty row is dimmed whatever else holds, then the class
// colours apply if the hierarchy is not checked, and only after that can a conflict show. The
// stock passes false for `conflictsApply`, because its row numbers do not belong to source rows.
// Without a dialog an object gets the standard colour.
RGBAi CSloughToTargetDialogSloughList::RowColour(const CSloughToTargetDialog* dialog,
                                                 const CDataObject* object, unsigned row,
                                                 bool conflictsApply) {
  if (!object) return kDimmed;
  if (dialog && !dialog->MustCheckHierarchy()) {
    // Joints are green; the other classes answer their own colour.
    if (object->IsKindOf(CJoint::ClassReg())) return kJoint;
    return object->GetColorInSloughToTargetDialog();
  }
  if (conflictsApply && dialog && dialog->IsInConflict(row)) return kAlert;
  return kStandard;
}

void CSloughToTargetDialogSloughList::GetTextColor(unsigned row, RGBAi& colour) {
  const CDataObject* object = row < _objectArray->size() ? (*_objectArray)[row] : nullptr;
  colour = RowColour(_dialog, object, row, true);
}

// A click replaces the scene's selection with the object of the row, but only if the dialog names
// a character for this list. The character merely switches this on; the scene used is the object's
// own. A negative row, one past the end or an empty one selects nothing.
void CSloughToTargetDialogSloughList::OnLButtonUp(unsigned, QPoint point, unsigned) {
  const int row = ComputeDragDestIndex(point);
  CDataObject* character = _dialog ? _dialog->GetCharacterForList(this) : nullptr;
  if (character && row >= 0 && static_cast<unsigned>(row) < _objectArray->size()) {
    if (CDataObject* object = (*_objectArray)[static_cast<unsigned>(row)]) {
      RunDeselectAll(object->GetScene());
      std::vector<CDataObject*> one{object};
      RunSelect(one);
    }
  }
  // The base handler is not called from here, so the capture has to be given up in this place,
  // even when no row was hit.
  if (HasCapture()) OnLoseCapture();
}

// The call to the partner names the base class on purpose. A virtual call would enter the
// partner's override, which would call back here, and the two lists would recurse without end.
// SetScrollPos and OnScroll below keep to the same pattern.
void CSloughToTargetDialogSloughList::SetScrollInfo(int bar, int pos, int page, int range, int step) {
  CRenderListCtrl::SetScrollInfo(bar, pos, page, range, step);
  if (bar == 0 && _scrollSynchroList)
    _scrollSynchroList->CRenderListCtrl::SetScrollInfo(bar, pos, page, range, step);
}

void CSloughToTargetDialogSloughList::SetScrollPos(int bar, int pos) {
  CRenderListCtrl::SetScrollPos(bar, pos);
  if (_scrollSynchroList) {
    _scrollSynchroList->CRenderListCtrl::SetScrollPos(bar, pos);
    _scrollSynchroList->Invalidate();
  }
}

void CSloughToTargetDialogSloughList::OnScroll(int bar, int pos) {
  CRenderListCtrl::OnScroll(bar, pos);
  if (_scrollSynchroList) {
    _scrollSynchroList->CRenderListCtrl::SetScrollPos(bar, pos);
    _scrollSynchroList->Invalidate();
  }
}

// The focus follows the scene's last selected object. If that object is not a source, or there is
// none, the focus goes to row 0 and the scroll position stays as it is.
void CSloughToTargetDialogSloughList::SyncSelectionChanged(CDataObject* scene) {
  CDataObject* last = LastSelectedOf(scene);
  const auto it = last ? std::find(_objectArray->begin(), _objectArray->end(), last) : _objectArray->end();
  if (it != _objectArray->end()) {
    _focusIndex = static_cast<unsigned>(it - _objectArray->begin());
    SetFocusIndex(_focusIndex);
    ScrollRowIntoView(*this, _focusIndex);
  } else {
    _focusIndex = 0;
    SetFocusIndex(0);
  }
  Invalidate();
}

// ---- Target column ----

CSloughToTargetDialogTargetList::CSloughToTargetDialogTargetList(CRenderControl* parent,
                                                                 std::vector<CDataObject*>& objects,
                                                                 const CLocalString& name)
    : CSloughToTargetDialogSloughList(parent, objects, name) {
  ModifyStyle(kDropOntoItems, 0);
  if (CInterfaceDrawEngine* engine = CInterfaceDrawEngine::GetOrNot()) {
    const float half = CRenderEngine::GetResourceScale(false) * 0.5f;
    SetBackgroundImage(
        engine->GetInterfaceTextureScale(QStringLiteral("Matching_Table_Backg.png"), half, half));
  }
  // Both bit arrays run parallel to the rows, one bit per row, and must be resized along with
  // them. `_refusedArray` marks rows where the current drag may not land.
  _selectionArray.assign(objects.size(), false);
  _refusedArray.assign(objects.size(), false);
  UnselectAll();
}

void CSloughToTargetDialogTargetList::ReplaceList(std::vector<CDataObject*>& objects) {
  CSloughToTargetDialogSloughList::ReplaceList(objects);
  _selectionArray.resize(objects.size(), false);
  _refusedArray.resize(objects.size(), false);
  UnselectAll();
}

bool CSloughToTargetDialogTargetList::IsSelected(unsigned row) {
  return row < _selectionArray.size() && _selectionArray[row];
}

void CSloughToTargetDialogTargetList::UnselectAll() {
  std::fill(_selectionArray.begin(), _selectionArray.end(), false);
  Invalidate();
}

// Adds to the selection; it clears no bits in this list. An empty row can take the focus but never
// a bit, and a row already selected is skipped without moving the focus. Selecting here empties
// the stock's selection, and the stock does the reverse, so that only one of the two lists holds a
// selection.
void CSloughToTargetDialogTargetList::SelectDataArray(const std::vector<unsigned>& rows) {
  _selectionArray.resize(_objectArray->size(), false);
  for (unsigned row : rows) {
    if (row >= _selectionArray.size() || _selectionArray[row]) continue;
    _focusIndex = row;
    if ((*_objectArray)[row]) _selectionArray[row] = true;
  }
  if (_stockList) _stockList->UnselectAll();
  Invalidate();
}

void CSloughToTargetDialogTargetList::UnselectDataArray(const std::vector<unsigned>& rows) {
  for (unsigned row : rows)
    if (row < _selectionArray.size()) _selectionArray[row] = false;
  Invalidate();
}

// Finds the row whose object carries the mirrored name, or kNone if the row is empty, the name has
// no side or no other row fits. Side words are tried first and replaced wherever they occur, so
// "LeftArm" looks for "RightArm". Side letters count only at the end, so "Arm_L" looks for
// "Arm_R". The comparison is exact and the first fitting row wins.
unsigned CSloughToTargetDialogTargetList::GetSymmetricalIndex(unsigned row) const {
  if (row >= _objectArray->size() || !(*_objectArray)[row]) return kNone;
  // Mirrored names swap the side words and side letters at the name's ends.
  static const std::vector<std::pair<QString, QString>> kSides = {
      {QStringLiteral("Left"), QStringLiteral("Right")},
      {QStringLiteral("left"), QStringLiteral("right")},
      {QStringLiteral("LEFT"), QStringLiteral("RIGHT")}};
  const QString name = NameOf((*_objectArray)[row]);
  QString mirrored = name;
  for (const auto& [a, b] : kSides) {
    if (name.contains(a)) {
      mirrored = QString(name).replace(a, b);
      break;
    }
    if (name.contains(b)) {
      mirrored = QString(name).replace(b, a);
      break;
    }
  }
  // The letters are tried only if no word changed the name: "LeftHand_L" becomes "RightHand_L" and
  // keeps its ending.
  if (mirrored == name) {
    static const std::vector<std::pair<QString, QString>> kEnds = {
        {QStringLiteral("_L"), QStringLiteral("_R")}, {QStringLiteral("_l"), QStringLiteral("_r")}};
    for (const auto& [a, b] : kEnds) {
      if (name.endsWith(a)) {
        mirrored = name.left(name.size() - a.size()) + b;
        break;
      }
      if (name.endsWith(b)) {
        mirrored = name.left(name.size() - b.size()) + a;
        break;
      }
    }
  }
  if (mirrored == name) return kNone;
  for (unsigned i = 0; i < _objectArray->size(); ++i)
    if (i != row && (*_objectArray)[i] && NameOf((*_objectArray)[i]) == mirrored) return i;
  return kNone;
}

// Mirrors the bits of both lists to the scene. It first gathers the wanted objects and compares
// each bit with the object's own state, since replacing the selection means deselecting everything
// and selecting the whole set again.
void CSloughToTargetDialogTargetList::UpdateViewSelection() {
  if (!_dialog || _dialog->ForbidViewSelectionSync()) return;
  bool differs = false;
  std::vector<CDataObject*> selected;
  if (_stockList) {
    const std::vector<CDataObject*>& stock = _stockList->GetObjects();
    for (unsigned i = 0; i < stock.size(); ++i) {
      if (!stock[i]) continue;
      const bool bit = _stockList->IsSelected(i);
      differs = differs || stock[i]->IsSelected() != bit;
      if (bit) selected.push_back(stock[i]);
    }
  }
  for (unsigned i = 0; i < _objectArray->size(); ++i) {
    CDataObject* object = (*_objectArray)[i];
    if (!object) continue;
    const bool bit = IsSelected(i);
    differs = differs || object->IsSelected() != bit;
    if (bit) selected.push_back(object);
  }
  CDataObject* character = _dialog->GetCharacterForList(this);
  // With no difference the scene is left alone, which also keeps the selection of objects that
  // stand in neither list.
  if (!differs || !character) return;
  RunDeselectAll(character->GetScene());
  RunSelect(selected);
}

// The scene may have objects of both lists selected. The stock then wins and the column's bits are
// cleared, which keeps the selection in one list at a time. The column scrolls only when the stock
// holds nothing selected.
void CSloughToTargetDialogTargetList::SyncSelectionChanged(CDataObject* scene) {
  unsigned remembered = kNone;
  const bool any = ReadSelection(*_objectArray, LastSelectedOf(scene), _selectionArray, remembered);
  const bool stockSelected = _stockList && _stockList->SyncSelectionChanged(scene);
  if (stockSelected)
    std::fill(_selectionArray.begin(), _selectionArray.end(), false);
  else if (any && remembered != kNone)
    ScrollRowIntoView(*this, remembered);
  Invalidate();
}

// Moves one object within the column. With rows A, B and a move from 0 to 1, B goes to the stock
// and the rows become empty, A; both rows are recorded with the dialog, the left one as null. The
// selection bits must already match the row count, which Drop sees to.
void CSloughToTargetDialogTargetList::DropObjectAndSendOldOneToStock(unsigned fromRow, unsigned toRow) {
  const size_t count = _objectArray->size();
  if (fromRow >= count || toRow >= count) return;
  // A row dropped on itself stays where it is (it would otherwise leave for the stock).
  if (fromRow == toRow) {
    _selectionArray[toRow] = (*_objectArray)[toRow] != nullptr;
    return;
  }
  if (CDataObject* previous = (*_objectArray)[toRow]) {
    if (_stockList) _stockList->DropFromTarget(std::vector<CDataObject*>{previous});
  }
  _selectionArray[toRow] = true;
  CDataObject* moved = (*_objectArray)[fromRow];
  (*_objectArray)[toRow] = moved;
  if (_dialog) _dialog->SetUserDefinedMapping(toRow, moved);
  (*_objectArray)[fromRow] = nullptr;
  if (_dialog) _dialog->SetUserDefinedMapping(fromRow, nullptr);
}

// The dragged rows land one below the other from `row` on, whatever gaps lay between them: rows 2
// and 5 dropped on 7 go to 7 and 8. An object whose landing row is refused or past the end stays
// where it was.
void CSloughToTargetDialogTargetList::Drop(unsigned row) {
  const std::vector<unsigned> dragged = GetDraggedIndices();
  _selectionArray.resize(_objectArray->size(), false);
  for (unsigned k = 0; k < dragged.size(); ++k) {
    const unsigned r = row + k;
    if (r >= _objectArray->size() || IsRefused(r)) continue;
    DropObjectAndSendOldOneToStock(dragged[k], r);
  }
}

// Places stock objects into consecutive rows and answers those that were refused. It does not
// remove anything from the stock: the caller erases the dragged entries except the ones answered
// here. Refused objects are selected in the stock, so the caller must clear the old selection
// before the call, not after.
std::vector<CDataObject*> CSloughToTargetDialogTargetList::DropFromStock(
    const std::vector<unsigned>& stockRows, unsigned row) {
  std::vector<CDataObject*> staying;
  std::vector<CDataObject*> setAside;
  if (!_stockList) return staying;
  std::vector<CDataObject*>& stock = *_stockList->_objectArray;
  _stockList->_selectionArray.resize(stock.size(), false);
  _selectionArray.resize(_objectArray->size(), false);
  for (unsigned k = 0; k < stockRows.size(); ++k) {
    const unsigned s = stockRows[k];
    if (s >= stock.size()) continue;
    CDataObject* object = stock[s];
    const unsigned r = row + k;
    if (IsRefused(r)) {
      staying.push_back(object);
      _stockList->_selectionArray[s] = true;
    } else if (r < _objectArray->size()) {
      if (CDataObject* previous = (*_objectArray)[r]) setAside.push_back(previous);
      _selectionArray[r] = true;
      (*_objectArray)[r] = object;
      if (_dialog) _dialog->SetUserDefinedMapping(r, object);
    } else {
      // There is no row left for this object. It is appended to the stock as a new entry while the
      // caller erases the old one, so it still stands there once. In a column of 10 rows, two
      // objects dropped on row 9 fill row 9 and send the second here.
      setAside.push_back(object);
    }
  }
  // Done after the loop and by appending, so the stock indices in `stockRows` stay valid both here
  // and for the caller's erasing.
  _stockList->DropFromTarget(setAside);
  _hoverDropIndex = kNone;
  return staying;
}

// An index out of range yields null instead of being left out. ComputeRefused pairs entry k with
// row drop + k, and a missing entry would shift the ones after it.
std::vector<CDataObject*> CSloughToTargetDialogTargetList::DraggedObjects() const {
  std::vector<CDataObject*> objects;
  if (_dragFromStock && _stockList) {
    const std::vector<CDataObject*>& stock = _stockList->GetObjects();
    for (unsigned s : _stockDragged) objects.push_back(s < stock.size() ? stock[s] : nullptr);
  } else {
    for (unsigned r : GetDraggedIndices())
      objects.push_back(r < _objectArray->size() ? (*_objectArray)[r] : nullptr);
  }
  return objects;
}

// Marks the rows whose source differs in class from the object that would land there. It reads
// `_lastDropIndex`, so that must be set before the call: with 4 and three objects, rows 4, 5 and 6
// are tested. Null entries and rows past the end are not marked.
void CSloughToTargetDialogTargetList::ComputeRefused(const std::vector<CDataObject*>& dragged) {
  _refusedArray.assign(_objectArray->size(), false);
  const unsigned drop = _lastDropIndex;
  if (drop == kNone || !_dialog) return;
  const std::vector<CDataObject*>& sources = _dialog->Sloughs();
  for (unsigned k = 0; k < dragged.size(); ++k) {
    const unsigned r = drop + k;
    if (r >= _objectArray->size() || r >= sources.size() || !dragged[k]) continue;
    if (!SameClass(sources[r], dragged[k])) _refusedArray[r] = true;
  }
}

void CSloughToTargetDialogTargetList::OnMouseMove(unsigned flags, QPoint point, unsigned part) {
  if (GetPressedIndex() == kNone) {
    CRenderListCtrl::OnMouseMove(flags, point, part);
    return;
  }
  // Over the stock, the stock gets the dragged rows and the insertion index and paints the mark
  // itself. This list drops its own marks.
  if (IsDragging() && _stockList && MatchingListContains(_stockList, point)) {
    SetDropIndex(kNone);
    _stockList->_targetDragged = GetDraggedIndices();
    _stockList->_hoverDropIndex = static_cast<unsigned>(_stockList->ComputeDragDestIndex(point));
    StartAutoScroll(_stockList);
    _stockList->Invalidate();
    std::fill(_refusedArray.begin(), _refusedArray.end(), false);
    // Forgetting the last drop row makes a return to the same row count as a change, so that the
    // refusals are worked out again.
    _lastDropIndex = kNone;
    Invalidate();
    return;
  }
  SetDropIndex(kNone);
  if (_stockList && _stockList->_hoverDropIndex != kNone) {
    _stockList->_hoverDropIndex = kNone;
    _stockList->Invalidate();
    StartAutoScroll(this);
  }
  if (part == kNone) return;
  CRenderListCtrl::OnMouseMove(flags, point, part);
  const unsigned drop = GetDropIndex();
  // Many moves arrive within one row; the classes are compared again only when the drop row
  // changes.
  if (drop != _lastDropIndex) {
    _lastDropIndex = drop;
    ComputeRefused(DraggedObjects());
  }
  _dragFromStock = false;
}

// Finishes a press that began in this column. Without a real drag it is a click, left to the base
// class and then mirrored to the scene. A drag ends in the column, in the stock or outside both;
// in the last case no object moves, yet the matching and the cleanup still run.
void CSloughToTargetDialogTargetList::OnLButtonUp(unsigned flags, QPoint point, unsigned part) {
  if (GetPressedIndex() == kNone) return;
  CControlHost* host = GetHost();
  if (!IsDragging() || !host || !host->GetDragImage()) {
    CRenderListCtrl::OnLButtonUp(flags, point, part);
    UpdateViewSelection();
    return;
  }
  const std::vector<unsigned> dragged = GetDraggedIndices();
  // Cleared before the drop, because Drop sets the bits of the rows where objects land.
  UnselectAll();
  std::set<CDataObject*> stockSelection;
  if (MatchingListContains(this, point) && GetDropIndex() != kNone) {
    Drop(GetDropIndex());
  } else if (_stockList && MatchingListContains(_stockList, point)) {
    const int position = _stockList->ComputeDragDestIndex(point);
    // The stock reads the objects out of this column by row number, so this must come before the
    // loop below empties those rows.
    _stockList->DropFromTarget(dragged, static_cast<unsigned>(std::max(position, 0)));
    for (auto it = dragged.rbegin(); it != dragged.rend(); ++it) {
      if (*it >= _objectArray->size()) continue;
      (*_objectArray)[*it] = nullptr;
      if (_dialog) _dialog->SetUserDefinedMapping(*it, nullptr);
    }
  }
  if (_dialog) {
    _dialog->MatchTargetWithSlough();
    _dialog->CheckHierarchyMatching();
  }
  if (_stockList) {
    _stockList->_hoverDropIndex = kNone;
    // The matching pass may have changed the length of the stock vector. The bits are laid out
    // anew before UpdateOrder, which moves them together with the objects.
    _stockList->_selectionArray.assign(_stockList->GetObjects().size(), false);
    _stockList->UpdateOrder();
    _stockList->RequestScrollUpdate();
    _stockList->Invalidate();
  }
  std::fill(_refusedArray.begin(), _refusedArray.end(), false);
  _lastDropIndex = kNone;
  UpdateViewSelection();
  OnLoseCapture();
}

void CSloughToTargetDialogTargetList::Paint() {
  CSloughToTargetDialogSloughList::Paint();
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  // The rows a drag would land on, those refused in the alert colour.
  unsigned drop = kNone;
  size_t dragged = 0;
  // A hover index set by the stock means the drag comes from there and takes precedence; otherwise
  // the list's own drag is shown.
  if (_hoverDropIndex != kNone) {
    drop = _hoverDropIndex;
    dragged = _stockDragged.size();
  } else if (IsDragging() && GetDropIndex() != kNone) {
    drop = GetDropIndex();
    dragged = GetDraggedIndices().size();
  }
  if (drop == kNone) return;
  for (unsigned k = 0; k < dragged; ++k) {
    const unsigned r = drop + k;
    if (r >= GetCount()) break;
    const QRectangle rect = RowRectOf(*this, r);
    if (IsRefused(r)) {
      engine->DrawRect(QRectangle(rect.left, rect.top, rect.left + 3, rect.bottom), kAlert);
      rowpaint::OutlineRect(rect, kAlert);
    } else {
      rowpaint::OutlineRect(rect, rowpaint::FocusFrameColor);
    }
  }
  engine->SetColor(CRenderEngine::_colorReset);
}

// ---- Stock ----

CSloughToTargetDialogStockList::CSloughToTargetDialogStockList(CRenderControl* parent,
                                                               std::vector<CDataObject*>& objects,
                                                               const CLocalString& name)
    : CRenderListCtrl(parent, name),
      _objectArray(&objects),
      _dialog(dynamic_cast<CSloughToTargetDialog*>(parent)) {
  ModifyStyle(kNoFocusFrame, 0);
  _selectionArray.assign(objects.size(), false);
  UnselectAll();
  // Sorts the dialog's vector itself, as the list has no copy: the order of the stock rows changes
  // for everyone who reads that vector.
  UpdateOrder();
}

void CSloughToTargetDialogStockList::ReplaceList(std::vector<CDataObject*>& objects) {
  _objectArray = &objects;
  _selectionArray.resize(objects.size(), false);
  UnselectAll();
  UpdateOrder();
  RequestScrollUpdate();
  Invalidate();
}

unsigned CSloughToTargetDialogStockList::GetCount() const {
  return static_cast<unsigned>(_objectArray->size());
}

void CSloughToTargetDialogStockList::GetString(unsigned row, QString& text) const {
  text = row < _objectArray->size() ? NameOf((*_objectArray)[row]) : QString();
}

// The matching can resize the shared vector before the bits follow, so the row is checked against
// both lengths.
bool CSloughToTargetDialogStockList::IsSelected(unsigned row) {
  return row < _selectionArray.size() && row < _objectArray->size() && _selectionArray[row];
}

void CSloughToTargetDialogStockList::UnselectAll() {
  std::fill(_selectionArray.begin(), _selectionArray.end(), false);
  Invalidate();
}

// Works like the target column's version, except that an empty entry does not take the focus
// either.
void CSloughToTargetDialogStockList::SelectDataArray(const std::vector<unsigned>& rows) {
  _selectionArray.resize(_objectArray->size(), false);
  for (unsigned row : rows) {
    if (row >= _selectionArray.size() || _selectionArray[row] || !(*_objectArray)[row]) continue;
    _selectionArray[row] = true;
    _focusIndex = row;
  }
  if (_targetList) _targetList->UnselectAll();
  Invalidate();
}

void CSloughToTargetDialogStockList::UnselectDataArray(const std::vector<unsigned>& rows) {
  for (unsigned row : rows)
    if (row < _selectionArray.size()) _selectionArray[row] = false;
  Invalidate();
}

void CSloughToTargetDialogStockList::GetTextColor(unsigned row, RGBAi& colour) {
  const CDataObject* object = row < _objectArray->size() ? (*_objectArray)[row] : nullptr;
  colour = CSloughToTargetDialogSloughList::RowColour(_dialog, object, row, false);
}

// Answers whether a stock object is selected in the scene; the target column clears its own bits
// on that answer.
bool CSloughToTargetDialogStockList::SyncSelectionChanged(CDataObject* scene) {
  unsigned remembered = kNone;
  const bool any = ReadSelection(*_objectArray, LastSelectedOf(scene), _selectionArray, remembered);
  if (remembered != kNone) ScrollRowIntoView(*this, remembered);
  Invalidate();
  return any;
}

// Appends without sorting, so that indices a caller still holds remain valid; the release handlers
// sort later through UpdateOrder. Null entries are dropped.
void CSloughToTargetDialogStockList::DropFromTarget(const std::vector<CDataObject*>& objects) {
  for (CDataObject* object : objects) {
    if (!object) continue;
    _objectArray->push_back(object);
    _selectionArray.push_back(false);
  }
  _selectionArray.resize(_objectArray->size(), false);
  RequestScrollUpdate();
  Invalidate();
}

// Inserts copies of the column's entries and leaves the column as it is; the caller empties the
// rows afterwards. Going backwards at a fixed position keeps the row order: for rows 2 and 5 at
// position 3, the object of row 5 goes in at 3 and is then pushed to 4 by that of row 2. A
// position past the end is cut to the end.
void CSloughToTargetDialogStockList::DropFromTarget(const std::vector<unsigned>& rows, unsigned position) {
  if (!_targetList) return;
  _selectionArray.resize(_objectArray->size(), false);
  position = std::min<unsigned>(position, static_cast<unsigned>(_objectArray->size()));
  const std::vector<CDataObject*>& column = *_targetList->_objectArray;
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    CDataObject* object = *it < column.size() ? column[*it] : nullptr;
    if (!object) continue;
    _objectArray->insert(_objectArray->begin() + position, object);
    _selectionArray.insert(_selectionArray.begin() + position, false);
  }
  RequestScrollUpdate();
  Invalidate();
}

void CSloughToTargetDialogStockList::SortByNameAndPosition(std::vector<CDataObject*>& objects,
                                                           std::vector<bool>& selection) {
  selection.resize(objects.size(), false);
  std::vector<std::pair<QString, size_t>> keys;
  keys.reserve(objects.size());
  // The key is the name with the current index appended, compared as text: "Hip" at 0 and "Arm" at
  // 1 give "Hip0" and "Arm1", so Arm comes first. Digits compare as characters too, so "Arm10"
  // stands before "Arm2".
  for (size_t i = 0; i < objects.size(); ++i) keys.emplace_back(NameOf(objects[i]) + QString::number(i), i);
  // QString's ordering compares UTF-16 code units; equal keys keep their order.
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<CDataObject*> sorted;
  std::vector<bool> bits;
  sorted.reserve(objects.size());
  bits.reserve(objects.size());
  for (const auto& key : keys) {
    sorted.push_back(objects[key.second]);
    bits.push_back(selection[key.second]);
  }
  // Swapping the contents leaves the vector objects in place, so the pointers the lists hold to
  // them stay good.
  objects.swap(sorted);
  selection.swap(bits);
}

void CSloughToTargetDialogStockList::UpdateOrder() {
  SortByNameAndPosition(*_objectArray, _selectionArray);
  Invalidate();
}

// Handles the move for a press that began in the stock. Over the target column, the column gets
// the drag's data and paints the landing rows; on the way out its marks are taken back.
void CSloughToTargetDialogStockList::OnMouseMove(unsigned flags, QPoint point, unsigned part) {
  if (GetPressedIndex() == kNone) {
    CRenderListCtrl::OnMouseMove(flags, point, part);
    return;
  }
  if (IsDragging() && _targetList && MatchingListContains(_targetList, point)) {
    SetDropIndex(kNone);
    _targetList->_stockDragged = GetDraggedIndices();
    // Must be set before DraggedObjects is asked below, since it makes that method read the stock
    // indices instead of the column's own drag.
    _targetList->_dragFromStock = true;
    const int row = _targetList->ComputeDragDestIndex(point);
    // A negative row is raised to 0. Cast as it is, it would turn into a huge unsigned index.
    _targetList->_hoverDropIndex = static_cast<unsigned>(std::max(row, 0));
    StartAutoScroll(_targetList);
    if (_targetList->_hoverDropIndex != _targetList->_lastDropIndex) {
      _targetList->_lastDropIndex = _targetList->_hoverDropIndex;
      _targetList->ComputeRefused(_targetList->DraggedObjects());
    }
    _targetList->Invalidate();
    Invalidate();
    return;
  }
  SetDropIndex(kNone);
  if (_targetList && _targetList->_hoverDropIndex != kNone) {
    _targetList->_hoverDropIndex = kNone;
    _targetList->_lastDropIndex = kNone;
    std::fill(_targetList->_refusedArray.begin(), _targetList->_refusedArray.end(), false);
    _targetList->Invalidate();
    StartAutoScroll(this);
  }
  if (part == kNone) return;
  CRenderListCtrl::OnMouseMove(flags, point, part);
}

void CSloughToTargetDialogStockList::OnLButtonUp(unsigned flags, QPoint point, unsigned part) {
  if (GetPressedIndex() == kNone) return;
  CControlHost* host = GetHost();
  if (!IsDragging() || !host || !host->GetDragImage()) {
    CRenderListCtrl::OnLButtonUp(flags, point, part);
    if (_targetList) _targetList->UpdateViewSelection();
    return;
  }
  const std::vector<unsigned> dragged = GetDraggedIndices();
  // Cleared before DropFromStock, which selects the refused objects again.
  UnselectAll();
  if (_targetList && MatchingListContains(_targetList, point) && _targetList->_hoverDropIndex != kNone) {
    const std::vector<CDataObject*> staying =
        _targetList->DropFromStock(dragged, _targetList->_hoverDropIndex);
    // Erases from the back so that the smaller indices stay right: for entries 1 and 3, removing 1
    // first would move the other to 2. Objects the column just sent back stand behind the dragged
    // entries and are not touched.
    for (auto it = dragged.rbegin(); it != dragged.rend(); ++it) {
      if (*it >= _objectArray->size()) continue;
      if (std::find(staying.begin(), staying.end(), (*_objectArray)[*it]) != staying.end()) continue;
      _objectArray->erase(_objectArray->begin() + *it);
      if (*it < _selectionArray.size()) _selectionArray.erase(_selectionArray.begin() + *it);
    }
    RequestScrollUpdate();
    Invalidate();
  }
  // The matching pass may move objects between the stock and the rows: the selected objects keep
  // their selection wherever they stand in the stock afterwards.
  std::set<CDataObject*> selected;
  for (unsigned i = 0; i < _objectArray->size() && i < _selectionArray.size(); ++i)
    if (_selectionArray[i]) selected.insert((*_objectArray)[i]);
  if (_dialog) {
    _dialog->MatchTargetWithSlough();
    _dialog->CheckHierarchyMatching();
  }
  // The bits are rebuilt by object and not by index, because the positions may have shifted; the
  // sort then carries them along.
  _selectionArray.assign(_objectArray->size(), false);
  for (unsigned i = 0; i < _objectArray->size(); ++i)
    _selectionArray[i] = selected.count((*_objectArray)[i]) > 0;
  UpdateOrder();
  // Resets what the drag wrote into the column. A `_dragFromStock` left set would make the
  // column's next own drag read old stock indices.
  if (_targetList) {
    _targetList->_hoverDropIndex = kNone;
    _targetList->_lastDropIndex = kNone;
    _targetList->_dragFromStock = false;
    std::fill(_targetList->_refusedArray.begin(), _targetList->_refusedArray.end(), false);
    _targetList->RequestScrollUpdate();
    _targetList->Invalidate();
    _targetList->UpdateViewSelection();
  }
  OnLoseCapture();
}

void CSloughToTargetDialogStockList::Paint() {
  CRenderListCtrl::Paint();
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine || _hoverDropIndex == kNone) return;
  // Where the dragged targets would be inserted.
  const QRectangle draw = GetDrawRect();
  // The mark is a line of height 1 just above the insertion row: for index 4 and an item height of
  // 20 it runs from 79 to 80.
  const int t = static_cast<int>(_hoverDropIndex) * GetItemHeight();
  rowpaint::OutlineRect(QRectangle(draw.left, t - 1, draw.right, t), CInterfaceDrawEngine::colorHighlight);
  engine->SetColor(CRenderEngine::_colorReset);
}
