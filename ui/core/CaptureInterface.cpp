/*
 * Supplies defaults for capture holders, so that each overrides just the handlers it needs: the
 * events are ignored, and the handlers with a result answer false.
 */
#include "ui/core/CaptureInterface.h"

void CCaptureInterface::OnLButtonDown(unsigned, QPoint, unsigned) {}
// The second press of a double click counts as an ordinary press, through the virtual
// OnLButtonDown, unless a class overrides this; quick repeated clicks are therefore not lost.
void CCaptureInterface::OnLButtonDblClk(unsigned flags, QPoint point, unsigned part) {
  OnLButtonDown(flags, point, part);
}
void CCaptureInterface::OnLButtonUp(unsigned, QPoint, unsigned) {}
void CCaptureInterface::OnMButtonDown(unsigned, QPoint, unsigned) {}
void CCaptureInterface::OnMButtonUp(unsigned, QPoint, unsigned) {}
void CCaptureInterface::OnRButtonDown(unsigned, QPoint, unsigned) {}
void CCaptureInterface::OnRButtonUp(unsigned, QPoint, unsigned) {}
void CCaptureInterface::OnMouseMove(unsigned, QPoint, unsigned) {}
bool CCaptureInterface::OnMouseWheel(unsigned, short, QPoint) {
  return false;
}
bool CCaptureInterface::OnKeyDown(int, int, unsigned) {
  return false;
}
bool CCaptureInterface::OnKeyUp(int, int, unsigned) {
  return false;
}
void CCaptureInterface::OnLoseCapture() {}
bool CCaptureInterface::AcceptsDragAndDrop() {
  return false;
}
void CCaptureInterface::OnDragAndDropMouseExitControl() {}
