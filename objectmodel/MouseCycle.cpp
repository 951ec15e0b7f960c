#include "objectmodel/MouseCycle.h"

#include <QWidget>

#include <cstdlib>

namespace {
// Distance in pixels, in x or y, from the press at which a press becomes a drag.
constexpr int DragThreshold = 5;
}  // namespace

CMouseCycle::CMouseCycle(QWidget& widget) : _widget(widget) {}

void CMouseCycle::BeginCycle(int x, int y, bool immediate, bool accumulate) {
  _pressPoint = _widget.mapToGlobal(QPoint(x, y));
  _refX = 0;
  _refY = 0;
  _running = true;
  _started = false;
  _immediate = immediate;
  _accumulate = accumulate;
}

bool CMouseCycle::CycleMouseMove(int& x, int& y) {
  if (!_running) return true;
  if (_started) {
    const int dx = x - _refX;
    const int dy = y - _refY;
    if (!_accumulate) {
      _refX = x;
      _refY = y;
    }
    x = dx;
    y = dy;
    return true;
  }
  if (!_immediate) {
    const QPoint global = _widget.mapToGlobal(QPoint(x, y));
    if (std::abs(global.x() - _pressPoint.x()) < DragThreshold &&
        std::abs(global.y() - _pressPoint.y()) < DragThreshold)
      return false;
    _widget.grabMouse();
  }
  // The move that starts the drag is its origin, not a movement.
  _started = true;
  _refX = x;
  _refY = y;
  return false;
}

void CMouseCycle::OnRawInput(int& dx, int& dy) {
  _refX += dx;
  _refY += dy;
  if (_accumulate) {
    dx = _refX;
    dy = _refY;
  }
}

void CMouseCycle::EndCycle() {
  _running = false;
  if (_started) {
    _started = false;
    if (!_immediate) _widget.releaseMouse();
  }
}

void CMouseCycle::CaptureLost() {
  if (!_running || _immediate) return;
  _running = false;
  if (_started) {
    _started = false;
    _widget.releaseMouse();
  }
}
