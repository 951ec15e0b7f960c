#pragma once
// The scrolling one-column list of the GL toolkit. It shows one text row per item of a model it
// does not own: subclasses answer the count, texts, selection and the rest through the virtual
// operations over item indices (0 .. GetCount() - 1). The base supplies row geometry and painting,
// the selection rules of mouse and keyboard, both scroll bars, rename in place, reordering by drag
// and drop inside the list, and a context menu ("Rename", "Rename Tool", "Select all").
// GUI thread only.

#include "ui/core/RenderControl.h"

#include <QPoint>

#include <vector>

template <class T>
class CRenameEdit;
struct InterfaceTexture;

class CRenderListCtrl : public CRenderControl {
 public:
  static constexpr unsigned None = 0xFFFFFFFFu;
  // Style bits the list reads.
  enum : unsigned long {
    StyleNoBackground = 0x01,
    StyleNoFocusFrame = 0x02,
    StyleSingleSelection = 0x04,
    StyleFullWidthSelection = 0x08,
    StyleDropOntoItems = 0x10,
  };
  static constexpr int NoFadeLimit = 0x7FFFFFFF;

  // Bordered, with both scroll bars; the row pitch is 1.3 times the text font's line height.
  CRenderListCtrl(CRenderControl* parent, CLocalString const& name);
  ~CRenderListCtrl() override;

  // Operations of the model, with the base's behaviour.
  virtual void SetRenameToolItem() {}
  virtual void OnRightClickMenu(QPoint point, unsigned part);
  // A choice of the list's context menu; index 0xFFFFFFFF (the menu going) is ignored.
  virtual void OnContextMenuClicked(unsigned context, unsigned index, unsigned id, void* userData);
  virtual unsigned GetCount() const = 0;
  virtual void GetString(unsigned index, QString& text) const = 0;
  virtual bool CanRename(unsigned) const { return false; }
  virtual void Rename(unsigned, QString const&) const {}
  virtual bool IsSelected(unsigned) { return false; }
  virtual void UnselectAll() {}
  virtual void ActivateData(unsigned) {}
  virtual void SelectDataArray(std::vector<unsigned> const&) {}
  virtual void UnselectDataArray(std::vector<unsigned> const&) {}
  // Draws an icon at (x, top), may advance x; true moves the text right by RenderListCtrlWidthOffset.
  virtual bool DrawIcon(unsigned, int&, int, RGBAi const&) { return false; }
  // The icon's rectangle; its width is reserved before the text. Empty (0, 0, -1, -1): no icon.
  virtual QRectangle GetIconRect() { return QRectangle(0, 0, -1, -1); }
  virtual void DrawItem(QRectangle const&, unsigned, RGBAi const&) {}
  virtual void GetTextColor(unsigned, RGBAi&) {}
  virtual bool CanDrag(unsigned) const { return false; }
  virtual bool CanDrop(unsigned) const { return false; }
  // The model moves the dragged items (GetDraggedIndices) to position `index`.
  virtual void Drop(unsigned) {}
  virtual bool IsDefaultFocus(unsigned) { return false; }

  // Selects the item alone, makes it current and focused; starts a rename when it can be renamed
  // (the edit appears at the next refresh).
  void SetRenameItem(unsigned index);
  // The row under a host point, at most GetCount().
  int ComputeDragDestIndex(QPoint point) const;
  // The drop position for a pointer at `y` (list coordinates, scrolled to `firstRow`): the nearest
  // gap between rows, or with `ontoItems` the row under it; at most `count`.
  static unsigned DropIndexAt(int y, int itemHeight, int firstRow, unsigned count, bool ontoItems);
  // The anchor of a Shift-click: when the focus item is selected, the far end of the selected run
  // it belongs to when only one of its neighbours is selected, otherwise the focus item itself.
  static unsigned ShiftAnchor(unsigned focus, unsigned count, const std::vector<bool>& selected);

  // Overrides of the control.
  void OnLButtonDown(unsigned flags, QPoint point, unsigned part) override;
  void OnLButtonUp(unsigned flags, QPoint point, unsigned part) override;
  void OnRButtonUp(unsigned flags, QPoint point, unsigned part) override;
  void OnMouseMove(unsigned flags, QPoint point, unsigned part) override;
  bool OnMouseWheel(unsigned flags, short delta, QPoint point) override;
  bool OnKeyDown(int key, int repeatCount, unsigned flags) override;
  void OnLoseCapture() override;
  QPoint GetDrawOffset() override;
  void Paint() override;
  void PaintPick(unsigned& pickId) override;
  void OnResize() override;
  QString GetToolTipText(unsigned part) override;
  void OnRefresh() override;
  void OnDestroy() override;

  // Paints one row (also into the drag picture): band, icon, text, extra drawing.
  void PaintItem(unsigned index, QRectangle const& rect, int x);

  // The rename edit's report (see CRenameEdit).
  void OnRenameValidated(const QString& text);
  void OnRenameEditGone();

  // State.
  int GetItemHeight() const { return _itemHeight; }
  unsigned GetFocusIndex() const { return _focusIndex; }
  void SetFocusIndex(unsigned index) { _focusIndex = index; }
  unsigned GetRenameIndex() const { return _renameIndex; }
  CRenameEdit<CRenderListCtrl>* GetRenameEdit() const { return _renameEdit; }
  unsigned GetContentWidth() const { return _contentWidth; }
  const std::vector<unsigned>& GetDraggedIndices() const { return _draggedIndices; }
  unsigned GetDropIndex() const { return _dropIndex; }
  // Lists that share a drag with another list take the drop position away while the pointer is
  // over the other one.
  void SetDropIndex(unsigned index) { _dropIndex = index; }
  bool IsDragging() const { return _dragging; }
  unsigned GetPressedIndex() const { return _pressedIndex; }
  int GetFadeLimit() const { return _fadeLimit; }
  void SetFadeLimit(int limit) { _fadeLimit = limit; }
  void SetBackgroundImage(InterfaceTexture* image) { _backgroundImage = image; }
  void RequestScrollUpdate() { _scrollUpdateNeeded = true; }
  int GetVisibleRows() const;

 protected:
  // The row pitch, for lists whose rows hold buttons of their own height.
  void SetItemHeight(int height) { _itemHeight = height > 1 ? height : 2; }
  // Recomputes the content width, the default focus and both scroll bars.
  void UpdateScroll();
  // Makes the host's drag picture of the dragged rows.
  void MakeDragPicture();

 private:
  QRectangle RowRect(unsigned index) const;
  unsigned IndexOfPart(unsigned part) const;
  bool OthersSelected(unsigned index);
  void SelectOnly(unsigned index);
  void RecordPress(unsigned index, QPoint point);
  unsigned FirstRenamable();
  void CreateRenameEdit();

  bool _scrollUpdateNeeded = false;
  unsigned _renameIndex = None;
  CRenameEdit<CRenderListCtrl>* _renameEdit = nullptr;
  unsigned _focusIndex = None;
  int _itemHeight = 1;
  unsigned _contentWidth = 0;
  InterfaceTexture* _backgroundImage = nullptr;
  unsigned _pressedIndex = None;
  bool _dragging = false;
  bool _pressHitSelected = false;
  bool _pressHitOnlySelected = false;
  QPoint _pressPoint;
  std::vector<unsigned> _draggedIndices;
  unsigned _dropIndex = None;
  int _indent = 4;
  int _leftMargin = 2;
  int _fadeLimit = NoFadeLimit;
};
