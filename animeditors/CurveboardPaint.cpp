#include "animeditors/Curveboard.h"

void CCurveboard::Paint() {
  SubPaintScissor(false);
}

void CCurveboard::PaintViewport() {
  SubPaintScissor(true);
}

void CCurveboard::SubPaintScissor(bool viewportPass) {
  SubPaint(viewportPass);
}

void CCurveboard::SubPaint(bool) {}

void CCurveboard::PaintPick(unsigned&) {}

void CCurveboard::SubPaintPick(unsigned&, bool) {}

int CCurveboard::CanPick(unsigned flags) {
  return CanPick((flags & MouseShift) != 0, (flags & MouseControl) != 0) ? 1 : 0;
}

bool CCurveboard::CanPick(bool, bool) {
  return false;
}

void CCurveboard::OnRectanglePick(const QRectangle&, unsigned) {}

bool CCurveboard::GetKeyPoint(int, unsigned, int, QPointF&) const {
  return false;
}

bool CCurveboard::GetHandlePoints(int, unsigned, int, QPointF&, QPointF&) const {
  return false;
}

void CCurveboard::PaintTrack(int, bool, const Mapping&, const QRectangle&) {}
void CCurveboard::PaintTrackPick(int, unsigned, bool, const Mapping&, const QRectangle&) {}
void CCurveboard::PaintDragLabels(const Mapping&) {}
