/*
 * Frames one multi-line view and closes on a click. OnResize keeps the view clear of the frame and
 * of the bottom strip where Paint puts the mark. The link to the bar can be cut from either side:
 * OnDestroy tells the bar to forget this window, and ForgetBar drops the pointer when the bar went
 * first.
 */
#include "ui/dialogs/LogDialog.h"

#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "ui/core/ControlPaint.h"
#include "ui/core/HostServices.h"
#include "ui/controls/LogBarCtrl.h"
#include "ui/controls/LogProgressBaseCtrl.h"
#include "ui/controls/MultiLineEditLog.h"

CLogDialog::CLogDialog(CRenderControl* parent, CLogBarCtrl* bar)
    : CRenderControl(parent, CLocalString(NameId)), _bar(bar), _list(new CMultiLineEditLog(this, 0, false)) {
  _list->ModifyStyle(StyleScrollBarsOutside, 0);
}

void CLogDialog::OnResize() {
  const int a = CRenderEngine::LogProgressDisplayHeight;
  const int b = CRenderEngine::LogProgressLeftOffset + a / 2;
  const QRectangle local = GetLocalRect();
  // The inset b applies left, top and right: a display height of 20 and a left offset of 4 give b
  // = 14, so a Width() of 400 leaves 372 for the view.
  _list->MoveWindow(b, b);
  _list->ResizeWindow(local.Width() - 2 * b, local.Height() - a - b - CRenderEngine::LogProgressHeightOffset);
  _list->OnUpdate();
}

void CLogDialog::OnLButtonDown(unsigned, QPoint, unsigned) {
  DestroyWindow();
}

void CLogDialog::OnDestroy() {
  if (_bar) _bar->ForgetLogDialog(this);
  // Cleared so that a repeated call tells nobody.
  _bar = nullptr;
}

void CLogDialog::Paint() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  const QRectangle rect = GetDrawRect();
  engine->DrawRect(rect, CInterfaceDrawEngine::colorBackTop);
  // The frame of the interface windows' corner images, tinted black.
  if (CInterfaceDrawEngine* look = CInterfaceDrawEngine::GetOrNot())
    look->DrawBorders(rect, look->stampCornerFill, look->stampCorner, CInterfaceDrawEngine::colorBlack);
  if (CRenderingFont* font = CHostServices::GetFont(3)) {
    const int y = rect.bottom - CRenderEngine::LogProgressDisplayHeight + 1;
    font->PaintText(QString(QChar(0x25B2)), rect.left + CLogProgressBaseCtrl::TextInset(), y,
                    CInterfaceDrawEngine::colorText);
  }
  engine->SetColor(CRenderEngine::_colorReset);
}

void CLogDialog::PaintPick(unsigned& pickId) {
  controlpaint::PaintPickRect(GetDrawRect(), pickId);
}
