/*
 * Draws a thin two-colour frame along the control's draw rectangle, and nothing when there is no
 * render engine or line drawer.
 */
#include "ui/core/RenderFrame.h"

#include "render/DrawingContext.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"

#include <memory>

using E = CInterfaceDrawEngine;

void CRenderFrame::Paint() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  std::unique_ptr<CLineDrawer> lines(engine->GetLineDrawer());
  if (!lines) return;
  const QRectangle r = GetDrawRect();
  lines->SetAntialiasing(false);
  lines->SetWidth(1.f);
  lines->Begin();
  lines->DrawLine(r.left, r.bottom, r.right, r.bottom, E::colorBackTop);
  lines->DrawLine(r.right, r.bottom, r.right, r.top, E::colorBackTop);
  // Black comes second and runs one unit past the bottom-left and top-right corners, where it
  // meets the other colour.
  lines->DrawLine(r.left, r.bottom + 1, r.left, r.top, E::colorBlack);
  lines->DrawLine(r.left, r.top, r.right + 1, r.top, E::colorBlack);
  lines->End();
}
