#pragma once

#include "objectmodel/RefOwner.h"
#include "objectmodel/Reference.h"
#include "ui/core/RenderControl.h"

#include <vector>

class CAnimation;
class CAnimStack;
class CRenderingFont;
class CRenderKeyGapEdit;
class CRenderKeyTimeEdit;
struct InterfaceTexture;

// The Stacker's key list: one row per key of the dialog manager's current layer (the loop key of a
// looping layer included), each cell drawn by the layer (CAnimStack::StackerDrawKey), with a time
// edit left of every row and a gap edit right of every boundary (inside every row for layers whose
// keys have a length of their own). A click selects keys ("SelectKeys"); a drag moves the selected
// keys before the boundary under the pointer ("StackerMoveKeys"), or copies them there with Control
// held at the drop ("StackerCopyKeys"); a right click opens the key marks menu. Only the rows in
// view are drawn and picked. The list reads the current layer at every refresh and paint and is
// shown only while there is one. GUI thread only.
class CRenderKeyList : public CRenderControl, public CRefOwner {
 public:
  static constexpr unsigned NoIndex = 0xFFFFFFFFu;

  explicit CRenderKeyList(CRenderControl* parent);

  // The pictures (owned by the interface draw engine); null without a render engine or when the
  // image is missing.
  InterfaceTexture* GetKeySign() const { return _keySign; }
  InterfaceTexture* GetBreakdownSign() const { return _breakdownSign; }
  InterfaceTexture* GetSpaceSwitchSign() const { return _spaceSwitchSign; }
  InterfaceTexture* GetMusicSign() const { return _musicSign; }
  // The font of the key labels: the host's interface text font, null before the host made it.
  static CRenderingFont* GetKeyFont();

  // The layer shown (the dialog manager's current stack when last synchronised), or null.
  CAnimStack* GetStack() const { return _stack.Get(); }
  // Row height: `StackerKeysHeight` plus the interface font's line height.
  int GetRowHeight() const;
  // Rows shown: the layer's keys counting the loop key (0 without a layer).
  int GetRowCount() const;
  // The drop boundary for a pointer at `y` (list coordinates, scrolled rows not counted): the
  // nearest row boundary, at most the row count; NoIndex when that equals the entry count (never
  // after the final entry).
  unsigned DropIndexAt(int y) const;

  // Follows the dialog manager's current layer and animation; shows or hides the list, and builds
  // the edits and scrolls when something changed.
  void Sync();
  // Makes the time and gap edits match the rows, places them, and sets the scroll range.
  void UpdateEdits();
  const std::vector<CRenderKeyTimeEdit*>& GetTimeEdits() const { return _timeEdits; }
  const std::vector<CRenderKeyGapEdit*>& GetGapEdits() const { return _gapEdits; }

  // Drag state, for the window's drawing and for tests.
  bool IsDragging() const { return _dragging; }
  unsigned GetDropIndex() const { return _dropIndex; }
  const std::vector<unsigned>& GetDraggedKeys() const { return _draggedKeys; }
  // How many key cells and whether "..." the drag picture of `dragged` keys shows.
  static unsigned DragPictureCells(unsigned dragged) { return dragged > 5 ? 4u : dragged; }
  static bool DragPictureHasMore(unsigned dragged) { return dragged > 5; }

  void OnLButtonDown(unsigned flags, QPoint point, unsigned part) override;
  void OnLButtonUp(unsigned flags, QPoint point, unsigned part) override;
  void OnRButtonUp(unsigned flags, QPoint point, unsigned part) override;
  void OnMouseMove(unsigned flags, QPoint point, unsigned part) override;
  bool OnMouseWheel(unsigned flags, short delta, QPoint point) override;
  bool OnKeyDown(int key, int repeatCount, unsigned flags) override;
  bool OnKeyUp(int key, int repeatCount, unsigned flags) override;
  void OnLoseCapture() override;
  QPoint GetDrawOffset() override;
  void RenderUsefulChildren() override;
  void RenderPickUsefulChildren(unsigned& pickId, bool flag) override;
  void Paint() override;
  void PaintPick(unsigned& pickId) override;
  void OnResize() override;
  QString GetToolTipText(unsigned part) override;
  void OnRefresh() override;
  void OnSelectionChanged() override;
  void OnContextMenuClicked(unsigned context, unsigned index, unsigned id, void* userData);

  void OnRefValueChanged(const CDataObject* target, const CAtom& name) override;
  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;

 private:
  void ScrollToCurrentKey();
  void MakeDragPicture();
  bool IsSelected(unsigned entry) const;
  // Whether the edit of row `row` is among the rows drawn (one row above the view included).
  bool RowInView(int row) const;

  InterfaceTexture* _keySign = nullptr;
  InterfaceTexture* _breakdownSign = nullptr;
  InterfaceTexture* _spaceSwitchSign = nullptr;
  InterfaceTexture* _musicSign = nullptr;
  InterfaceTexture* _eye = nullptr;

  CReference<CAnimStack> _stack{this};
  CReference<CAnimation> _animation{this};
  bool _editsDirty = true;
  bool _scrollToCurrent = false;
  unsigned _pressedKey = NoIndex;
  unsigned _dropIndex = NoIndex;
  QPoint _pressPoint;
  bool _dragging = false;
  bool _controlHeld = false;
  std::vector<unsigned> _draggedKeys;
  std::vector<CRenderKeyTimeEdit*> _timeEdits;
  std::vector<CRenderKeyGapEdit*> _gapEdits;
};
