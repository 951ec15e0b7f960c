#pragma once
// The scroll bars every control embeds: plain objects drawn and picked by their control's
// non-client steps; a bar holds the host's capture while its thumb is dragged. The geometry is
// written for the vertical bar; the horizontal bar transposes rectangles before and after.

#include "render/Rectangle.h"
#include "ui/core/CaptureInterface.h"

class CRenderControl;

class VScrollBar : public CCaptureInterface {
 public:
  explicit VScrollBar(CRenderControl* control, int showMask = 0x400000);

  // Stores pos clamped to 0 .. max(range - page, 0), max(page, 0), range and step; lays the
  // control out again unless it has style bit 28; invalidates the control.
  void SetScrollInfo(int pos, int page, int range, int step);
  void SetScrollPos(int pos);
  int GetPos() const { return _pos; }
  int GetPage() const { return _page; }
  int GetRange() const { return _range; }
  int GetStep() const { return _step; }
  bool IsDragging() const { return _dragging; }
  // Shown when the control's style has the show mask and range > page.
  bool IsShown() const;

  // The bar's share of the control's layout (client and local rectangles).
  void ModifyRects(QRectangle& client, QRectangle& local);
  // Recomputes the bar rectangle (parent frame of the control) and returns the thumb rectangle.
  QRectangle GetThumbRect();
  const QRectangle& GetBarRect() const { return _barRect; }
  void Draw();
  void DrawPick(unsigned firstId);

  void OnLButtonDown(unsigned flags, QPoint point, unsigned part) override;
  void OnLButtonUp(unsigned flags, QPoint point, unsigned part) override;
  void OnMButtonDown(unsigned flags, QPoint point, unsigned part) override;
  void OnMButtonUp(unsigned flags, QPoint point, unsigned part) override;
  void OnMouseMove(unsigned flags, QPoint point, unsigned part) override;
  void OnLoseCapture() override;
  CRenderControl* GetCaptureControl() override { return _control; }

  virtual void TransposeRect(QRectangle&) const {}
  virtual int GetAxisCoordinate(const QPoint& point) const { return point.y(); }

  // Thumb length and offset along a track of `track` pixels (pure arithmetic; range > page).
  static int ThumbLength(int page, int range, int track, int minimumThumb);
  static int ThumbOffset(int pos, int page, int range, int track, int thumbLength);
  // The position after a page jump from a press at `t` units along the track.
  static int PageJump(int pos, int page, long long t);

 private:
  void Clamp();
  int Thickness() const;
  QPoint ToBarFrame(QPoint point) const;
  void Scrolled();

  int _pos = 0;
  int _page = 1;
  int _range = 1;
  int _dragStartCoordinate = 0;
  int _dragStartPos = 0;
  int _step = 1;
  bool _dragging = false;
  CRenderControl* _control = nullptr;
  QRectangle _barRect;
  int _showMask = 0x400000;
};

class HScrollBar : public VScrollBar {
 public:
  explicit HScrollBar(CRenderControl* control) : VScrollBar(control, 0x200000) {}
  void TransposeRect(QRectangle& rect) const override;
  int GetAxisCoordinate(const QPoint& point) const override { return point.x(); }
};
