// The OpenGL render engine on a real context: matrix and scissor stacks, viewport mapping, texture
// state, the batch and the ready-made primitives, read back from the host framebuffer.
#include "render/gltests/RenderFixture.h"

#include "render/OpenGLRenderEngine.h"
#include "render/RenderManager.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>

#include <glm/gtc/matrix_transform.hpp>

#include <array>

namespace {

class RenderEngineTest : public RenderFixture {};

std::array<GLint, 4> Viewport() {
  std::array<GLint, 4> v{};
  QOpenGLContext::currentContext()->versionFunctions<QOpenGLFunctions_3_3_Core>()->glGetIntegerv(GL_VIEWPORT,
                                                                                                 v.data());
  return v;
}

std::array<GLint, 4> Scissor(QOpenGLFunctions_3_3_Core* gl) {
  std::array<GLint, 4> v{};
  gl->glGetIntegerv(GL_SCISSOR_BOX, v.data());
  return v;
}

TEST_F(RenderEngineTest, InterfaceScissorStackMapsIntersectsAndDisables) {
  QOpenGLFunctions_3_3_Core* gl = GL();
  _engine->PushWorldMatrix();
  _engine->TranslateWorld(10.f, 20.f, 0.f);
  _engine->PushInterfaceScissorRect(QRectangle(0, 0, 99, 49), false);
  EXPECT_EQ(_engine->GetInterfaceScissorStack().back(), QRectangle(10, 20, 109, 69));
  EXPECT_TRUE(gl->glIsEnabled(GL_SCISSOR_TEST));
  // Rows counted from the bottom of the 600-row frame.
  EXPECT_EQ(Scissor(gl), (std::array<GLint, 4>{10, 530, 100, 50}));

  _engine->PushInterfaceScissorRect(QRectangle(200, 0, 299, 49), false);
  EXPECT_TRUE(_engine->GetInterfaceScissorStack().back().IsEmpty());
  EXPECT_EQ(Scissor(gl)[2], 0);
  EXPECT_EQ(Scissor(gl)[3], 0);
  // Nothing is drawn while the empty rectangle is on top.
  _engine->DrawRect(QRectangle(0, 0, 799, 599), RGBAi{255, 0, 0, 255});
  EXPECT_TRUE(SameColor(RGBAi{0, 0, 0, 255}, ReadPixel(20, 30)));

  _engine->PopInterfaceScissorRect();
  _engine->DrawRect(QRectangle(0, 0, 799, 599), RGBAi{255, 0, 0, 255});
  EXPECT_TRUE(SameColor(RGBAi{255, 0, 0, 255}, ReadPixel(20, 30)));
  EXPECT_TRUE(SameColor(RGBAi{0, 0, 0, 255}, ReadPixel(5, 5)));
  _engine->PopInterfaceScissorRect();
  EXPECT_FALSE(gl->glIsEnabled(GL_SCISSOR_TEST));
  _engine->PopWorldMatrix();
}

TEST_F(RenderEngineTest, ViewportCountsRowsFromTheBottomOfTheFrame) {
  struct Case {
    int ratio;
    bool scale;
    std::array<GLint, 4> expected;
  };
  const Case cases[] = {
      {1, false, {0, 550, 100, 50}},
      {2, true, {0, 1100, 200, 100}},
      {2, false, {0, 550, 100, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ratio " << c.ratio << " scale " << c.scale);
    SetPixelRatio(c.ratio);
    _engine->SetViewport(QRectangle(0, 0, 99, 49), c.scale);
    EXPECT_EQ(Viewport(), c.expected);
    EXPECT_EQ(_engine->_frameRect, QRectangle(0, 0, 799, 599));
  }
}

TEST_F(RenderEngineTest, RenderViewportOfTheViewsIsNotScaledByThePixelRatio) {
  SetPixelRatio(2);
  CRenderManager* manager = CRenderManager::Get();
  manager->SetRenderViewport(CRenderManager::CFrameRect{10, 20, 300, 200});
  EXPECT_EQ(Viewport(), (std::array<GLint, 4>{10, 380, 300, 200}));
  EXPECT_EQ(manager->_renderViewport.width, 300);
  CRenderManager::Release();
  EXPECT_EQ(CRenderManager::GetOrNot(), nullptr);
}

TEST_F(RenderEngineTest, ScissorOfAnInvertedRectangleIsEmpty) {
  _engine->SetScissorRect(QRectangle(50, 10, 40, 20), false);
  const auto box = Scissor(GL());
  EXPECT_EQ(box[2], 0);
  EXPECT_EQ(box[3], 0);
}

TEST_F(RenderEngineTest, TextureFilterModes) {
  QOpenGLFunctions_3_3_Core* gl = GL();
  const unsigned char pixel[4] = {1, 2, 3, 4};
  const unsigned id = _engine->TexImage2D(1, 1, ETextureFormat::RGBA, pixel);
  struct Case {
    bool mipmapped;
    CRenderEngine::TextureFilterMode mode;
    GLint min;
    GLint mag;
  };
  const Case cases[] = {
      {true, CRenderEngine::FilterLinear, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR},
      {true, CRenderEngine::FilterMipmapLinear, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
      {true, CRenderEngine::FilterNearest, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST},
      {false, CRenderEngine::FilterLinear, GL_LINEAR, GL_LINEAR},
      {false, CRenderEngine::FilterMipmapLinear, GL_NEAREST, GL_NEAREST},
      {false, CRenderEngine::FilterNearest, GL_NEAREST, GL_NEAREST},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mipmapped " << c.mipmapped << " mode " << c.mode);
    _engine->SetTextureFilterMode(id, c.mipmapped, c.mode);
    GLint min = 0, mag = 0;
    gl->glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
    gl->glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
    EXPECT_EQ(min, c.min);
    EXPECT_EQ(mag, c.mag);
  }
  _engine->ReleaseTexture(id);
  EXPECT_FALSE(gl->glIsTexture(id));
}

TEST_F(RenderEngineTest, SetTextureWithIdZeroKeepsTheBinding) {
  QOpenGLFunctions_3_3_Core* gl = GL();
  const unsigned char pixel[4] = {1, 2, 3, 4};
  const unsigned id = _engine->TexImage2D(1, 1, ETextureFormat::RGBA, pixel);
  _engine->SetTexture(0, id);
  _engine->SetTexture(0, 0);
  GLint bound = 0;
  gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<unsigned>(bound), id);
  GLint active = 0;
  _engine->SetTexture(3, id);
  gl->glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  EXPECT_EQ(active, GL_TEXTURE0);
  _engine->ReleaseTexture(id);
  _engine->ReleaseTexture(0);
}

TEST_F(RenderEngineTest, DiskAndCircleVertexCounts) {
  // A fan of n vertices makes n - 2 triangles.
  QOpenGLFunctions_3_3_Core* gl = GL();
  GLuint query = 0;
  gl->glGenQueries(1, &query);
  for (bool disk : {true, false}) {
    SCOPED_TRACE(disk ? "disk" : "circle");
    gl->glBeginQuery(GL_PRIMITIVES_GENERATED, query);
    _engine->DrawDiskOrCircle(disk, 10.f, 20, QPoint(100, 100), RGBAi{0, 255, 0, 255});
    gl->glEndQuery(GL_PRIMITIVES_GENERATED);
    GLuint primitives = 0;
    gl->glGetQueryObjectuiv(query, GL_QUERY_RESULT, &primitives);
    EXPECT_EQ(primitives, disk ? 20u : 19u);
    // Both fill the polygon; the colour goes back to white afterwards.
    EXPECT_TRUE(SameColor(RGBAi{0, 255, 0, 255}, ReadPixel(100, 100)));
    EXPECT_TRUE(SameColor(RGBAi{0, 0, 0, 255}, ReadPixel(100, 112)));
    const RGBAf current = _engine->GetCurrentColor();
    EXPECT_EQ(current.r, 1.f);
    EXPECT_EQ(current.a, 1.f);
  }
  gl->glDeleteQueries(1, &query);
}

TEST_F(RenderEngineTest, BatchResetsAfterEveryDraw) {
  CShaderManager::Get()->GetProgram(CShaderManager::DefaultShaderUV)->Activate();
  _engine->Draw(EPrimitive::Triangles);  // an empty batch draws nothing and leaves the engine ready
  EXPECT_EQ(_engine->GetVertexCount(), 0u);
  _engine->AddVertexAndTextureAndColor({0.f, 0.f, 0.f}, {0.f, 0.f});
  EXPECT_TRUE(_engine->HasUV());
  _engine->Draw(EPrimitive::Points);
  EXPECT_FALSE(_engine->HasUV());
  _engine->AddVertexAndColor({0.f, 0.f, 0.f});
  EXPECT_FALSE(_engine->HasUV());
  EXPECT_EQ(_engine->GetVertexCount(), 1u);
  _engine->Draw(EPrimitive::Points);
  EXPECT_EQ(_engine->GetVertexCount(), 0u);
  CShaderManager::_currentProgram->Deactivate();
}

TEST_F(RenderEngineTest, BatchPastItsArraysStillDrawsEveryVertex) {
  // Degenerate triangles fill the fixed arrays; the one real triangle straddles their end.
  Activate(CShaderManager::DefaultShaderColor);
  _engine->SetColor(RGBAi{0, 0, 255, 255});
  const unsigned filler = COpenGLRenderEngine::MaxBatchVertices - 1;
  for (unsigned i = 0; i < filler; ++i) _engine->AddVertexAndColor({0.f, 0.f, 0.f});
  // Two of filler's vertices are padded to a whole triangle.
  const unsigned pad = (3 - filler % 3) % 3;
  for (unsigned i = 0; i < pad; ++i) _engine->AddVertexAndColor({0.f, 0.f, 0.f});
  _engine->SetColor(RGBAi{255, 255, 0, 255});
  for (int i = 0; i < 3; ++i) {
    _engine->AddVertexAndColor({200.f, 200.f, 0.f});
    _engine->AddVertexAndColor({300.f, 200.f, 0.f});
    _engine->AddVertexAndColor({200.f, 300.f, 0.f});
  }
  EXPECT_GT(_engine->GetVertexCount(), COpenGLRenderEngine::MaxBatchVertices);
  _engine->Draw(EPrimitive::Triangles);
  CShaderManager::_currentProgram->Deactivate();
  EXPECT_TRUE(SameColor(RGBAi{255, 255, 0, 255}, ReadPixel(210, 210)));
  EXPECT_EQ(_engine->GetVertexCount(), 0u);
}

TEST_F(RenderEngineTest, StreamBufferKeepsItsStorageUntilFullAndGrowsForALargerDraw) {
  // Draws alternate between two colours and place each rectangle one pixel further right, so each
  // pixel read back shows that one particular draw read its own vertices.
  const RGBAi colours[2] = {{255, 0, 0, 255}, {0, 0, 255, 255}};
  auto drawRect = [this, &colours](int i) {
    _engine->DrawRect(QRectangle(i % 700, 10 + (i / 700) * 3, i % 700, 11 + (i / 700) * 3), colours[i % 2]);
  };
  auto rectPixel = [](int i) { return ReadPixel(i % 700, 10 + (i / 700) * 3); };
  // The first draw gives the buffer its storage; many small draws after it keep it.
  drawRect(0);
  const unsigned first = _engine->GetStreamStorageCount();
  const size_t capacity = _engine->GetStreamCapacity();
  ASSERT_GE(capacity, size_t(COpenGLRenderEngine::InitialStreamBytes));
  for (int i = 1; i < 1000; ++i) drawRect(i);
  EXPECT_EQ(_engine->GetStreamStorageCount(), first);
  for (int i : {0, 1, 2, 998, 999}) EXPECT_TRUE(SameColor(colours[i % 2], rectPixel(i))) << i;

  // Six vertices of 28 bytes, 16-byte aligned: 176 bytes a rectangle. Drawing past the end takes
  // fresh storage of the same size once, and the draws on both sides of it stay right.
  _engine->Clear(RGBAi{0, 0, 0, 255});
  const int perStorage = static_cast<int>(capacity / 176);
  int wrappedAt = -1;
  for (int i = 0; i < perStorage + 10; ++i) {
    drawRect(i);
    if (wrappedAt < 0 && _engine->GetStreamStorageCount() != first) wrappedAt = i;
  }
  ASSERT_GE(wrappedAt, 0) << "the stream buffer never filled";
  EXPECT_EQ(_engine->GetStreamStorageCount(), first + 1);
  EXPECT_EQ(_engine->GetStreamCapacity(), capacity);
  for (int i : {wrappedAt - 1, wrappedAt, wrappedAt + 1})
    EXPECT_TRUE(SameColor(colours[i % 2], rectPixel(i))) << i;

  // One draw larger than the whole buffer: degenerate triangles, then a yellow one at its end.
  Activate(CShaderManager::DefaultShaderColor);
  const unsigned filler = static_cast<unsigned>(capacity / 28 / 3 + 1) * 3;
  for (unsigned i = 0; i < filler; ++i) _engine->AddVertexAndColor({0.f, 0.f, 0.f});
  _engine->SetColor(RGBAi{255, 255, 0, 255});
  _engine->AddVertexAndColor({200.f, 200.f, 0.f});
  _engine->AddVertexAndColor({300.f, 200.f, 0.f});
  _engine->AddVertexAndColor({200.f, 300.f, 0.f});
  _engine->Draw(EPrimitive::Triangles);
  CShaderManager::_currentProgram->Deactivate();
  EXPECT_TRUE(SameColor(RGBAi{255, 255, 0, 255}, ReadPixel(210, 210)));
  EXPECT_GE(_engine->GetStreamCapacity(), size_t(filler + 3) * 28);
  EXPECT_EQ(_engine->GetStreamStorageCount(), first + 2);
}

TEST_F(RenderEngineTest, TexturedQuadsAndCoordinatesFromTheStreamAfterOtherDraws) {
  // A 2 x 2 texture: red, green / blue, white.
  const unsigned char pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  const unsigned id = _engine->TexImage2D(2, 2, ETextureFormat::RGBA, pixels);
  _engine->SetTextureFilterMode(id, false, CRenderEngine::FilterNearest);
  _engine->SetTexture(0, id);
  // Earlier draws leave the stream's write position away from its start.
  for (int i = 0; i < 3; ++i) _engine->DrawRect(QRectangle(400, 400, 420, 420), RGBAi{90, 90, 90, 255});
  Activate(CShaderManager::DefaultShaderUV);
  _engine->SetColor(RGBAi{255, 255, 255, 255});
  // Two quads: the whole texture at (0, 0), its lower right texel alone at (40, 0).
  const float corners[32] = {0.f, 0.f,  0.f,  0.f,  20.f, 0.f,  1.f,  0.f,  20.f, 20.f, 1.f,
                             1.f, 0.f,  20.f, 0.f,  1.f,  40.f, 0.f,  0.5f, 0.5f, 60.f, 0.f,
                             1.f, 0.5f, 60.f, 20.f, 1.f,  1.f,  40.f, 20.f, 0.5f, 1.f};
  _engine->DrawTexturedQuads(corners, 2);
  EXPECT_TRUE(SameColor(RGBAi{255, 0, 0, 255}, ReadPixel(2, 2)));
  EXPECT_TRUE(SameColor(RGBAi{0, 255, 0, 255}, ReadPixel(17, 2)));
  EXPECT_TRUE(SameColor(RGBAi{0, 0, 255, 255}, ReadPixel(2, 17)));
  EXPECT_TRUE(SameColor(RGBAi{255, 255, 255, 255}, ReadPixel(50, 10)));
  // A batch with texture coordinates, then one without: the second reads the attribute's constant
  // (0, 0), the upper left texel, not the coordinates the first one left behind.
  _engine->AddVertexAndTextureAndColor({100.f, 0.f, 0.f}, {0.75f, 0.75f});
  _engine->AddVertexAndTextureAndColor({120.f, 0.f, 0.f}, {0.75f, 0.75f});
  _engine->AddVertexAndTextureAndColor({100.f, 20.f, 0.f}, {0.75f, 0.75f});
  _engine->Draw(EPrimitive::Triangles);
  _engine->AddVertexAndColor({200.f, 0.f, 0.f});
  _engine->AddVertexAndColor({220.f, 0.f, 0.f});
  _engine->AddVertexAndColor({200.f, 20.f, 0.f});
  _engine->Draw(EPrimitive::Triangles);
  CShaderManager::_currentProgram->Deactivate();
  EXPECT_TRUE(SameColor(RGBAi{255, 255, 255, 255}, ReadPixel(103, 3)));
  EXPECT_TRUE(SameColor(RGBAi{255, 0, 0, 255}, ReadPixel(203, 3)));
  _engine->ReleaseTexture(id);
}

TEST_F(RenderEngineTest, RectanglesCoverTheirInclusivePixels) {
  _engine->DrawRect(QRectangle(10, 20, 19, 24), RGBAi{255, 0, 0, 255});
  EXPECT_TRUE(SameColor(RGBAi{255, 0, 0, 255}, ReadPixel(10, 20)));
  EXPECT_TRUE(SameColor(RGBAi{255, 0, 0, 255}, ReadPixel(19, 24)));
  EXPECT_TRUE(SameColor(RGBAi{0, 0, 0, 255}, ReadPixel(20, 24)));
  EXPECT_TRUE(SameColor(RGBAi{0, 0, 0, 255}, ReadPixel(19, 25)));
  EXPECT_TRUE(SameColor(RGBAi{0, 0, 0, 255}, ReadPixel(9, 19)));
  // The current colour stays the rectangle's.
  EXPECT_EQ(_engine->GetCurrentColor().g, 0.f);
}

// A depth clear of part of the target is left out while the depth holds only cleared values (a
// whole clear with the depth test off, nothing drawn with it since); wherever a draw may have
// written depth it clears. Read back: a rectangle drawn where another wrote the same depth passes
// a "less" test only where the clear reached.
TEST_F(RenderEngineTest, APartialDepthClearIsLeftOutOnlyWhereNothingWroteDepth) {
  QOpenGLFunctions_3_3_Core* gl = QOpenGLContext::currentContext()->versionFunctions<QOpenGLFunctions_3_3_Core>();
  const RGBAi green{0, 255, 0, 255}, red{255, 0, 0, 255};
  const QRectangle drawn(10, 10, 29, 19), cleared(10, 10, 19, 19);
  struct Case {
    const char* name;
    bool testOnAtWholeClear;  // left on from earlier drawing, not turned on again
    bool drawWithDepth;       // a draw writes depth between the whole clear and the partial one
  };
  const Case cases[] = {
      {"nothing drawn with depth", false, false},
      {"a draw with the depth test turned on", false, true},
      {"a draw with the depth test left on across the whole clear", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    _engine->EnableDepthTest(c.testOnAtWholeClear);
    _engine->Clear(RGBAi{0, 0, 0, 255});
    _engine->Clear();
    _engine->EnableDepthWrite(true);
    if (c.drawWithDepth) {
      if (!c.testOnAtWholeClear) _engine->EnableDepthTest(true);
      _engine->DrawRect(drawn, green);
    }
    _engine->EnableDepthTest(false);
    _engine->SetScissorRect(cleared, false);
    _engine->Clear();
    _engine->DisableScissorRect();
    _engine->EnableDepthTest(true);
    gl->glDepthFunc(GL_LESS);
    _engine->DrawRect(drawn, red);
    gl->glDepthFunc(GL_LEQUAL);
    _engine->EnableDepthTest(false);
    EXPECT_TRUE(SameColor(red, ReadPixel(15, 15)));
    EXPECT_TRUE(SameColor(c.drawWithDepth ? green : red, ReadPixel(25, 15)));
  }
}

bool s_gradient = true;
bool s_inverted = false;
void TestGradientOptions(bool& gradient, bool& inverted) {
  gradient = s_gradient;
  inverted = s_inverted;
}

TEST_F(RenderEngineTest, VerticalGradientFollowsTheColourPreferences) {
  CRenderEngine::SetGradientOptionsReader(&TestGradientOptions);
  const RGBAi top{200, 0, 0, 255}, bottom{0, 0, 200, 255};
  struct Case {
    bool gradient;
    bool inverted;
    RGBAi first;
    RGBAi last;
  };
  const Case cases[] = {
      {false, false, top, top},
      {false, true, top, top},
      {true, false, top, bottom},
      {true, true, bottom, top},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "gradient " << c.gradient << " inverted " << c.inverted);
    s_gradient = c.gradient;
    s_inverted = c.inverted;
    _engine->DrawVerticalGradientRect(QRectangle(0, 0, 9, 255), top, bottom, false);
    const RGBAi first = ReadPixel(5, 0), last = ReadPixel(5, 255);
    EXPECT_NEAR(first.r, c.first.r, 1);
    EXPECT_NEAR(first.b, c.first.b, 1);
    EXPECT_NEAR(last.r, c.last.r, 1);
    EXPECT_NEAR(last.b, c.last.b, 1);
  }
  CRenderEngine::SetGradientOptionsReader(nullptr);
}

TEST_F(RenderEngineTest, HorizontalAndDitheredGradients) {
  const RGBAi left{0, 0, 0, 255}, right{0, 250, 0, 255};
  _engine->DrawHorizontalGradientRect(QRectangle(0, 0, 249, 9), left, right, false);
  EXPECT_LE(ReadPixel(0, 5).g, 2);
  EXPECT_GE(ReadPixel(249, 5).g, 248);
  EXPECT_NEAR(ReadPixel(125, 5).g, 125, 2);
  // Dithering keeps every pixel within one level of the plain gradient.
  _engine->DrawHorizontalGradientRect(QRectangle(0, 20, 249, 29), left, right, true);
  for (int x = 0; x < 250; x += 7) EXPECT_NEAR(ReadPixel(x, 25).g, ReadPixel(x, 5).g, 1) << x;
}

TEST_F(RenderEngineTest, TexturedRectangleUsesTheActiveOrTheDefaultProgram) {
  const unsigned char pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  const unsigned id = _engine->TexImage2D(2, 2, ETextureFormat::RGBA, pixels);
  _engine->SetTextureFilterMode(id, false, CRenderEngine::FilterNearest);
  _engine->SetTexture(0, id);
  _engine->SetColor(RGBAi{255, 255, 255, 255});
  ASSERT_EQ(CShaderManager::_currentProgram, nullptr);
  _engine->DrawRectUV(QRectangle(0, 0, 19, 19), 0.f, 1.f, 0.f, 1.f);
  EXPECT_EQ(CShaderManager::_currentProgram, nullptr);
  // Texture row 0 (red, green) lands on the top rows: vTop 0 is the first uploaded row.
  EXPECT_TRUE(SameColor(RGBAi{255, 0, 0, 255}, ReadPixel(2, 2)));
  EXPECT_TRUE(SameColor(RGBAi{0, 255, 0, 255}, ReadPixel(17, 2)));
  EXPECT_TRUE(SameColor(RGBAi{0, 0, 255, 255}, ReadPixel(2, 17)));
  _engine->ReleaseTexture(id);
}

TEST_F(RenderEngineTest, SingleChannelTexturesTintWithTheCurrentColour) {
  const unsigned char coverage[4] = {255, 0, 0, 255};
  const unsigned id = _engine->TexImage2D(2, 2, ETextureFormat::Red, coverage);
  _engine->SetTextureFilterMode(id, false, CRenderEngine::FilterNearest);
  _engine->SetTexture(0, id);
  _engine->EnableBlend(true);
  _engine->SetBlendFunc(EBlendFactor::SrcAlpha, EBlendFactor::OneMinusSrcAlpha);
  Activate(CShaderManager::DrawAlpha);
  _engine->SetColor(RGBAi{0, 200, 100, 255});
  _engine->DrawRectUV(QRectangle(0, 0, 19, 19), 0.f, 1.f, 0.f, 1.f);
  CShaderManager::_currentProgram->Deactivate();
  EXPECT_TRUE(SameColor(RGBAi{0, 200, 100, 255}, ReadPixel(2, 2)));
  EXPECT_TRUE(SameColor(RGBAi{0, 0, 0, 255}, ReadPixel(17, 2)));
  _engine->ReleaseTexture(id);
}

TEST_F(RenderEngineTest, QueuedBuffersAreDeletedAtGarbageCollection) {
  QOpenGLFunctions_3_3_Core* gl = GL();
  unsigned ids[3] = {0, 0, 0};
  gl->glGenBuffers(3, ids);
  for (unsigned id : ids) {
    gl->glBindBuffer(GL_ARRAY_BUFFER, id);
    gl->glBufferData(GL_ARRAY_BUFFER, 4, nullptr, GL_STATIC_DRAW);
  }
  gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
  _engine->InsertBufferToDelete(2, ids);
  _engine->InsertBufferToDelete(1, ids + 2);
  EXPECT_EQ(_engine->GetQueuedBufferGroups(), 2u);
  for (unsigned id : ids) EXPECT_TRUE(gl->glIsBuffer(id));
  _engine->GarbageCollection();
  EXPECT_EQ(_engine->GetQueuedBufferGroups(), 0u);
  for (unsigned id : ids) EXPECT_FALSE(gl->glIsBuffer(id));
  _engine->GarbageCollection();
}

TEST_F(RenderEngineTest, HardwareInfoAndContextDefaults) {
  EXPECT_TRUE(_engine->GetHardwareInfo().contains(QLatin1String("llvmpipe")) ||
              !_engine->GetHardwareInfo().trimmed().isEmpty());
  GLint depthFunc = 0;
  GL()->glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
  EXPECT_EQ(depthFunc, GL_LEQUAL);
  EXPECT_EQ(_engine->GetGLContextHandle(), QOpenGLContext::currentContext());
  EXPECT_FLOAT_EQ(_engine->GetScreenRatio(), 800.f / 600.f);
}

}  // namespace
