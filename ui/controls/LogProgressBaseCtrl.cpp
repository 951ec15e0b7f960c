/*
 * Places and draws the frame of a bar at the bottom of the window: a flat fill, then the contents
 * a subclass supplies through SubRenderContents. Paint does the drawing, while RenderContents lets
 * a caller show the bar outside the normal redraw. BarWidth and BarTop derive the geometry from
 * the client size alone.
 */
#include "ui/controls/LogProgressBaseCtrl.h"

#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "ui/core/ControlPaint.h"

#include <cmath>

namespace {

// The bars' fill (55, 55, 54).
const RGBAi kBarColor{55, 55, 54, 255};

}  // namespace

CLogProgressBaseCtrl::CLogProgressBaseCtrl(CRenderControl* parent, CLocalString const& name)
    : CRenderControl(parent, name) {
  ModifyStyle(StyleTextureCached | StyleNotClipped, 0);
}

int CLogProgressBaseCtrl::TextInset() {
  CInterfaceDrawEngine* look = CInterfaceDrawEngine::GetOrNot();
  const int corner = look && look->stampProgressBarCorner.width > 0 ? look->stampProgressBarCorner.width : 0;
  // Scaling is rounded before the whole-number division: a corner 10 wide at scale 1.5 gives 15,
  // which adds 3. Without a corner image only the fixed offset remains.
  return CRenderEngine::LogProgressTextOffset +
         static_cast<int>(std::lround(corner * CRenderEngine::ResourcesScale)) / 4;
}

int CLogProgressBaseCtrl::BarWidth(int clientWidth) {
  return clientWidth / 2 - CRenderEngine::LogBarSideMargin - CRenderEngine::LogBarCenterGap / 2;
}

int CLogProgressBaseCtrl::BarTop(int clientHeight) {
  return clientHeight - 2 * CRenderEngine::LogBarHeight;
}

void CLogProgressBaseCtrl::RenderContents() {
  Refresh();
  CRenderControl* parent = GetParent();
  const QRectangle parentRect = parent ? parent->GetWindowRect() : QRectangle();
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  // The parent's origin is added for Render and taken off afterwards, so later drawing is not
  // shifted.
  if (engine && parent) engine->TranslateWorld(float(parentRect.left), float(parentRect.top), 0.f);
  Render();
  if (engine && parent) engine->TranslateWorld(float(-parentRect.left), float(-parentRect.top), 0.f);
}

void CLogProgressBaseCtrl::Paint() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  const QRectangle rect = GetDrawRect();
  engine->DrawVerticalGradientRect(rect, kBarColor, kBarColor, false);
  SubRenderContents();
}

void CLogProgressBaseCtrl::PaintPick(unsigned& pickId) {
  controlpaint::PaintPickRect(GetDrawRect(), pickId);
}
