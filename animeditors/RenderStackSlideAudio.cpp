/*
 * Replaces the slider's look with two passes of one picture, both tinted with the layer's colour:
 * a faint one over the whole area, then an opaque one cut off at the value. Values and dragging
 * stay with the base class. Both passes go through one helper, which resets the texture and colour
 * it set.
 */
#include "animeditors/RenderStackSlideAudio.h"

#include "app/text/LocalString.h"
#include "render/InterfaceDrawEngine.h"
#include "render/Rectangle.h"
#include "render/RenderEngine.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"
#include "ui/core/ControlPaint.h"

#include <cmath>

namespace {

// The tinted picture over `rect`, u from `u0` to `u1`.
void DrawTinted(const InterfaceTexture* texture, const QRectangle& rect, const RGBAi& colour, float u0,
                float u1) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine || !texture || rect.IsEmpty()) return;
  CShaderManager* shaders = CShaderManager::Get();
  CShaderProgram* program = shaders ? shaders->GetProgram(QStringLiteral("DrawAlpha")) : nullptr;
  if (program) program->Activate();
  engine->SetTexture(0, texture->textureId);
  engine->SetColor(colour);
  engine->DrawRectUV(rect, u0, u1, 0.f, 1.f);
  if (program) program->Deactivate();
  engine->SetTexture(0, 0);
  engine->SetColor(CRenderEngine::_colorReset);
}

}  // namespace

CRenderStackSlideAudio::CRenderStackSlideAudio(CRenderControl* parent, CAnimStack* stack)
    : CRenderStackSlide(parent, stack) {
  _volumeImage =
      controlpaint::LoadImage(QStringLiteral("Mix_Audio_Volume.png"), CRenderEngine::ResourcesScale);
}

QRectangle CRenderStackSlideAudio::ImageArea(const QRectangle& rect, int thumbWidth) {
  // Half a thumb is trimmed on the left only: a left edge of 10 with a thumb 8 wide starts the
  // picture at 14.
  return QRectangle(rect.left + thumbWidth / 2, rect.top + 1, rect.right, rect.bottom - 2);
}

void CRenderStackSlideAudio::Paint() {
  const QRectangle area = ImageArea(GetDrawRect(), GetThumbWidth());
  const int width = area.Width();
  // The snapping below divides by the width, so an empty area must leave first.
  if (width <= 0) return;
  // The value snapped to whole pixels.
  const float v = std::floor(GetValue() * static_cast<float>(width) + 0.5f) / static_cast<float>(width);
  RGBAi faint = GetColor();
  faint.a = 50;
  RGBAi full = GetColor();
  full.a = 255;
  DrawTinted(_volumeImage, area, faint, 0.f, 1.f);
  // With left 10, width 100 and a value of 0.25, `right` is 34. At value 0 it is 9, left of the
  // area, and the opaque pass is skipped. Ending u at `v` keeps the opaque part aligned with the
  // faint picture instead of squeezing the whole image into it.
  const int right = area.left + static_cast<int>(static_cast<float>(width) * v) - 1;
  if (right >= area.left)
    DrawTinted(_volumeImage, QRectangle(area.left, area.top, right, area.bottom), full, 0.f, v);
}

void CRenderStackSlideAudio::PaintPick(unsigned& pickId) {
  // The rail's zone is skipped: the whole control answers as the handle.
  ++pickId;
  controlpaint::PaintPickRect(GetDrawRect(), pickId);
}

QString CRenderStackSlideAudio::GetToolTipText(unsigned) {
  return CLocalString(ToolTipText);
}
