/*
 * Turns captured mouse moves into a self-renewing timer: a move into the band starts it and
 * records how far out the pointer is, and each tick replaces it with one whose delay fits that
 * distance, then scrolls. Without a control and a host from Start, moves and ticks are ignored.
 */
#include "ui/core/DragAutoScroll.h"

#include "ui/core/ControlHost.h"
#include "ui/core/RenderControl.h"

#include <algorithm>
#include <cstdlib>

void CDragAutoScroll::Start(CRenderControl* control, int bar, int margin) {
  // Comes before the new control is stored, since destroying the old timer needs the old host and
  // control.
  DestroyTimer();
  _control = control;
  _host = control ? control->GetHost() : nullptr;
  _bar = bar;
  _margin = std::max(margin, 1);
  _overshoot = 0;
}

void CDragAutoScroll::Stop() {
  DestroyTimer();
  _control = nullptr;
  _overshoot = 0;
}

void CDragAutoScroll::DestroyTimer() {
  if (_timer != 0 && _host) _host->DestroyTimer(_control, _timer);
  _timer = 0;
}

unsigned CDragAutoScroll::StepDelayMs(int overshoot, int margin) {
  // Signed: past 1.25 rows the subtraction goes below zero and is raised to the minimum.
  const long long distance = std::llabs(static_cast<long long>(overshoot));
  // With 20-pixel rows, 10 pixels out gives 100 - 800 / 20 = 60 ms; 25 pixels gives 0, raised to
  // 10.
  const long long delay = 100 - distance * 80 / std::max(margin, 1);
  return static_cast<unsigned>(std::max<long long>(delay, 10));
}

void CDragAutoScroll::OnMouseMove(QPoint const& point) {
  if (!_control || !_host) return;
  const QRectangle client = _control->GetAbsClientRect();
  const int band = 2 * _margin;
  const bool inside = point.x() >= client.left && point.x() <= client.right && point.y() >= client.top &&
                      point.y() <= client.bottom;
  const bool inBand = point.x() >= client.left && point.x() <= client.right &&
                      point.y() >= client.top - band && point.y() <= client.bottom + band;
  if (inside || !inBand) {
    DestroyTimer();
    _overshoot = 0;
  } else {
    // A running timer is left alone, so moving within the band cannot keep postponing the next
    // line.
    if (_timer == 0) _timer = _host->CreateTimer(_control, FirstDelayMs, false);
    // Negative above, positive below: the sign later picks the scroll direction.
    _overshoot = point.y() - client.top <= 0 ? point.y() - client.top : point.y() - client.bottom;
  }
  _control->Invalidate();
}

void CDragAutoScroll::OnTimer(unsigned& id) {
  if (_timer == 0 || id != _timer || !_control || !_host) return;
  DestroyTimer();
  _timer = _host->CreateTimer(_control, StepDelayMs(_overshoot, _margin), false);
  const int position = _control->GetScrollPos(_bar);
  _control->SetScrollPos(_bar, _overshoot > 0 ? position + 1 : position - 1);
}
