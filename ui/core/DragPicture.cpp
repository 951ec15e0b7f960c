/*
 * Renders the dragged rows once into an off-screen texture, then draws that texture at the
 * pointer. Make lays a translucent backdrop, lets the caller paint the rows over it and leaves the
 * picture with the host, where Draw finds it; without one, Draw does nothing.
 */
#include "ui/core/DragPicture.h"

#include "render/DrawingContext.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "ui/core/ControlHost.h"

#include <QOpenGLFunctions_3_3_Core>

#include <glm/glm.hpp>

#include <algorithm>

namespace dragpicture {

namespace {

CRenderEngine::ColorMask Mask(int bits) {
  CRenderEngine::ColorMask mask;
  mask.mask = bits;
  return mask;
}

}  // namespace

int PictureWidth(int width) {
  // 101 becomes 104 and 100 stays 100; zero or less counts as 1 and gives 4.
  return (std::max(width, 1) + 3) / 4 * 4;
}

int PictureRows(unsigned dragged) {
  return static_cast<int>(std::min(dragged, 5u));
}

unsigned PaintedRows(unsigned dragged) {
  return dragged > 5 ? 4u : dragged;
}

bool Make(CControlHost& host, int width, int height, const std::function<void()>& paintRows) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine || height <= 0) return false;
  const int w = PictureWidth(width);
  CTextureContext* picture = engine->BuildTextureContext(QRectangle(0, 0, w - 1, height - 1), 15, 0);
  if (!picture) return false;
  host.SetDragImage(picture);
  engine->_currentContext = picture;
  picture->BeginDraw();
  engine->EnableBlend(true);
  engine->EnableDepthTest(false);
  engine->EnableCull(false);
  engine->EnableDepthWrite(false);
  engine->SetProjectionMatrix(glm::mat4(1.f));
  glm::mat4 view(1.f);
  // Maps pixels to clip space with y downwards: (0, 0) lands on (-1, 1) and (w, height) on (1,
  // -1).
  view[0][0] = 2.f / static_cast<float>(w);
  view[1][1] = -2.f / static_cast<float>(height);
  view[2][2] = 2.f;
  view[3][0] = -1.f;
  view[3][1] = 1.f;
  view[3][2] = 1.f;
  engine->SetViewMatrix(view);
  engine->SetColor(CRenderEngine::_colorReset);
  const QRectangle all(0, 0, w - 1, height - 1);
  // Overwrites whatever the texture held instead of blending with it.
  engine->SetBlendFunc(GL_ONE, GL_ZERO, 0, 0);
  engine->SetColorMask(Mask(15));
  engine->DrawRect(all, CInterfaceDrawEngine::colorHighlight);
  // Alpha alone is written here, 192 of 255, which keeps the highlight colour just drawn.
  engine->SetColorMask(Mask(8));
  engine->DrawRect(all, RGBAi{0, 0, 0, 192});
  // From here alpha is masked off, so the rows blend in colour but keep the picture's even
  // opacity.
  engine->SetColorMask(Mask(7));
  engine->SetBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 0, 0);
  paintRows();
  engine->SetColorMask(Mask(15));
  engine->SetColor(CRenderEngine::_colorReset);
  picture->EndDraw();
  engine->_currentContext = nullptr;
  return true;
}

void Draw(const CControlHost& host, QPoint point) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  CTextureContext* picture = host.GetDragImage();
  if (!engine || !picture) return;
  const QRectangle size = picture->GetDrawingRect();
  engine->EnableBlend(true);
  engine->SetBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 0, 0);
  engine->SetColor(CRenderEngine::_colorReset);
  engine->SetTexture(0, picture->GetTextureID());
  // v runs from 1 to 0 because OpenGL textures start at the bottom row.
  engine->DrawRectUV(
      QRectangle(point.x(), point.y(), point.x() + size.Width() - 1, point.y() + size.Height() - 1), 0.f, 1.f,
      1.f, 0.f);
  engine->SetTexture(0, 0);
}

}  // namespace dragpicture
