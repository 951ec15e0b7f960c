// The recording render engine without GL: the shared matrix stacks; draws with their primitive, vertices,
// colours, place and state; texts with font, place and string; images by name; targets and lines.
#include "render/RecordingRenderEngine.h"

#include "objectmodel/Atom.h"
#include "render/DrawingContext.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderingFont.h"
#include "tests/support/RecordingEngine.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <memory>

namespace {

using Call = CRecordingRenderEngine::Call;

// Alpha is compared as well, so two colours that differ only in opacity do not match.
bool Same(const RGBAi& a, const RGBAi& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// All four edges must match exactly. The tests below treat right and bottom as inclusive: (0, 0,
// 9, 4) covers 10 by 5 pixels.
bool SameRect(const QRectangle& a, const QRectangle& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Compares element by element, column first as glm stores them. The small absolute tolerance
// absorbs float rounding, since the engine and the expected value may multiply the same matrices
// in another order.
bool Near(const glm::mat4& a, const glm::mat4& b) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (std::abs(a[c][r] - b[c][r]) > 1e-5f) return false;
  return true;
}

// googletest builds a new fixture for each test, so each one starts with its own scope. _engine is
// read from _scope, which must therefore stay declared before it: members are initialised in
// declaration order.
class RecordingRenderEngineTest : public testing::Test {
 protected:
  RecordingEngineScope _scope;
  CRecordingRenderEngine* _engine = _scope.engine;
};

TEST_F(RecordingRenderEngineTest, IsTheEngineUntilReleased) {
  EXPECT_EQ(CRenderEngine::Get(), _engine);
  EXPECT_EQ(CRenderEngine::GetOrNot(), _engine);
  // Installing the same engine again keeps it.
  CRenderEngine::Install(_engine);
  EXPECT_EQ(CRenderEngine::Get(), _engine);
}

// The matrix stacks every engine shares.
TEST_F(RecordingRenderEngineTest, WorldStackTracksTranslationsOnly) {
  // No world transform has been applied yet, so the model-view matrix must equal the view alone.
  const glm::mat4 view = glm::translate(glm::mat4(1.f), glm::vec3(3.f, 4.f, 5.f));
  _engine->SetViewMatrix(view);
  EXPECT_TRUE(Near(_engine->ComputeModelViewMatrix(), view));
  _engine->PushWorldMatrix();
  _engine->TranslateWorld(10.f, 20.f, 0.f);
  // The view stands on the left of the product: a vertex is moved by the world first and by the
  // view afterwards.
  EXPECT_TRUE(
      Near(_engine->ComputeModelViewMatrix(), view * glm::translate(glm::mat4(1.f), {10.f, 20.f, 0.f})));
  EXPECT_TRUE(Near(_engine->GetWorldMatrix(), glm::translate(glm::mat4(1.f), {10.f, 20.f, 0.f})));

  // Rotation and scale reach the model-view matrix but not the world translation.
  const glm::mat4 before = _engine->GetWorldMatrix();
  _engine->RotateWorld(0.f, 0.f, 1.f, 0.5f);
  _engine->ScaleWorld(2.f, 2.f, 1.f);
  EXPECT_TRUE(Near(_engine->GetWorldMatrix(), before));
  // Each world call multiplies on the right, so the expected product lists translation, rotation
  // and scale in call order. A vertex is then scaled first, rotated next and moved last.
  const glm::mat4 expected = view * glm::scale(glm::rotate(glm::translate(glm::mat4(1.f), {10.f, 20.f, 0.f}),
                                                           0.5f, glm::vec3(0.f, 0.f, 1.f)),
                                               glm::vec3(2.f, 2.f, 1.f));
  EXPECT_TRUE(Near(_engine->ComputeModelViewMatrix(), expected));

  // One pop has to restore both results, the full model-view matrix and the translation-only world
  // matrix, although rotation and scale reached only the first.
  _engine->PopWorldMatrix();
  EXPECT_TRUE(Near(_engine->ComputeModelViewMatrix(), view));
  EXPECT_TRUE(Near(_engine->GetWorldMatrix(), glm::mat4(1.f)));
  EXPECT_TRUE(Near(_engine->ComputeModelViewProjectionMatrix(), _engine->GetProjectionMatrix() * view));
}

// Blend, scissor and world position change between the three draws and are read back only at the
// end. The checks hold only if each record keeps a copy of the state at the time of its draw.
TEST_F(RecordingRenderEngineTest, DrawsKeepPrimitiveVerticesColoursPlaceAndState) {
  const RGBAi red{200, 10, 10, 255}, top{1, 2, 3, 255}, bottom{4, 5, 6, 255};
  _engine->EnableBlend(true);
  _engine->SetBlendFunc(EBlendFactor::SrcAlpha, EBlendFactor::OneMinusSrcAlpha);
  _engine->PushWorldMatrix();
  _engine->TranslateWorld(100.f, 50.f, 0.f);
  _engine->DrawRect(QRectangle(0, 0, 9, 4), red);
  // Set after the first draw and before the second, so only the second may report a scissor. The
  // rectangle is recorded as given, without the world translation of (100, 50) being added.
  _engine->SetScissorRect(QRectangle(100, 50, 109, 54), false);
  _engine->DrawVerticalGradientRect(QRectangle(2, 2, 3, 3), top, bottom, false);
  _engine->PopWorldMatrix();
  _engine->DisableScissorRect();
  // The four-factor form sets colour and alpha factors separately; the two-factor form above uses
  // one pair for both.
  _engine->SetBlendFunc(EBlendFactor::One, EBlendFactor::Zero, EBlendFactor::One,
                        EBlendFactor::OneMinusSrcAlpha);
  _engine->DrawDiskOrCircle(true, 4.f, 8, QPoint(20, 20), red);

  const std::vector<Call> draws = _engine->CallsOf(CRecordingRenderEngine::DrawCall);
  // Fatal on a wrong count, because the lines below index the list.
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_EQ(draws[0].primitive, EPrimitive::Triangles);
  // A rectangle is two triangles of three vertices each.
  EXPECT_EQ(draws[0].vertexCount, 6);
  // Six vertices of one colour give a single entry: the list does not repeat a colour for each
  // vertex.
  ASSERT_EQ(draws[0].colors.size(), 1u);
  EXPECT_TRUE(Same(draws[0].colors[0], red));
  // The recorded place includes the world translation: 0..9 moved by 100 is 100..109, and 0..4
  // moved by 50 is 50..54.
  EXPECT_TRUE(SameRect(draws[0].rect, QRectangle(100, 50, 109, 54)));
  EXPECT_TRUE(draws[0].state.blend);
  EXPECT_EQ(draws[0].state.srcRGB, EBlendFactor::SrcAlpha);
  // Only two factors were passed, so the destination factor must have reached alpha too.
  EXPECT_EQ(draws[0].state.dstAlpha, EBlendFactor::OneMinusSrcAlpha);
  EXPECT_FALSE(draws[0].state.scissor);
  EXPECT_FALSE(draws[0].textured);

  // A gradient: two colours, top first; drawn inside the scissor rectangle.
  ASSERT_EQ(draws[1].colors.size(), 2u);
  EXPECT_TRUE(Same(draws[1].colors[0], top));
  EXPECT_TRUE(Same(draws[1].colors[1], bottom));
  // Local (2, 2, 3, 3) moved by (100, 50).
  EXPECT_TRUE(SameRect(draws[1].rect, QRectangle(102, 52, 103, 53)));
  EXPECT_TRUE(draws[1].state.scissor);
  EXPECT_TRUE(SameRect(draws[1].state.scissorRect, QRectangle(100, 50, 109, 54)));

  // The world level popped: back at the origin; separate alpha factors kept apart.
  EXPECT_EQ(draws[2].primitive, EPrimitive::TriangleFan);
  // The fan has its centre, then eight segments whose rim needs nine points, the last closing the
  // circle on the first.
  EXPECT_EQ(draws[2].vertexCount, 1 + 9);
  // Radius 4 around 20 spans 16 to 24, which is pixel 23 as an inclusive right edge. The margin of
  // one leaves room for rounding and for where the rim points fall.
  EXPECT_NEAR(draws[2].rect.left, 16, 1);
  EXPECT_NEAR(draws[2].rect.right, 23, 1);
  EXPECT_FALSE(draws[2].state.scissor);
  EXPECT_EQ(draws[2].state.srcRGB, EBlendFactor::One);
  EXPECT_EQ(draws[2].state.dstRGB, EBlendFactor::Zero);
  EXPECT_EQ(draws[2].state.dstAlpha, EBlendFactor::OneMinusSrcAlpha);

  const std::vector<Call> scissors = _engine->CallsOf(CRecordingRenderEngine::ScissorCall);
  // Switching the scissor off is recorded as a call of its own, told apart by its flag.
  ASSERT_EQ(scissors.size(), 2u);
  EXPECT_TRUE(scissors[0].on);
  EXPECT_FALSE(scissors[1].on);
}

// A draw with nothing queued must still appear in the record, so that the number of draws matches
// the number of Draw calls.
TEST_F(RecordingRenderEngineTest, AnEmptyBatchIsADrawOfNoVertices) {
  _engine->Draw(EPrimitive::Points);
  _engine->AddVertexAndColor({1.f, 2.f, 0.f});
  _engine->Draw(EPrimitive::Points);
  const std::vector<Call> draws = _engine->CallsOf(CRecordingRenderEngine::DrawCall);
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].vertexCount, 0);
  EXPECT_TRUE(draws[0].colors.empty());
  EXPECT_EQ(draws[1].vertexCount, 1);  // the batch was emptied by the first draw
  // A single point has equal left and right edges, and equal top and bottom, because the edges are
  // inclusive.
  EXPECT_TRUE(SameRect(draws[1].rect, QRectangle(1, 2, 1, 2)));
}

TEST_F(RecordingRenderEngineTest, TextsKeepFontPlaceStringAndColourWithTheirGlyphDraws) {
  CRenderingFont font(CAtom("DejaVuSans.ttf"), 13, 0, false);
  const RGBAi ink{244, 67, 54, 255};
  _engine->PushWorldMatrix();
  _engine->TranslateWorld(30.f, 40.f, 0.f);
  // The returned pen is relative to the world translation, so the glyph check below adds 30 before
  // comparing it with recorded places.
  const int pen = font.PaintText(QStringLiteral("Wag"), 2, 3, ink);
  font.PaintFormattedText(QStringLiteral("two words"), QRectangle(0, 20, 199, 59), ink, ink);
  _engine->PopWorldMatrix();
  EXPECT_GT(pen, 2);

  const std::vector<Call> texts = _engine->CallsOf(CRecordingRenderEngine::TextCall);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].font, &font);
  EXPECT_EQ(texts[0].text, QStringLiteral("Wag"));
  // World (30, 40) plus the local position (2, 3) gives (32, 43).
  EXPECT_EQ(texts[0].rect.left, 32);
  EXPECT_EQ(texts[0].rect.top, 43);
  EXPECT_TRUE(Same(texts[0].color, ink));
  EXPECT_EQ(texts[1].text, QStringLiteral("two words"));
  EXPECT_EQ(texts[1].rect.left, 30);
  // The box starts at local y 20, and 40 + 20 is 60.
  EXPECT_EQ(texts[1].rect.top, 60);
  EXPECT_EQ(_engine->Texts(), (QStringList{"Wag", "two words"}));

  // The glyphs: one textured batch of two triangles per glyph, with the text program, inside the
  // text's line.
  const std::vector<Call> draws = _engine->CallsOf(CRecordingRenderEngine::DrawCall);
  // The list also holds the draws of the second text; only the first batch, that of "Wag", is
  // examined.
  ASSERT_FALSE(draws.empty());
  EXPECT_TRUE(draws[0].textured);
  EXPECT_NE(draws[0].texture, 0u);
  EXPECT_EQ(draws[0].vertexCount, 3 * 6);
  EXPECT_EQ(draws[0].program, QStringLiteral("DrawAlpha"));
  EXPECT_GE(draws[0].rect.left, 32);
  // The right limit is the pen moved into world place, with two pixels of slack.
  EXPECT_LE(draws[0].rect.right, pen + 30 + 2);
  EXPECT_GE(draws[0].rect.top, 43);
  EXPECT_LE(draws[0].rect.bottom, 43 + font.GetLineHeight());
}

TEST_F(RecordingRenderEngineTest, ImagesAreNamedInTheDrawsThatSampleThem) {
  InterfaceTexture* texture =
      CInterfaceDrawEngine::Get()->GetInterfaceTexture(CAtom("SplashScreen.png"), 1.f, 1.f);
  ASSERT_NE(texture, nullptr);
  // Drops whatever was recorded while the texture was fetched, so that the count of two covers
  // only the draws below.
  _engine->ClearCalls();
  texture->SetTexture();
  // The last pixel is size minus one because the rectangle's edges are inclusive.
  _engine->DrawRectUV(QRectangle(0, 0, texture->width - 1, texture->height - 1), 0.f, 1.f, 0.f, 1.f);
  _engine->SetTexture(0, 0);  // leaves the binding
  _engine->DrawRect(QRectangle(0, 0, 1, 1), RGBAi{});
  const std::vector<Call> draws = _engine->CallsOf(CRecordingRenderEngine::DrawCall);
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_TRUE(draws[0].textured);
  EXPECT_EQ(draws[0].image, QStringLiteral("SplashScreen.png"));
  EXPECT_TRUE(SameRect(draws[0].rect, QRectangle(0, 0, texture->width - 1, texture->height - 1)));
  // An untextured draw names no image, whatever stays bound.
  EXPECT_FALSE(draws[1].textured);
  EXPECT_TRUE(draws[1].image.isEmpty());
  // A released texture loses its name.
  const unsigned id = texture->textureId;
  // The name is looked up by number, so it must go with the texture; otherwise a later texture
  // given the same number could appear under the old name.
  _engine->ReleaseTexture(id);
  EXPECT_TRUE(_engine->TextureName(id).isEmpty());

  // Files: named by their file name; what cannot be read as an image gives no texture.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QImage image(4, 2, QImage::Format_RGBA8888);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(dir.filePath("red.png")));
  const unsigned fromFile = _engine->CreateTextureFromFile(dir.filePath("red.png"), false);
  EXPECT_NE(fromFile, 0u);
  EXPECT_EQ(_engine->TextureName(fromFile), QStringLiteral("red.png"));
  EXPECT_EQ(_engine->CreateTextureFromFile(dir.filePath("missing.png"), false), 0u);
  // Unlike the missing file, this one exists and can be opened, so the failure has to come from
  // decoding it.
  QFile junk(dir.filePath("junk.png"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not an image");
  // Closing flushes the buffered bytes to disk before the engine reads the file.
  junk.close();
  EXPECT_EQ(_engine->CreateTextureFromFile(junk.fileName(), false), 0u);
}

TEST_F(RecordingRenderEngineTest, TargetsAndLines) {
  std::unique_ptr<CTextureContext> target(_engine->BuildTextureContext(QRectangle(10, 10, 49, 29), 15, 0));
  ASSERT_NE(target, nullptr);
  EXPECT_NE(target->GetTextureID(), 0u);
  // The drawing rectangle starts at the origin whatever the target's place: 10..49 is 40 pixels
  // and becomes 0..39, 10..29 is 20 and becomes 0..19.
  EXPECT_TRUE(SameRect(target->GetDrawingRect(), QRectangle(0, 0, 39, 19)));
  target->BeginDraw();
  {
    // The inner block destroys the drawer before the target ends and before the last rectangle is
    // drawn.
    std::unique_ptr<CLineDrawer> lines(_engine->GetLineDrawer());
    lines->DrawLineRect(QRectangle(0, 0, 9, 9), RGBAi{9, 9, 9, 255});
    lines->DrawLine(0, 0, 5, 0, RGBAi{9, 9, 9, 255});
  }
  target->EndDraw();
  // The drawer's half-pixel shift is gone with it.
  _engine->DrawRect(QRectangle(0, 0, 0, 0), RGBAi{});

  const std::vector<Call>& calls = _engine->Calls();
  // Target on, outline, line, target off, and the rectangle drawn afterwards, in that order.
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0].kind, CRecordingRenderEngine::TargetCall);
  EXPECT_TRUE(calls[0].on);
  EXPECT_EQ(calls[1].primitive, EPrimitive::LineLoop);
  // A line loop closes itself, so the four corners are enough and the first is not repeated.
  EXPECT_EQ(calls[1].vertexCount, 4);
  // Through the pixel centres: the outline's pixels.
  EXPECT_TRUE(SameRect(calls[1].rect, QRectangle(0, 0, 9, 9)));
  EXPECT_EQ(calls[2].primitive, EPrimitive::Lines);
  EXPECT_EQ(calls[3].kind, CRecordingRenderEngine::TargetCall);
  EXPECT_FALSE(calls[3].on);
  EXPECT_TRUE(SameRect(calls[4].rect, QRectangle(0, 0, 0, 0)));
}

}  // namespace
