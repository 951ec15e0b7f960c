#pragma once
// The auto-scroll of drag and drop: while a drag holds the pointer within two rows above or below
// the scrolled control's client area, it moves that control's scroll bar one line per tick of a
// control timer of its own, faster the further the pointer is. The host hands it every
// control-timer tick (it acts only on its own timer) and every captured mouse move. GUI thread only.

#include <QPoint>

class CControlHost;
class CRenderControl;

class CDragAutoScroll {
 public:
  static constexpr unsigned FirstDelayMs = 200;

  virtual ~CDragAutoScroll() = default;

  // Starts following drags of `control` (its host runs the timer): `bar` 0 vertical, 1 horizontal;
  // `margin` is the row height, the unit of the band and of the pace. No timer yet.
  void Start(CRenderControl* control, int bar, int margin);
  // Destroys the running timer and forgets the control.
  void Stop();

  // A tick of any control timer; `id` is the ticking timer's identifier.
  virtual void OnTimer(unsigned& id);
  // A mouse move while a control holds the capture, in host coordinates.
  virtual void OnMouseMove(QPoint const& point);

  // The pause before the next line for a pointer `overshoot` pixels beyond the client area with
  // rows `margin` high: 100 ms at the edge, shorter with the distance, never below 10 ms.
  static unsigned StepDelayMs(int overshoot, int margin);

  CRenderControl* GetControl() const { return _control; }
  unsigned GetTimer() const { return _timer; }
  int GetOvershoot() const { return _overshoot; }

 private:
  void DestroyTimer();

  CControlHost* _host = nullptr;
  CRenderControl* _control = nullptr;
  unsigned _timer = 0;
  int _overshoot = 0;
  int _margin = 1;
  int _bar = 0;
};
