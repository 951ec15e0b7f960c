/*
 * Draws the shared pieces of list and tree rows with the interface font and the render engine. The
 * text painter measures with the same font it paints with, so its test for fading agrees with what
 * appears. A missing font, engine, line drawer or image makes the call draw nothing.
 */
#include "ui/lists/RowPaint.h"

#include "render/DrawingContext.h"
#include "render/InterfaceDrawEngine.h"
#include "render/ProgramUniform.h"
#include "render/RenderEngine.h"
#include "render/RenderHost.h"
#include "render/RenderingFont.h"
#include "ui/core/ControlPaint.h"
#include "ui/core/HostServices.h"

#include <QString>

#include <memory>

namespace rowpaint {

const RGBAi FocusFrameColor{75, 75, 75, 255};

CRenderingFont* TextFont() {
  return CHostServices::GetFont(3);
}

int TextWidth(const QString& text) {
  CRenderingFont* font = TextFont();
  if (!font) return 0;
  QRectangle box;
  font->ComputeTextBox(text, box);
  return box.Width();
}

void OutlineRect(const QRectangle& rect, const RGBAi& colour) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  // The caller owns the drawer, so it is freed on return.
  std::unique_ptr<CLineDrawer> lines(engine->GetLineDrawer());
  if (!lines) return;
  lines->SetAntialiasing(false);
  lines->SetWidth(1.f);
  lines->Begin();
  lines->DrawLineRect(rect, colour);
  lines->End();
}

void DrawBackgroundImage(const InterfaceTexture* image, const QRectangle& draw, const QRectangle& local) {
  if (!image) return;
  // Half the spare room goes on each side: a control 200 wide with a picture 50 wide gives 75. A
  // larger picture gets a negative offset and overhangs.
  const int x = draw.left + (local.Width() - image->width) / 2;
  const int y = draw.top + (local.Height() - image->height) / 2;
  controlpaint::DrawTextureTinted(image, QRectangle(x, y, x + image->width - 1, y + image->height - 1),
                                  CInterfaceDrawEngine::colorBackTop);
}

void PaintFadingText(const QString& text, int x, int y, const RGBAi& colour, float limit, int windowLeft) {
  CRenderingFont* font = TextFont();
  if (!font || !CRenderEngine::GetOrNot()) return;
  const QString program = QStringLiteral("DrawAlpha");
  const bool fades = static_cast<float>(x + TextWidth(text)) > limit;
  if (fades) {
    // The fade column is a window coordinate in device pixels.
    const float window =
        static_cast<float>(GetRenderHostInfo().pixelRatio) * (limit + static_cast<float>(windowLeft));
    // With pixel ratio 2, limit 100 and left edge 30 the column is 260.
    SetProgramUniform(program, QStringLiteral("limit"), window);
    SetProgramUniform(program, QStringLiteral("alphaBase"), 0.f);
  }
  font->PaintText(text, x, y, colour, 1.f);
  // The uniform outlives this call; left at 0 it would carry over to later text.
  if (fades) SetProgramUniform(program, QStringLiteral("alphaBase"), 1.f);
}

}  // namespace rowpaint
