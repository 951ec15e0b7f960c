#pragma once
// The horizontal splitter of a tool dialog: a bar as wide as the dialog that the user drags up and
// down to give the control above it more or less height. The bar keeps its offset and limits; the
// dialog's layout is recomputed from its placement tree at every move of a drag, and the dialog is
// told once when the drag ends (OnSizeBarMoved), even after a press without a move.

#include "ui/core/RenderControl.h"

class CRenderSizeBar : public CRenderControl {
 public:
  // `secondName` names the control the bar resizes (the control above it). The bar is the dialog's
  // width by SizeBarHeight; the placement positions it.
  CRenderSizeBar(CRenderControl* dialog, const CLocalString& name, const CLocalString& secondName);

  void OnLButtonDown(unsigned flags, QPoint point, unsigned part) override;
  void OnLButtonUp(unsigned flags, QPoint point, unsigned part) override;
  void OnMouseMove(unsigned flags, QPoint point, unsigned part) override;
  void OnLoseCapture() override;
  // The vertical resize cursor.
  QCursor GetControlCursor() override;
  void Paint() override;
  void PaintPick(unsigned& pickId) override;

  CLocalString GetSecondName() const { return _secondName; }
  bool IsDragging() const { return _dragging; }
  int GetBarOffset() const { return _barOffset; }
  void SetBarOffset(int offset) { _barOffset = offset; }
  int GetMinOffset() const { return _minOffset; }
  void SetMinOffset(int offset) { _minOffset = offset; }
  int GetMaxOffset() const { return _maxOffset; }

  // The offset a drag reaches: raised to the minimum, then lowered to the maximum (the maximum
  // wins when it lies below the minimum).
  static int ClampOffset(int offset, int minimum, int maximum);
  // The height of the main window the bar may reach down to; the main window's height, or the
  // host's client height without an application. Tests may replace it.
  static int (*MainWindowHeight)();

 protected:
  void SetMaxOffset(int offset) { _maxOffset = offset; }

 private:
  CLocalString _secondName;
  bool _dragging = false;
  int _pressY = 0;
  int _offsetAtPress = 0;
  int _barOffset;
  int _minOffset;
  int _maxOffset = 0;
};

// A size bar that also stops at the bottom of a given control.
class CRenderSizeBarWithMaxHeight : public CRenderSizeBar {
 public:
  // `limit` is not owned and may be null.
  CRenderSizeBarWithMaxHeight(CRenderControl* dialog, const CLocalString& name,
                              const CLocalString& secondName, CRenderControl* limit);
  void OnLButtonDown(unsigned flags, QPoint point, unsigned part) override;

 private:
  CRenderControl* _limit;
};
