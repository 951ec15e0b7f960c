/*
 * Paints one caption centred across a control of fixed width, measuring the text at each paint,
 * and draws nothing without an engine or the font.
 */
#include "ui/buttons/RenderTitleBar.h"

#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "ui/core/ControlPaint.h"
#include "ui/core/HostServices.h"

using E = CInterfaceDrawEngine;

namespace {

constexpr int kTitleFont = 2;

}  // namespace

CRenderTitleBar::CRenderTitleBar(CRenderControl* parent, const CLocalString& name, const QString& caption)
    : CRenderControl(parent, name), _caption(caption) {
  ResizeWindow(CRenderEngine::ControlWindowWidth, CHostServices::GetFontHeight(kTitleFont));
}

void CRenderTitleBar::Paint() {
  CRenderingFont* font = CHostServices::GetFont(kTitleFont);
  if (!CRenderEngine::GetOrNot() || !font) return;
  QRectangle box;
  font->ComputeTextBox(_caption, box);
  const QRectangle draw = GetDrawRect();
  // Half the text width is taken off the control's middle: a control of 0..199 and a caption 50
  // wide give x = 99 - 25 = 74.
  font->PaintText(_caption, (draw.left + draw.right) / 2 - (box.right - box.left + 1) / 2, 0, E::colorText,
                  1.f);
}

void CRenderTitleBar::PaintPick(unsigned& pickId) {
  controlpaint::PaintPickRect(GetDrawRect(), pickId);
}
