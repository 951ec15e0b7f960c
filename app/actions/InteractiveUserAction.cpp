/*
 * Gives a tool neutral behaviour for whatever it does not override: the mouse and key handlers
 * return false without looking at their arguments, so the GL host goes on to handle the event
 * itself. No method here keeps or changes state, so an override need not call the base version.
 */
#include "app/actions/InteractiveUserAction.h"

#include <QCursor>
#include <QPoint>

bool CInteractiveUserAction::AllowMRSManipulator() const {
  return true;
}

QCursor CInteractiveUserAction::GetActionCursor() const {
  return QCursor(Qt::ArrowCursor);
}

bool CInteractiveUserAction::OnKeyDown(int, int, unsigned) {
  return false;
}

bool CInteractiveUserAction::OnLButtonDown(unsigned, QPoint) {
  return false;
}

bool CInteractiveUserAction::OnLButtonUp(unsigned, QPoint) {
  return false;
}

bool CInteractiveUserAction::OnMButtonDown(unsigned, QPoint) {
  return false;
}

bool CInteractiveUserAction::OnMButtonUp(unsigned, QPoint) {
  return false;
}

bool CInteractiveUserAction::OnRButtonDown(unsigned, QPoint) {
  return false;
}

bool CInteractiveUserAction::OnRButtonUp(unsigned, QPoint) {
  return false;
}

bool CInteractiveUserAction::OnLAndRButtonDown(unsigned, QPoint) {
  return false;
}

bool CInteractiveUserAction::OnLAndRButtonUp(unsigned, QPoint) {
  return false;
}

bool CInteractiveUserAction::OnMouseMove(unsigned, QPoint) {
  return false;
}

// Empty rather than pure, so a tool that holds nothing during a drag need not override it.
void CInteractiveUserAction::OnLoseCapture() {}

void CInteractiveUserAction::OnActivateAction() {}

// A tool with graphics of its own must override this and return true once it has drawn.
bool CInteractiveUserAction::DrawTool(const QRectangle&, int, bool) {
  return false;
}

bool CInteractiveUserAction::ForceDrawToolIfMouseOutsideAView() {
  return false;
}

RGBAi CInteractiveUserAction::GetToolColor() {
  // The light colour of the interface colour table.
  return RGBAi{224, 224, 224, 255};
}

bool CInteractiveUserAction::CaptureInterfaceHovering() {
  return false;
}
