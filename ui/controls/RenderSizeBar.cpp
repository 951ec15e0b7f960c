/*
 * Turns a vertical drag into an offset held between two limits. A press stores the pointer's y and
 * the current offset and works out the maximum; each move derives the offset from those and has
 * the interface manager lay out the parent dialog again. The end of the capture closes the drag
 * and informs the dialog. The variant with a limiting control lowers the maximum once the common
 * press handling has set it.
 */
#include "ui/controls/RenderSizeBar.h"

#include "app/services/AppShellHooks.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "ui/core/ControlPaint.h"
#include "ui/core/HostServices.h"
#include "ui/core/InterfaceManager.h"

#include <QWidget>

namespace {

int DefaultMainWindowHeight() {
  const CAppShellHooks& hooks = AppShellHooks();
  if (QWidget* window = hooks.mainWindow ? hooks.mainWindow() : nullptr) return window->geometry().height();
  return CHostServices::GetClientRect().Height();
}

}  // namespace

int (*CRenderSizeBar::MainWindowHeight)() = &DefaultMainWindowHeight;

CRenderSizeBar::CRenderSizeBar(CRenderControl* dialog, const CLocalString& name,
                               const CLocalString& secondName)
    : CRenderControl(dialog, name),
      _secondName(secondName),
      _barOffset(CRenderEngine::SizeBarMinimumY),
      _minOffset(CRenderEngine::SizeBarMinimumY) {
  // Both edges belong to the rectangle, hence the 1: left 0 and right 299 make a width of 300.
  const QRectangle local = dialog ? dialog->GetLocalRect() : QRectangle();
  ResizeWindow(local.right - local.left + 1, CRenderEngine::SizeBarHeight);
}

// The order of the tests matters: offset 50 with minimum 80 and maximum 60 is raised to 80, then
// lowered to 60.
int CRenderSizeBar::ClampOffset(int offset, int minimum, int maximum) {
  if (offset < minimum) offset = minimum;
  if (offset > maximum) offset = maximum;
  return offset;
}

void CRenderSizeBar::OnLButtonDown(unsigned, QPoint point, unsigned) {
  _dragging = true;
  SetCapture();
  _pressY = point.y();
  _offsetAtPress = _barOffset;
  // The bar may go down until the dialog (and the dialogs docked below it) reaches the bottom of
  // the main window.
  const int bottom = GetParent() ? GetParent()->GetMovingRect().bottom : 0;
  // With the offset at 100, a window height of 800 and a dialog bottom of 599, 200 rows are free
  // below, so the maximum is 300.
  _maxOffset = _barOffset + (MainWindowHeight() - 1 - bottom);
}

void CRenderSizeBar::OnMouseMove(unsigned, QPoint point, unsigned) {
  SetHover(true);
  SetCursorMode();
  if (!_dragging) return;
  // Measured from the press, not from the previous move: after the pointer overshoots a limit by
  // 20 pixels, the bar moves again only once those 20 are taken back.
  _barOffset = ClampOffset(_offsetAtPress + (point.y() - _pressY), _minOffset, _maxOffset);
  if (GetParent()) CInterfaceManager::Get()->UpdatePlacement(GetParent());
  Invalidate();
}

void CRenderSizeBar::OnLButtonUp(unsigned, QPoint, unsigned) {
  if (_dragging) OnLoseCapture();
}

void CRenderSizeBar::OnLoseCapture() {
  ReleaseCapture();
  const bool wasDragging = _dragging;
  // Cleared before the dialog is told, so that another loss of capture during OnSizeBarMoved does
  // not report the drag twice.
  _dragging = false;
  if (wasDragging && GetParent()) GetParent()->OnSizeBarMoved();
}

QCursor CRenderSizeBar::GetControlCursor() {
  return QCursor(Qt::SizeVerCursor);
}

void CRenderSizeBar::Paint() {
  if (!CRenderEngine::GetOrNot() || !GetParent()) return;
  const QRectangle dialog = GetParent()->GetDrawRect();
  // The four marks are placed from the middle of the dialog, while their height comes from the bar
  // itself.
  const int x0 = (dialog.left + dialog.right) / 2 - CRenderEngine::SizeBarGizmoCenterLeftOffset;
  const int y = GetDrawRect().top + CRenderEngine::SizeBarGizmoTopOffset;
  CInterfaceDrawEngine* look = CInterfaceDrawEngine::Get();
  for (int i = 0; i < 4; ++i)
    look->DrawSeparator(x0 + i * CRenderEngine::SizeBarGizmoDotPlusGapWidth, y,
                        CRenderEngine::SizeBarGizmoDotWidth);
}

void CRenderSizeBar::PaintPick(unsigned& pickId) {
  controlpaint::PaintPickRect(GetDrawRect(), pickId);
}

CRenderSizeBarWithMaxHeight::CRenderSizeBarWithMaxHeight(CRenderControl* dialog, const CLocalString& name,
                                                         const CLocalString& secondName,
                                                         CRenderControl* limit)
    : CRenderSizeBar(dialog, name, secondName), _limit(limit) {}

void CRenderSizeBarWithMaxHeight::OnLButtonDown(unsigned flags, QPoint point, unsigned part) {
  // The base call must come first, as it computes the maximum anew at each press and would
  // overwrite a limit set earlier.
  CRenderSizeBar::OnLButtonDown(flags, point, part);
  if (!_limit) return;
  const int limit = _limit->GetLocalRect().bottom + 1;
  // The limit can only lower the maximum: a control bottom of 399 gives 400, which replaces a
  // maximum of 500 but leaves one of 300.
  if (limit < GetMaxOffset()) SetMaxOffset(limit);
}
