// Render-to-texture, picking targets and the line drawer, read back from OpenGL.
#include "render/gltests/RenderFixture.h"

#include "render/DrawingContext.h"
#include "render/OpenGLRenderEngine.h"
#include "render/OpenGLTextureContext.h"
#include "render/RenderingFont.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"

#include <QOpenGLFunctions_3_3_Core>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdlib>

#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace {

class RenderTargetsTest : public RenderFixture {
 protected:
  // Starts drawing into `target` as the interface does, with a pixel projection of its size.
  void Begin(CDrawingContext* target) {
    _engine->_currentContext = target;
    target->BeginDraw();
    _engine->SetViewport(target->GetDrawingRect(), false);
    PixelProjection(target->GetDrawingRect().Width(), target->GetDrawingRect().Height());
  }
  void End(CDrawingContext* target) {
    target->EndDraw();
    _engine->_currentContext = nullptr;
  }
  GLint Binding(GLenum which) {
    GLint value = -1;
    GL()->glGetIntegerv(which, &value);
    return value;
  }
};

TEST_F(RenderTargetsTest, TextureContextResolvesIntoAnUprightStrip) {
  std::unique_ptr<CTextureContext> target(_engine->BuildTextureContext(QRectangle(0, 0, 3, 599), 7, 0));
  ASSERT_NE(target->GetTextureID(), 0u);
  QOpenGLFunctions_3_3_Core* gl = GL();
  gl->glBindTexture(GL_TEXTURE_2D, target->GetTextureID());
  GLint w = 0, h = 0, format = 0;
  gl->glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  gl->glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  gl->glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 600);
  EXPECT_EQ(format, GL_RGB8);

  Begin(target.get());
  EXPECT_EQ(_engine->_frameRect, QRectangle(0, 0, 3, 599));
  _engine->DrawVerticalGradientRect(target->GetDrawingRect(), RGBAi{255, 0, 0, 255}, RGBAi{0, 0, 255, 255},
                                    false);
  End(target.get());
  // Back on the host framebuffer for reading, drawing and both.
  EXPECT_EQ(static_cast<unsigned>(Binding(GL_READ_FRAMEBUFFER_BINDING)), HostFramebuffer());
  EXPECT_EQ(static_cast<unsigned>(Binding(GL_DRAW_FRAMEBUFFER_BINDING)), HostFramebuffer());

  // Texture row 0 is the bottom of the drawing: red at the top is in the last row.
  std::vector<unsigned char> pixels(4 * 600 * 3);
  gl->glBindTexture(GL_TEXTURE_2D, target->GetTextureID());
  gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
  gl->glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  const unsigned char* lastRow = &pixels[599 * 4 * 3];
  EXPECT_GE(lastRow[0], 250);
  EXPECT_LE(lastRow[2], 5);
  EXPECT_LE(pixels[0], 5);
  EXPECT_GE(pixels[2], 250);

  // Drawn with (0, 1, 1, 0) it is upright on the host: red on top.
  _engine->SetViewport(QRectangle(0, 0, Width - 1, Height - 1), false);
  PixelProjection();
  _engine->SetTexture(0, target->GetTextureID());
  _engine->SetColor(RGBAi{255, 255, 255, 255});
  _engine->DrawRectUV(QRectangle(10, 0, 13, 599), 0.f, 1.f, 1.f, 0.f);
  EXPECT_GE(ReadPixel(11, 0).r, 250);
  EXPECT_GE(ReadPixel(11, 599).b, 250);
}

TEST_F(RenderTargetsTest, TextureContextFormatsAndDepth) {
  struct Case {
    unsigned channels;
    unsigned char flags;
    GLint format;
  };
  const Case cases[] = {{15, 0, GL_RGBA8}, {15, 1, GL_RGBA8}, {7, 1, GL_RGB8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "channels " << c.channels << " flags " << int(c.flags));
    std::unique_ptr<CTextureContext> target(
        _engine->BuildTextureContext(QRectangle(0, 0, 15, 7), c.channels, c.flags));
    GL()->glBindTexture(GL_TEXTURE_2D, target->GetTextureID());
    GLint format = 0;
    GL()->glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_EQ(format, c.format);
    Begin(target.get());
    EXPECT_EQ(GL()->glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    GLint depthBits = 0;
    GL()->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                                GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &depthBits);
    EXPECT_EQ(depthBits != GL_NONE, (c.flags & 1) != 0);
    End(target.get());
  }
}

TEST_F(RenderTargetsTest, SampleCountStaysWithinTheLimit) {
  SetSamples(1024);
  std::unique_ptr<CTextureContext> target(_engine->BuildTextureContext(QRectangle(0, 0, 7, 7), 15, 0));
  auto* context = static_cast<COpenGLTextureContext*>(target.get());
  EXPECT_EQ(context->GetSamples(), COpenGLRenderEngine::MaxColorTextureSamples());
}

TEST_F(RenderTargetsTest, PickColoursReadBackUnchanged) {
  std::unique_ptr<CPickingContext> target(_engine->BuildPickingContext(QRectangle(0, 0, 63, 31)));
  Begin(target.get());
  _engine->Clear(RGBAi{0, 0, 0, 0});
  _engine->EnableBlend(false);
  _engine->EnableMultisample(false);
  // A plain rectangle and a textured pick through an opaque white texture.
  const RGBAi first{1, 2, 3, 4}, second{0xEF, 0xBE, 0xAD, 0xDE};
  _engine->DrawRect(QRectangle(0, 0, 15, 15), first);
  const unsigned char white[4] = {255, 255, 255, 255};
  const unsigned texture = _engine->TexImage2D(1, 1, ETextureFormat::RGBA, white);
  _engine->SetTexture(0, texture);
  Activate(CShaderManager::DrawPick);
  _engine->SetColor(second);
  _engine->DrawRectUV(QRectangle(16, 0, 31, 15), 0.f, 1.f, 0.f, 1.f);
  CShaderManager::_currentProgram->Deactivate();
  EXPECT_TRUE(SameColor(first, ReadPixel(3, 3, 32)));
  EXPECT_TRUE(SameColor(second, ReadPixel(20, 3, 32)));
  EXPECT_TRUE(SameColor(RGBAi{0, 0, 0, 0}, ReadPixel(40, 3, 32)));
  End(target.get());
  EXPECT_EQ(static_cast<unsigned>(Binding(GL_FRAMEBUFFER_BINDING)), HostFramebuffer());
  _engine->ReleaseTexture(texture);
}

// The one-draw path of DrawRects against the same rectangles drawn one DrawRect at a time into a
// picking target of the same size: every read-back pixel, pick ids included, must be the same.
TEST_F(RenderTargetsTest, DrawRectsPaintsAsOneDrawRectEach) {
  constexpr int Size = 320;
  // Pick colours as the lists' pick pass makes them: the id's bytes, low byte in red.
  const auto pick = [](unsigned id) {
    return RGBAi{static_cast<uint8_t>(id & 0xFF), static_cast<uint8_t>((id >> 8) & 0xFF),
                 static_cast<uint8_t>((id >> 16) & 0xFF), static_cast<uint8_t>((id >> 24) & 0xFF)};
  };
  struct Case {
    const char* name;
    std::vector<QRectangle> rects;
    // A pixel (x, y from the top) and the index of the rectangle whose id it must hold.
    std::vector<std::array<int, 3>> expected;
  };
  std::vector<Case> cases = {
      {"empty", {}, {}},
      {"one", {QRectangle(5, 6, 40, 17)}, {{5, 6, 0}, {40, 17, 0}}},
      {"apart",
       {QRectangle(0, 0, 9, 9), QRectangle(20, 0, 29, 19), QRectangle(0, 30, 319, 30)},
       {{9, 9, 0}, {20, 19, 1}, {319, 30, 2}}},
      {"overlapping",
       {QRectangle(10, 10, 100, 100), QRectangle(50, 50, 150, 150), QRectangle(60, 60, 70, 70),
        QRectangle(10, 10, 100, 100)},
       {{65, 65, 3}, {100, 100, 3}, {101, 101, 1}, {150, 150, 1}}},
      {"partly outside",
       {QRectangle(-20, -20, 15, 15), QRectangle(300, 100, 400, 120), QRectangle(100, 310, 130, 500),
        QRectangle(-5, 200, 330, 205)},
       {{0, 0, 0}, {15, 15, 0}, {319, 110, 1}, {100, 319, 2}, {0, 200, 3}, {319, 205, 3}}},
  };
  // More rectangles than the engine's fixed batch holds vertices, so that the batch's overflow
  // and a stream buffer grown past its first size carry the rest: one id per pixel over most of
  // the target, then a second layer of bars over it.
  Case many{"beyond one batch",
            {},
            {{0, 3, 900}, {299, 299, 300 * 300 - 1}, {7 * 39 + 30, 39 * 3 + 2, 300 * 300 + 39}}};
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 300; ++x) many.rects.push_back(QRectangle(x, y, x, y));
  for (int i = 0; i < 40; ++i) many.rects.push_back(QRectangle(i * 7, i * 3, i * 7 + 30, i * 3 + 2));
  ASSERT_GT(many.rects.size() * 6, size_t(COpenGLRenderEngine::MaxBatchVertices));
  cases.push_back(std::move(many));

  // Ids from 1 as the pick pass numbers rows, with high bytes set on every third so that the alpha
  // byte carries data as well.
  const auto colorOf = [&](size_t i) { return pick(unsigned(i + 1) | (i % 3 == 0 ? 0xA5000000u : 0u)); };
  std::unique_ptr<CPickingContext> target(_engine->BuildPickingContext(QRectangle(0, 0, Size - 1, Size - 1)));
  const auto render = [&](const Case& c, bool oneDraw) {
    Begin(target.get());
    _engine->Clear(RGBAi{0, 0, 0, 0});
    _engine->EnableBlend(false);
    _engine->EnableMultisample(false);
    std::vector<RGBAi> colors;
    for (size_t i = 0; i < c.rects.size(); ++i) colors.push_back(colorOf(i));
    if (oneDraw) {
      _engine->DrawRects(c.rects.data(), colors.data(), c.rects.size());
    } else {
      for (size_t i = 0; i < c.rects.size(); ++i) _engine->DrawRect(c.rects[i], colors[i]);
    }
    std::vector<unsigned char> pixels(size_t(Size) * Size * 4);
    GL()->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    GL()->glReadPixels(0, 0, Size, Size, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    End(target.get());
    return pixels;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<unsigned char> each = render(c, false);
    const std::vector<unsigned char> once = render(c, true);
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < each.size(); i += 4) {
      if (std::equal(&each[i], &each[i] + 4, &once[i])) continue;
      if (differing++ == 0) first = i / 4;
    }
    EXPECT_EQ(differing, 0u) << "first at x " << first % Size << ", y " << Size - 1 - first / Size;
    for (const auto& e : c.expected) {
      const size_t at = (size_t(Size - 1 - e[1]) * Size + size_t(e[0])) * 4;
      const RGBAi got{once[at], once[at + 1], once[at + 2], once[at + 3]};
      EXPECT_TRUE(SameColor(colorOf(size_t(e[2])), got)) << "at " << e[0] << ", " << e[1];
    }
    if (c.rects.empty()) {
      EXPECT_EQ(std::count(once.begin(), once.end(), 0), std::ptrdiff_t(once.size()));
    }
  }
  // The engine is left with no program bound, as after DrawRect.
  EXPECT_EQ(CShaderManager::_currentProgram, nullptr);
}

// The lit pixels of a 10 x 10 picking target.
std::set<std::pair<int, int>> Lit(RenderFixture* fixture, int size) {
  (void)fixture;
  std::set<std::pair<int, int>> lit;
  std::vector<unsigned char> pixels(size * size * 4);
  QOpenGLContext* context = QOpenGLContext::currentContext();
  auto* gl = context->versionFunctions<QOpenGLFunctions_3_3_Core>();
  gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
  gl->glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  for (int row = 0; row < size; ++row)
    for (int x = 0; x < size; ++x)
      if (pixels[(row * size + x) * 4] > 127) lit.insert({x, size - 1 - row});
  return lit;
}

TEST_F(RenderTargetsTest, LineBorderCutsItsCorners) {
  std::unique_ptr<CPickingContext> target(_engine->BuildPickingContext(QRectangle(0, 0, 9, 9)));
  Begin(target.get());
  _engine->Clear(RGBAi{0, 0, 0, 255});
  _engine->EnableBlend(false);
  _engine->PushWorldMatrix();
  {
    std::unique_ptr<CLineDrawer> lines(_engine->GetLineDrawer());
    lines->SetWidth(1.f);
    lines->DrawLineBorder(QRectangle(0, 0, 9, 9), RGBAi{255, 255, 255, 255});
  }
  _engine->PopWorldMatrix();
  std::set<std::pair<int, int>> expected = {{1, 1}, {8, 1}, {1, 8}, {8, 8}};
  for (int i = 1; i <= 9; ++i) {
    expected.insert({0, i});
    expected.insert({9, i});
    expected.insert({i, 0});
    expected.insert({i, 9});
  }
  EXPECT_EQ(Lit(this, 10), expected);
  End(target.get());
}

TEST_F(RenderTargetsTest, LineRectAndWideLines) {
  std::unique_ptr<CPickingContext> target(_engine->BuildPickingContext(QRectangle(0, 0, 9, 9)));
  Begin(target.get());
  _engine->EnableBlend(false);
  for (float width : {1.f, 3.f}) {
    SCOPED_TRACE(testing::Message() << "width " << width);
    _engine->Clear(RGBAi{0, 0, 0, 255});
    std::unique_ptr<CLineDrawer> lines(_engine->GetLineDrawer());
    lines->SetWidth(width);
    lines->DrawLine(1, 5, 8, 5, RGBAi{255, 255, 255, 255});
    const auto lit = Lit(this, 10);
    // One-pixel lines leave out their last pixel (OpenGL's diamond rule).
    for (int x = 1; x <= 7; ++x) EXPECT_TRUE(lit.count({x, 5})) << x;
    // One row for width 1, three for width 3.
    EXPECT_EQ(lit.count({4, 4}) + lit.count({4, 6}), width == 1.f ? 0u : 2u);
    EXPECT_FALSE(lit.count({4, 2}));
  }
  _engine->Clear(RGBAi{0, 0, 0, 255});
  {
    std::unique_ptr<CLineDrawer> lines(_engine->GetLineDrawer());
    lines->SetWidth(1.f);
    lines->DrawLineRect(QRectangle(2, 2, 7, 6), RGBAi{255, 255, 255, 255});
  }
  const auto lit = Lit(this, 10);
  for (int x = 3; x <= 6; ++x) {
    EXPECT_TRUE(lit.count({x, 2})) << x;
    EXPECT_TRUE(lit.count({x, 6})) << x;
  }
  EXPECT_TRUE(lit.count({2, 4}));
  EXPECT_TRUE(lit.count({7, 4}));
  EXPECT_FALSE(lit.count({4, 4}));
  End(target.get());
}

TEST_F(RenderTargetsTest, LineDrawerRestoresTheWorldAndKeepsItsWidth) {
  const glm::mat4 world = _engine->GetWorldMatrix();
  const glm::mat4 modelView = _engine->ComputeModelViewMatrix();
  {
    std::unique_ptr<CLineDrawer> lines(_engine->GetLineDrawer());
    EXPECT_FLOAT_EQ(_engine->GetWorldMatrix()[3][0], world[3][0] + 0.5f);
    lines->SetWidth(3.f);
  }
  EXPECT_EQ(_engine->GetWorldMatrix(), world);
  EXPECT_EQ(_engine->ComputeModelViewMatrix(), modelView);
  EXPECT_EQ(CRenderEngine::_actualLineWidth, 3.f);

  // At width exactly 1 the one-pixel program draws and the wide-line uniforms stay untouched.
  auto* wide = CShaderManager::Get()->GetProgram(CShaderManager::LineToTriangle);
  wide->Activate();
  GL()->glUniform1f(_engine->GetUniformLocation("width"), 42.f);
  wide->Deactivate();
  {
    std::unique_ptr<CLineDrawer> lines(_engine->GetLineDrawer());
    lines->SetWidth(1.f);
    lines->DrawLine(0, 0, 10, 10, RGBAi{255, 255, 255, 255});
  }
  wide->Activate();
  GLfloat value = 0.f;
  GLint program = 0;
  GL()->glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  GL()->glGetUniformfv(program, _engine->GetUniformLocation("width"), &value);
  wide->Deactivate();
  EXPECT_EQ(value, 42.f);
}

// A control painting into its cached texture fills it with its colour (blending replaced, as the
// cache paints) and writes a text over it: whatever blending the painter left, the texture stays
// opaque under the glyphs, its colours are mixes of the fill and the text colour, and the painter's
// blending is current again afterwards.
TEST_F(RenderTargetsTest, TextPaintedIntoATextureKeepsItOpaqueAndTheCallersBlending) {
  struct Case {
    const char* what;
    bool blend;
    EBlendFactor src, dst;  // for all channels
    GLint glSrc, glDst;     // the same in GL values
  };
  const Case cases[] = {
      {"replaced, as the cache paints a control", true, EBlendFactor::One, EBlendFactor::Zero, GL_ONE,
       GL_ZERO},
      {"source alpha for all channels, as the dialogs paint", true, EBlendFactor::SrcAlpha,
       EBlendFactor::OneMinusSrcAlpha, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
      {"blending off", false, EBlendFactor::One, EBlendFactor::Zero, GL_ONE, GL_ZERO},
  };
  const RGBAi fill{55, 55, 54, 255}, ink{244, 67, 54, 255};
  CRenderingFont font(CAtom("DejaVuSans.ttf"), 13, 0, false);
  const int w = 64, h = 24;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<CTextureContext> target(
        _engine->BuildTextureContext(QRectangle(0, 0, w - 1, h - 1), 15, 0));
    Begin(target.get());
    _engine->SetColorMask(CRenderEngine::ColorMask{15});
    _engine->EnableBlend(true);
    _engine->SetBlendFunc(EBlendFactor::One, EBlendFactor::Zero);
    _engine->Clear(RGBAi{0, 0, 0, 0});
    _engine->DrawRect(QRectangle(0, 0, w - 1, h - 1), fill);
    _engine->EnableBlend(c.blend);
    _engine->SetBlendFunc(c.src, c.dst);
    font.PaintText(QStringLiteral("Wag 40 %"), 2, 2, ink);

    GLint src = 0, dst = 0, srcAlpha = 0, dstAlpha = 0;
    GL()->glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    GL()->glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    GL()->glGetIntegerv(GL_BLEND_SRC_ALPHA, &srcAlpha);
    GL()->glGetIntegerv(GL_BLEND_DST_ALPHA, &dstAlpha);
    EXPECT_EQ(GL()->glIsEnabled(GL_BLEND) == GL_TRUE, c.blend);
    EXPECT_EQ(src, c.glSrc);
    EXPECT_EQ(dst, c.glDst);
    EXPECT_EQ(srcAlpha, c.glSrc);
    EXPECT_EQ(dstAlpha, c.glDst);
    End(target.get());

    std::vector<unsigned char> texels(size_t(w) * h * 4);
    GL()->glBindTexture(GL_TEXTURE_2D, target->GetTextureID());
    GL()->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    GL()->glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    int translucent = 0, offMix = 0, inked = 0;
    for (size_t i = 0; i < texels.size(); i += 4) {
      if (texels[i + 3] != 255) ++translucent;
      // The fill and the ink share blue: a mix has the fill's blue and green and red in the same
      // proportion between the two.
      const double s = (texels[i] - fill.r) / double(ink.r - fill.r);
      const double green = fill.g + s * (ink.g - fill.g);
      if (s < -0.02 || s > 1.02 || std::abs(texels[i + 1] - green) > 3. ||
          std::abs(texels[i + 2] - fill.b) > 3)
        ++offMix;
      if (s > 0.5) ++inked;
    }
    EXPECT_EQ(translucent, 0);
    EXPECT_EQ(offMix, 0);
    EXPECT_GT(inked, 20);
  }
}

TEST_F(RenderTargetsTest, WithoutAHostATextureContextHasNoObjects) {
  // A host provider that reports no main window.
  SetRenderHostProviderForTest(false);
  std::unique_ptr<CTextureContext> target(_engine->BuildTextureContext(QRectangle(0, 0, 7, 7), 15, 0));
  EXPECT_EQ(target->GetTextureID(), 0u);
  EXPECT_EQ(target->GetDrawingRect(), QRectangle(0, 0, 7, 7));
  target->EndDraw();  // does nothing
  SetRenderHostProviderForTest(true);
}

}  // namespace
