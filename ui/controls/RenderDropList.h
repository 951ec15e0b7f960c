#pragma once
// The pop-up list of a combo: a control under the host's root, below (or over) its combo, at most
// 15 rows of the combo's height, scrolled three rows a wheel notch. A press on a row chooses it; a
// press elsewhere closes it through the host's set of open drop lists. It destroys itself when it
// closes; the combo and the list clear their pointers to each other whichever goes first.
// In image mode the first row repeats the combo's current image and is never chosen.

#include "ui/core/RenderControl.h"

class CRenderCombo;

class CRenderDropList : public CRenderControl {
 public:
  static constexpr int MaxRows = 15;
  static constexpr int WheelRows = 3;

  // Made under `combo`'s host root, hidden, entered in the host's set of open drop lists.
  CRenderDropList(CRenderCombo* combo, bool imageMode);
  ~CRenderDropList() override;

  // Places and sizes the list against its combo, shows it with the combo's selection hot and
  // scrolled to the top row when possible, and takes the keyboard focus.
  void Show();
  using CRenderControl::Show;
  // The combo is going away: forget it (the list is being destroyed too).
  void DetachCombo() { _combo = nullptr; }

  CRenderCombo* GetCombo() const { return _combo; }
  int GetHotItem() const { return _hotItem; }
  bool IsImageMode() const { return _imageMode; }
  // The item index drawn in row `row` (0 at the top of the visible rows); -1 past the items.
  int ItemOfRow(int row);
  // Rows drawn: min(count - first, 15), never below 0.
  int VisibleRows();

  void Paint() override;
  void PaintPick(unsigned& pickId) override;
  void OnMouseMove(unsigned flags, QPoint point, unsigned part) override;
  void OnLButtonDown(unsigned flags, QPoint point, unsigned part) override;
  void OnLButtonUp(unsigned flags, QPoint point, unsigned part) override;
  bool OnMouseWheel(unsigned flags, short delta, QPoint point) override;
  QString GetToolTipText(unsigned part) override;
  bool BelongsToModal(CRenderControl* modal) override;
  void OnDestroy() override;

 private:
  // Leaves the host's set of open drop lists and tells the combo, once.
  void Detach();
  // Closes the list and chooses `part` when it names an item.
  void Choose(unsigned part);
  int RowHeight() const;

  CRenderCombo* _combo;
  int _hotItem = -1;
  bool _imageMode;
};
