/*
 * Draws a window caption button with its own Paint in place of the stamp's, so only hovering
 * changes the look; pushed, disabled and inverted states have no effect on it. The base
 * constructor still sizes the button to the image, and picking stays the stamp's.
 */
#include "ui/buttons/RenderButtonMinimizeMaximizeClose.h"

#include "render/DrawingContext.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "ui/core/ControlPaint.h"

#include <memory>

CRenderButtonMinimizeMaximizeClose::CRenderButtonMinimizeMaximizeClose(CRenderControl* parent,
                                                                       const CLocalString& name,
                                                                       const QString& image, bool isClose)
    : CRenderButtonStamp(parent, name, image, QString()), isClose(isClose) {
  SetHideWhenHidingHUD(false, false);
  _image = controlpaint::LoadImage(image, CRenderEngine::ResourcesScale * 0.5f);
}

void CRenderButtonMinimizeMaximizeClose::Paint() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  const QRectangle rect = GetDrawRect();
  const bool hovered = IsHover();
  // The ground goes down first because the image is drawn over it.
  if (hovered && isClose) engine->DrawRect(rect, CInterfaceDrawEngine::colorChannelX);
  const RGBAi colour = hovered ? CInterfaceDrawEngine::colorHighlight : CInterfaceDrawEngine::colorText;
  if (_image)
    controlpaint::DrawTextureTinted(_image, rect, colour);
  else
    controlpaint::DrawMissingImage(rect);
  if (hovered && !isClose) {
    // The drawer is owned here and freed after the frame; a null one only drops the frame.
    std::unique_ptr<CLineDrawer> lines(engine->GetLineDrawer());
    if (lines) {
      lines->SetWidth(1.f);
      lines->Begin();
      lines->DrawLineRect(rect, colour);
      lines->End();
    }
  }
  engine->SetColor(CRenderEngine::_colorReset);
}
