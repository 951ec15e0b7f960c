#pragma once
// The auto-scroll of drag and drop: while a drag holds the mouse near the edge of a scrolling
// control it scrolls that control on a timer of its own. The host hands it every control-timer
// tick (it acts only on its own timer) and every captured mouse move. Until drags exist it holds
// no timer and does nothing. GUI thread only.

#include <QPoint>

class CDragAutoScroll {
 public:
  virtual ~CDragAutoScroll() = default;
  // A tick of any control timer; `id` is the ticking timer's identifier.
  virtual void OnTimer(unsigned& id);
  // A mouse move while a control holds the capture, in host coordinates.
  virtual void OnMouseMove(QPoint const& point);
};
