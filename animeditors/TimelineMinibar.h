#pragma once
// The strip along the bottom of the time bar that shows the whole frame range of the time bar at
// once: the keys of the current layer as coloured cells, the current time as a line and, as a
// translucent glass, the part of the range the time bar shows. Dragging the glass scrolls, dragging
// its ends zooms (past the range's ends the range grows, quadratically with the overshoot), a click
// beside it pages by one window and the wheel zooms around the pointer. Every change is written to
// the scene's time-bar range (CScene::SetTimeBarInfo), which is view state: no undo step.
//
// All arithmetic on frames and pixels runs in 64 bits, so ranges up to the time bar's limit of
// 100,000,000 frames neither overflow nor divide by zero (an empty or reversed range counts as one
// frame). GUI thread only.

#include "scene/TimeBarInfo.h"
#include "ui/core/RenderControl.h"

#include <QCursor>
#include <QPoint>

#include <cstdint>

class CAnimation;
class CAnimStack;
class CScene;
class CTimelineDialog;
struct InterfaceTexture;

class CTimelineMinibar : public CRenderControl {
 public:
  enum : unsigned { NameText = 724 };  // "Animation range macroview"
  // The picked parts: the bar beside the glass, the glass's left end, the glass, its right end.
  enum EZone : unsigned { ZoneBeside = 0, ZoneLeftEnd = 1, ZoneGlass = 2, ZoneRightEnd = 3 };
  // What a press began: nothing, or a drag of the left end, the glass or the right end.
  enum EDragMode : int { DragNone = -1, DragLeftEnd = 1, DragGlass = 2, DragRightEnd = 3 };
  // The longest visible window a drag of the right end gives.
  static constexpr int32_t MaxVisibleLength = 100000000;

  // `owner` (may be null) gives the main window whose playback and fonts the bar follows; `parent`
  // is the control the bar lives in (the time bar window).
  CTimelineMinibar(CTimelineDialog* owner, CRenderControl* parent);
  ~CTimelineMinibar() override;

  CTimelineDialog* GetOwner() const { return _timeline; }
  EDragMode GetDragMode() const { return _dragMode; }

  // Fits the range and the window to the current animation: from the earliest first key to the
  // latest last key over all its layers, widened to the current time; 100 frames from there when
  // that leaves a single frame. Runs the logged command "TimelineFocusAnimation".
  void FocusAnimation();
  // Fits the window to the selected keys of the current layer, the range kept; all its keys when
  // the layer has no key selection. Runs the logged command "TimelineFocusSelection".
  void FocusSelection();

  // ---- Range arithmetic (pure; values of the scene's time-bar range) ----

  // The frames E - S, at least 1.
  static int64_t Span(const CTimeBarInfo& range);
  // The x of frame `t` on a bar whose inner rectangle starts at `innerLeft` and whose key-free width
  // is `width` (inner width - key width).
  static int64_t FrameToX(int64_t t, const CTimeBarInfo& range, int innerLeft, int width);
  // The range after a click beside the glass at `x` (from the bar's left edge) on a bar `width` wide.
  static CTimeBarInfo PageAt(const CTimeBarInfo& range, int x, int width);
  // The range after a drag of `mode` moved the pointer by `dx` pixels on a bar `width` wide, from
  // the range `saved` at the press.
  static CTimeBarInfo DragTo(EDragMode mode, const CTimeBarInfo& saved, int dx, int width);
  // The range after a wheel turn of `delta` (120 a notch, positive zooms in) with the pointer at `x`
  // (from the bar's left edge) on a bar `width` wide.
  static CTimeBarInfo WheelAt(const CTimeBarInfo& range, int x, int width, int delta);
  // The range that frames `animation` around `currentTime`; false without an animation.
  static bool AnimationRange(const CAnimation* animation, int32_t currentTime, CTimeBarInfo& range);
  // `range` with the window on the selected keys of `stack` (all keys without a key selection);
  // false when nothing is selected or the keys span a single frame.
  static bool SelectionRange(const CAnimStack* stack, CTimeBarInfo& range);

  // ---- Control ----

  void OnLButtonDown(unsigned flags, QPoint point, unsigned part) override;
  void OnLButtonUp(unsigned flags, QPoint point, unsigned part) override;
  void OnMouseMove(unsigned flags, QPoint point, unsigned part) override;
  bool OnMouseWheel(unsigned flags, short delta, QPoint point) override;
  void OnLoseCapture() override;
  QCursor GetControlCursor() override { return _cursor; }
  void Paint() override;
  void PaintPick(unsigned& pickId) override;
  void SpecialPaint() override;
  // The current-time line goes over the children; the toolkit only calls SpecialPaint itself for a
  // control drawn from a cached texture.
  void RenderUsefulChildren() override;

  // The inner rectangle: the control's draw rectangle inset by one pixel.
  QRectangle InnerRect() const;
  // The glass of `range` on this bar, without the rows above and below.
  QRectangle GlassRect(const CTimeBarInfo& range) const;

 private:
  // The scene whose range the bar shows and edits, its current animation and layer; null when
  // missing.
  static CScene* CurrentScene();
  static CAnimation* CurrentAnimation();
  static CAnimStack* CurrentStack();
  // The scene's time-bar range; false without a scene or with a range not set yet.
  static bool ReadRange(CTimeBarInfo& range);
  void WriteRange(const CTimeBarInfo& range);
  // The frame the current-time line marks.
  int CurrentFrame() const;
  void PaintKeys(CAnimStack* stack, const CTimeBarInfo& range);
  void PaintGlass(const CTimeBarInfo& range);

  CTimelineDialog* _timeline;
  InterfaceTexture* _glass = nullptr;
  QCursor _cursor{Qt::ArrowCursor};
  EDragMode _dragMode = DragNone;
  int _dragX = 0;
  CTimeBarInfo _saved;
};
