/*
 * Runs a picking pass in an off-screen target and reads its pixels back. BeginPick prepares the
 * target and the drawing state, the caller draws, ReadPick copies pixels out, and EndPick restores
 * the window's viewport. The target is kept in file-level state between picks and rebuilt when the
 * size or the engine changes. ReadPick and EndPick's restoring work only after a successful
 * BeginPick.
 */
#include "render/ViewRenderer.h"

#include "render/DrawingContext.h"
#include "render/GLFunctions.h"
#include "render/RenderEngine.h"

#include <QOpenGLFunctions_3_3_Core>

namespace {

CPickingContext* s_target = nullptr;
// The engine the target was built with: a new engine means a new context.
const CRenderEngine* s_engine = nullptr;
QRectangle s_targetRect;
// The window of the pick under way, whose viewport EndPick gives back.
QRectangle s_window;
bool s_begun = false;
// The pixels the pick reads: x, y, width, height.
bool s_hasRegion = false;
int s_region[4] = {};

}  // namespace

bool CViewRenderer::BeginPick(const QRectangle& window) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  QOpenGLFunctions_3_3_Core* gl = GLF();
  if (!engine || !gl || window.IsEmpty()) return false;
  // The origin is dropped, so moving a window keeps its target and only a new size replaces it:
  // 800 by 600 gives (0, 0, 799, 599) wherever the window lies.
  const QRectangle rect(0, 0, window.Width() - 1, window.Height() - 1);
  if (s_target && (s_targetRect != rect || s_engine != engine)) Release();
  if (!s_target) {
    s_target = engine->BuildPickingContext(rect);
    s_targetRect = rect;
    s_engine = engine;
  }
  engine->_currentContext = s_target;
  // A region left from an earlier pick is dropped here, so SetPickRegion has to follow BeginPick.
  s_hasRegion = false;
  s_target->BeginDraw();
  engine->EnableBlend(false);
  // Pick colours carry identifiers, so blending, dithering or sRGB conversion could change a byte
  // and name another object.
  gl->glDisable(GL_DITHER);
  gl->glDisable(GL_FRAMEBUFFER_SRGB);
  engine->SetViewport(rect, false);
  engine->EnableDepthTest(true);
  engine->EnableDepthWrite(true);
  engine->EnableCull(true);
  CRenderEngine::ColorMask all;
  all.mask = 15;
  engine->SetColorMask(all);
  engine->Clear(RGBAi{0, 0, 0, 0});
  engine->Clear();
  s_window = window;
  s_begun = true;
  return true;
}

void CViewRenderer::ReadPick(int x, int y, int width, int height, uint8_t* out) {
  QOpenGLFunctions_3_3_Core* gl = GLF();
  if (!s_begun || !gl || width <= 0 || height <= 0) return;
  // Rows are packed without padding, so the buffer must hold width * height * 4 bytes, 24 for 3 by
  // 2 pixels.
  gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
  gl->glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out);
}

void CViewRenderer::EndPick() {
  s_hasRegion = false;
  if (!s_begun) return;
  s_begun = false;
  if (QOpenGLFunctions_3_3_Core* gl = GLF()) gl->glEnable(GL_DITHER);
  s_target->EndDraw();
  if (CRenderEngine* engine = CRenderEngine::GetOrNot()) {
    engine->_currentContext = nullptr;
    engine->EnableDepthTest(false);
    engine->EnableDepthWrite(false);
    engine->EnableCull(false);
    engine->SetViewport(s_window, true);
  }
}

void CViewRenderer::SetPickRegion(int x, int y, int width, int height) {
  s_hasRegion = true;
  s_region[0] = x;
  s_region[1] = y;
  s_region[2] = width;
  s_region[3] = height;
}

void CViewRenderer::ClearPickRegion() {
  s_hasRegion = false;
}

bool CViewRenderer::PickRegion(int& x, int& y, int& width, int& height) {
  if (!s_hasRegion) return false;
  x = s_region[0];
  y = s_region[1];
  width = s_region[2];
  height = s_region[3];
  return true;
}

void CViewRenderer::Release() {
  delete s_target;
  s_target = nullptr;
  s_engine = nullptr;
  s_targetRect = QRectangle();
}
