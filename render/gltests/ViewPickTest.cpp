// Picking through the 3D views reads identifiers drawn as colours back from the views' pick target:
// every identifier, alpha byte included, must come back exactly whatever state the frame left.
#include "render/gltests/RenderFixture.h"

#include "render/DrawingContext.h"
#include "render/OpenGLRenderEngine.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"
#include "render/ViewRenderer.h"

#include <QOpenGLFunctions_3_3_Core>

#include <cstdint>
#include <vector>

namespace {

class ViewPickTargetTest : public RenderFixture {
 protected:
  void TearDown() override {
    CViewRenderer::Release();
    RenderFixture::TearDown();
  }
  // A filled rectangle in the colour whose bytes are the identifier, red lowest.
  void DrawId(const QRectangle& rect, unsigned id) {
    const unsigned char bytes[4] = {static_cast<unsigned char>(id), static_cast<unsigned char>(id >> 8),
                                    static_cast<unsigned char>(id >> 16),
                                    static_cast<unsigned char>(id >> 24)};
    _engine->SetColor(bytes);
    Activate(CShaderManager::DefaultShaderColor);
    const float l = float(rect.left), t = float(rect.top), r = float(rect.right + 1),
                b = float(rect.bottom + 1);
    for (const glm::vec3& p :
         {glm::vec3(l, t, 0.f), glm::vec3(r, t, 0.f), glm::vec3(r, b, 0.f), glm::vec3(l, b, 0.f)})
      _engine->AddVertexAndColor(p);
    _engine->Draw(EPrimitive::TriangleFan);
    CShaderManager::Get()->GetProgram(CShaderManager::DefaultShaderColor)->Deactivate();
  }
  GLint Get(GLenum which) {
    GLint value = -1;
    GL()->glGetIntegerv(which, &value);
    return value;
  }
};

TEST_F(ViewPickTargetTest, IdentifiersReadBackExactlyOverBlendedDitheredState) {
  QOpenGLFunctions_3_3_Core* gl = GL();
  // What an interface frame leaves behind: blending with alpha, dithering on.
  _engine->EnableBlend(true);
  _engine->SetBlendFunc(EBlendFactor::SrcAlpha, EBlendFactor::OneMinusSrcAlpha);
  gl->glEnable(GL_DITHER);

  ASSERT_TRUE(CViewRenderer::BeginPick(QRectangle(0, 0, Width - 1, Height - 1)));
  EXPECT_EQ(gl->glIsEnabled(GL_BLEND), GL_FALSE);
  EXPECT_EQ(gl->glIsEnabled(GL_DITHER), GL_FALSE);
  EXPECT_EQ(gl->glIsEnabled(GL_FRAMEBUFFER_SRGB), GL_FALSE);
  // The state of a pass of 3D objects: depth tested and written, back faces culled.
  EXPECT_EQ(gl->glIsEnabled(GL_DEPTH_TEST), GL_TRUE);
  EXPECT_EQ(gl->glIsEnabled(GL_CULL_FACE), GL_TRUE);
  EXPECT_NE(static_cast<unsigned>(Get(GL_DRAW_FRAMEBUFFER_BINDING)), HostFramebuffer());
  EXPECT_EQ(Get(GL_SAMPLES), 0);
  GLint red = 0, alpha = 0;
  gl->glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                            GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE, &red);
  gl->glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                            GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alpha);
  EXPECT_EQ(red, 8);
  EXPECT_EQ(alpha, 8);

  // Flat quads in pixel space here, drawn whatever their winding.
  _engine->EnableDepthTest(false);
  _engine->EnableCull(false);
  PixelProjection();
  const unsigned ids[] = {1u, 0xFFu, 0x100u, 0x7F80017Fu, 0x01000000u, 0xFFFFFFFEu, 0x00FFFFFFu, 0x80808081u};
  for (unsigned i = 0; i < std::size(ids); ++i)
    DrawId(QRectangle(10 + 20 * int(i), 100, 10 + 20 * int(i) + 9, 109), ids[i]);

  for (unsigned i = 0; i < std::size(ids); ++i) {
    uint8_t pixel[4] = {1, 2, 3, 4};
    CViewRenderer::ReadPick(15 + 20 * int(i), Height - 1 - 105, 1, 1, pixel);
    const unsigned read = pixel[0] | (pixel[1] << 8) | (pixel[2] << 16) | (unsigned(pixel[3]) << 24);
    EXPECT_EQ(read, ids[i]) << std::hex << ids[i];
  }
  // A block read: rows from the bottom, pixels from the left; the cleared pixels read 0.
  std::vector<uint8_t> block(4 * 10 * 10, 0xAA);
  CViewRenderer::ReadPick(5, Height - 110, 10, 10, block.data());
  EXPECT_EQ(block[0] | block[1] | block[2] | block[3], 0);
  EXPECT_EQ(block[4 * 5 + 0], 1);
  EXPECT_EQ(block[4 * 5 + 3], 0);

  _engine->EnableDepthTest(true);
  _engine->EnableCull(true);
  CViewRenderer::EndPick();
  EXPECT_EQ(static_cast<unsigned>(Get(GL_DRAW_FRAMEBUFFER_BINDING)), HostFramebuffer());
  EXPECT_EQ(gl->glIsEnabled(GL_DITHER), GL_TRUE);
  EXPECT_EQ(gl->glIsEnabled(GL_DEPTH_TEST), GL_FALSE);
  EXPECT_EQ(gl->glIsEnabled(GL_CULL_FACE), GL_FALSE);
  EXPECT_EQ(_engine->_currentContext, nullptr);
}

TEST_F(ViewPickTargetTest, TargetFollowsTheWindowSizeAndRefusesAnEmptyOne) {
  EXPECT_FALSE(CViewRenderer::BeginPick(QRectangle(0, 0, -1, -1)));
  EXPECT_EQ(_engine->_currentContext, nullptr);
  for (const QRectangle& window : {QRectangle(0, 0, 99, 49), QRectangle(0, 0, Width - 1, Height - 1)}) {
    ASSERT_TRUE(CViewRenderer::BeginPick(window));
    EXPECT_EQ(_engine->_currentContext->GetDrawingRect(), window);
    CViewRenderer::EndPick();
  }
  // Reading outside a pick does nothing.
  uint8_t pixel[4] = {9, 9, 9, 9};
  CViewRenderer::ReadPick(0, 0, 1, 1, pixel);
  EXPECT_EQ(pixel[0], 9);
}

}  // namespace
