#pragma once
// The tree view of the GL toolkit: a hierarchy of opaque item handles (data objects in every use)
// shown as indented rows with optional connecting lines and plus/minus boxes. It owns no model:
// subclasses answer children, parents, texts, opened state, selection, rename and drag and drop.
// The rows shown are kept in a flat list of entries, reconciled with the model when marked dirty
// so that unchanged rows keep their place. Mouse and keyboard selection, rename in place, drags
// onto items and a context menu of expand, collapse, select and rename commands. GUI thread only.

#include "ui/core/RenderControl.h"

#include <QPoint>

#include <array>
#include <set>
#include <vector>

template <class T>
class CRenameEdit;
struct InterfaceTexture;

class CRenderTreeCtrl : public CRenderControl {
 public:
  // One shown row.
  struct Entry {
    void* item = nullptr;
    unsigned depth = 0;
    unsigned flags = 0;  // FlagHasChildren, FlagClosedSelectionUnder
    // The text last measured for the row and its width (-1: not measured yet), so that a rebuild
    // measures only rows that are new or whose text changed.
    QString text;
    int textWidth = -1;
  };
  enum : unsigned { FlagHasChildren = 0x1, FlagClosedSelectionUnder = 0x2 };
  // Style bits the tree reads.
  enum : unsigned long { StyleTreeLines = 0x01, StyleSingleSelection = 0x02, StyleShadeSelectedBoxes = 0x04 };
  static constexpr int NoFadeLimit = 0x7FFFFFFF;
  static constexpr unsigned NoRow = 0xFFFFFFFFu;

  // Both scroll bars and tree lines; the row pitch is 1.4 times the text font's line height.
  CRenderTreeCtrl(CRenderControl* parent, CLocalString const& name);
  ~CRenderTreeCtrl() override;

  // Operations of the model (null is the invisible root), with the base's behaviour.
  virtual void OnContextMenuClicked(unsigned context, unsigned index, unsigned id, void* userData);
  // Edit flags of the rename edit, to which rename-in-place is added.
  virtual unsigned GetFlags() { return 0x0A; }
  virtual bool GetOpenedState(void* item) const = 0;
  virtual void SetOpenedState(void* item, bool open) const = 0;
  virtual bool HasSelectionUnder(void*) const { return false; }
  virtual void GetString(void* item, QString& text) const = 0;
  // Whether an old row of `a` is stale where `b` is expected: their texts differ.
  virtual bool Compare(void* a, void* b) const;
  virtual void EnumChildren(void* item, std::vector<void*>& children) const = 0;
  virtual bool HasChildren(void* item) const = 0;
  virtual void* GetParent(void* item) const = 0;
  virtual bool CanRename(void*) const { return false; }
  virtual void Rename(void*, QString const&) const {}
  virtual bool IsFocus(void*) { return false; }
  virtual bool IsSelected(void* item);
  virtual void UnselectAllDescendants(void*) {}
  virtual void ActivateData(void*) {}
  virtual void SelectDataArray(std::vector<void*>&) {}
  virtual void UnselectDataArray(std::vector<void*>&) {}
  virtual bool DrawIcon(void*, int&, int, RGBAi const&, bool) { return false; }
  virtual QRectangle GetIconRect() { return QRectangle(0, 0, -1, -1); }
  virtual void DrawItem(QRectangle&, void*, RGBAi const&) {}
  virtual void GetTextColor(void*, RGBAi&, bool) {}
  virtual bool CanDrag(void*) const { return false; }
  // Whether a drop on `target` is allowed; may replace the target (for example by its parent).
  virtual bool CanDrop(void*&) const { return false; }
  // The model moves the dragged items (the drag payload) onto `target`.
  virtual void Drop(void*) const {}
  virtual void OnRightClickMenu(QPoint point, unsigned part);
  // Whether the item counts as selectable for "Select all" (data objects ask CanSelect).
  virtual bool CanSelectItem(void* item) const;

  // Opens every ancestor of `item`, makes it the focus item and scrolls to it at the next rebuild.
  void Focus(void* item);
  void SetRenameItem(void* item);
  // The item of the row under a host point, or null outside the rows.
  void* GetDragDestElement(QPoint point) const;
  void RecExpand(void* item);
  void RecCollapse(void* item);
  void RecSelect(void* item, std::set<void*>& collected, void*& lastSelectable);
  // Reconciles the entries with the model.
  void UpdateContent();
  // Places both scroll bars for the rows, `rowToShow` in view; marks the tree for drawing unless
  // `invalidate` is false (the caller decides).
  void UpdateScroll(unsigned rowToShow, bool invalidate = true);
  void CreateRenameEdit();
  void SetContentDirty() { _contentDirty = true; }
  // The model removed `item`: its row and the rows nested under it go at once, and every state that
  // names one of them (focus, rename, press, drop target) is cleared, so that nothing asks the model
  // about a removed item. The content is marked dirty.
  void DropItemRows(void* item);
  // Forgets every row and the state that names rows (the model changed as a whole); content dirty.
  void ClearEntries();
  // Ends an in-place rename without renaming.
  void CancelRename();
  bool IsContentDirty() const { return _contentDirty; }

  // Overrides of the control.
  void OnLButtonDown(unsigned flags, QPoint point, unsigned part) override;
  void OnLButtonUp(unsigned flags, QPoint point, unsigned part) override;
  void OnMButtonDown(unsigned flags, QPoint point, unsigned part) override;
  void OnMButtonUp(unsigned flags, QPoint point, unsigned part) override;
  void OnRButtonUp(unsigned flags, QPoint point, unsigned part) override;
  void OnMouseMove(unsigned flags, QPoint point, unsigned part) override;
  bool OnMouseWheel(unsigned flags, short delta, QPoint point) override;
  bool OnKeyDown(int key, int repeatCount, unsigned flags) override;
  void OnLoseCapture() override;
  bool AcceptsDragAndDrop() override { return true; }
  void Paint() override;
  void PaintPick(unsigned& pickId) override;
  void OnResize() override;
  QString GetToolTipText(unsigned part) override;
  void OnRefresh() override;
  void OnDestroy() override;

  void PaintItem(Entry const& entry, QRectangle const& rect, int x0);

  // The rename edit's report (see CRenameEdit).
  void OnRenameValidated(const QString& text);
  void OnRenameEditGone();

  // State.
  const std::vector<Entry>& GetEntries() const { return _entries; }
  // The row of `item` among the entries, or the number of entries when it is not shown.
  unsigned RowOf(void* item) const;
  // The row of a client part (odd parts are rows, even parts expanders), or NoRow.
  unsigned RowOfPart(unsigned part) const;
  void* GetFocusItem() const { return _focusItem; }
  void SetFocusItem(void* item) { _focusItem = item; }
  void* GetRenameItem() const { return _renameItem; }
  CRenameEdit<CRenderTreeCtrl>* GetRenameEdit() const { return _renameEdit; }
  void* GetDropTarget() const { return _dropTarget; }
  void* GetPressedItem() const { return _pressedItem; }
  bool IsDragging() const { return _dragging; }
  int GetItemHeight() const { return _itemHeight; }
  // A fixed row pitch in place of the one the text font gives (never below 2).
  void SetItemHeight(int height) { _itemHeight = height > 2 ? height : 2; }
  int GetIndent() const { return _indent; }
  unsigned GetContentWidth() const { return _contentWidth; }
  void SetFadeLimit(int limit) { _fadeLimit = limit; }
  void SetBackgroundImage(InterfaceTexture* image) { _backgroundImage = image; }

 private:
  void RecEnumEntries(void* parent, unsigned& index, unsigned depth);
  // Position, page and range of the vertical then the horizontal scroll bar.
  std::array<int, 6> ScrollState();
  bool HasNextSibling(unsigned row, unsigned* siblingRow) const;
  int ColumnX(unsigned depth) const;
  int RowTop(unsigned row) const;
  int ConnectorY(unsigned row) const;
  void SelectOnly(void* item);
  void* FirstRenamable();
  std::vector<void*> SelectedShownItems();
  void SelectAllFrom(const std::vector<void*>& roots);
  void MakeDragPicture();
  void PaintLines();

  bool _contentDirty = true;
  std::vector<Entry> _entries;
  void* _focusItem = nullptr;
  void* _scrollTarget = nullptr;
  void* _renameItem = nullptr;
  CRenameEdit<CRenderTreeCtrl>* _renameEdit = nullptr;
  int _itemHeight = 1;
  unsigned _contentWidth = 0;
  InterfaceTexture* _backgroundImage = nullptr;
  void* _pressedItem = nullptr;
  bool _dragging = false;
  bool _pressHitSelected = false;
  bool _pressHitOnlySelected = false;
  QPoint _pressPoint;
  int _indent = 4;
  void* _dropTarget = nullptr;
  int _fadeLimit = NoFadeLimit;
};
