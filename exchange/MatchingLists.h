#pragma once
// The three lists of the matching window: the sources (one row per source object), the target
// column beside them (row i holds the target of source i, or an empty slot) and the stock of the
// targets in no row, sorted by name. Targets are dragged from the stock onto rows, from rows back
// into the stock and from row to row; every drop records the user's decision and reruns the
// matching. The source list and the target column scroll together. The lists mirror their
// selection into the scene and follow the scene's selection, unless the window forbids it.
// GUI thread only.

#include "ui/lists/RenderListCtrl.h"

#include <vector>

class CDataObject;
class CSloughToTargetDialog;
class CSloughToTargetDialogStockList;

class CSloughToTargetDialogSloughList : public CRenderListCtrl {
 public:
  CSloughToTargetDialogSloughList(CRenderControl* parent, std::vector<CDataObject*>& objects,
                                  const CLocalString& name);

  // Shows `objects` from now on.
  virtual void ReplaceList(std::vector<CDataObject*>& objects);
  // Follows the selection of `scene`: the most recently selected object's row becomes current and
  // is scrolled into view.
  virtual void SyncSelectionChanged(CDataObject* scene);

  void SetScrollSynchroList(CSloughToTargetDialogSloughList* list) { _scrollSynchroList = list; }
  CSloughToTargetDialogSloughList* GetScrollSynchroList() const { return _scrollSynchroList; }
  const std::vector<CDataObject*>& GetObjects() const { return *_objectArray; }
  CSloughToTargetDialog* GetDialog() const { return _dialog; }
  // The first visible row.
  int GetFirstVisibleRow() const { return GetScrollPos(0); }

  unsigned GetCount() const override;
  void GetString(unsigned row, QString& text) const override;
  bool IsSelected(unsigned row) override;
  void SelectDataArray(const std::vector<unsigned>& rows) override;
  bool IsDefaultFocus(unsigned row) override { return row == _focusIndex; }
  void GetTextColor(unsigned row, RGBAi& colour) override;
  void OnLButtonUp(unsigned flags, QPoint point, unsigned part) override;
  void OnRButtonUp(unsigned, QPoint, unsigned) override {}
  void SetScrollInfo(int bar, int pos, int page, int range, int step) override;
  void SetScrollPos(int bar, int pos) override;
  void OnScroll(int bar, int pos) override;

  // The colour rules of the matching window for an object in `row` (null: an empty slot).
  static RGBAi RowColour(const CSloughToTargetDialog* dialog, const CDataObject* object, unsigned row,
                         bool conflictsApply);

 protected:
  CSloughToTargetDialogSloughList* _scrollSynchroList = nullptr;
  std::vector<CDataObject*>* _objectArray;
  unsigned _focusIndex = None;
  CSloughToTargetDialog* _dialog;
};

class CSloughToTargetDialogTargetList : public CSloughToTargetDialogSloughList {
 public:
  CSloughToTargetDialogTargetList(CRenderControl* parent, std::vector<CDataObject*>& objects,
                                  const CLocalString& name);

  void ReplaceList(std::vector<CDataObject*>& objects) override;
  void SyncSelectionChanged(CDataObject* scene) override;

  void SetStockList(CSloughToTargetDialogStockList* list) { _stockList = list; }
  void GetObjectArray(std::vector<CDataObject*>& objects) const { objects = *_objectArray; }
  // The other row whose text is the mirrored name of this row's text, or None.
  unsigned GetSymmetricalIndex(unsigned row) const;
  // Mirrors the column's and the stock's selection into the scene.
  void UpdateViewSelection();
  // Moves the object of `fromRow` to `toRow`; the object `toRow` held goes to the stock.
  void DropObjectAndSendOldOneToStock(unsigned fromRow, unsigned toRow);
  // Places the stock rows' objects on the rows from `row` on; returns the objects that stay in
  // the stock (refused rows).
  std::vector<CDataObject*> DropFromStock(const std::vector<unsigned>& stockRows, unsigned row);
  bool IsRefused(unsigned row) const { return row < _refusedArray.size() && _refusedArray[row]; }
  // The column's drop position while a drag hovers it, or None.
  unsigned GetHoverDropIndex() const { return _hoverDropIndex; }

  bool IsSelected(unsigned row) override;
  void UnselectAll() override;
  void SelectDataArray(const std::vector<unsigned>& rows) override;
  void UnselectDataArray(const std::vector<unsigned>& rows) override;
  bool CanDrag(unsigned) const override { return true; }
  bool CanDrop(unsigned) const override { return true; }
  void Drop(unsigned row) override;
  void OnLButtonUp(unsigned flags, QPoint point, unsigned part) override;
  void OnMouseMove(unsigned flags, QPoint point, unsigned part) override;
  void Paint() override;

 private:
  friend class CSloughToTargetDialogStockList;
  // Marks the rows from the drop index on that the dragged objects cannot land on (another class
  // than the row's source).
  void ComputeRefused(const std::vector<CDataObject*>& dragged);
  std::vector<CDataObject*> DraggedObjects() const;

  CSloughToTargetDialogStockList* _stockList = nullptr;
  std::vector<bool> _selectionArray;
  std::vector<bool> _refusedArray;
  unsigned _lastDropIndex = None;
  bool _dragFromStock = false;
  // The drop position of a drag from the stock hovering the column (the column's own drags use
  // the toolkit's drop index).
  unsigned _hoverDropIndex = None;
  std::vector<unsigned> _stockDragged;
};

class CSloughToTargetDialogStockList : public CRenderListCtrl {
 public:
  CSloughToTargetDialogStockList(CRenderControl* parent, std::vector<CDataObject*>& objects,
                                 const CLocalString& name);

  void ReplaceList(std::vector<CDataObject*>& objects);
  // Follows the scene's selection; true when a stock row is selected.
  bool SyncSelectionChanged(CDataObject* scene);
  void SetTargetList(CSloughToTargetDialogTargetList* list) { _targetList = list; }
  // Appends `objects` at the end of the stock, unselected.
  void DropFromTarget(const std::vector<CDataObject*>& objects);
  // Inserts the objects of the column's `rows` (empty rows skipped) at `position`, in order.
  void DropFromTarget(const std::vector<unsigned>& rows, unsigned position);
  // Sorts the stock by name followed by the text of the entry's position; selections follow.
  void UpdateOrder();
  // The sort of UpdateOrder on plain names, for a stock without a window.
  static void SortByNameAndPosition(std::vector<CDataObject*>& objects, std::vector<bool>& selection);
  const std::vector<CDataObject*>& GetObjects() const { return *_objectArray; }
  // The stock's drop position while a drag from the column hovers it, or None.
  unsigned GetHoverDropIndex() const { return _hoverDropIndex; }

  unsigned GetCount() const override;
  void GetString(unsigned row, QString& text) const override;
  bool IsSelected(unsigned row) override;
  void UnselectAll() override;
  void SelectDataArray(const std::vector<unsigned>& rows) override;
  void UnselectDataArray(const std::vector<unsigned>& rows) override;
  bool IsDefaultFocus(unsigned row) override { return row == _focusIndex; }
  void GetTextColor(unsigned row, RGBAi& colour) override;
  bool CanDrag(unsigned) const override { return true; }
  bool CanDrop(unsigned) const override { return true; }
  void OnLButtonUp(unsigned flags, QPoint point, unsigned part) override;
  void OnRButtonUp(unsigned, QPoint, unsigned) override {}
  void OnMouseMove(unsigned flags, QPoint point, unsigned part) override;
  void Paint() override;

 private:
  friend class CSloughToTargetDialogTargetList;
  CSloughToTargetDialogTargetList* _targetList = nullptr;
  std::vector<CDataObject*>* _objectArray;
  std::vector<bool> _selectionArray;
  unsigned _focusIndex = None;
  CSloughToTargetDialog* _dialog;
  unsigned _hoverDropIndex = None;
  std::vector<unsigned> _targetDragged;
};

// Whether `point` (host coordinates) lies on `control`.
bool MatchingListContains(const CRenderControl* control, QPoint point);
