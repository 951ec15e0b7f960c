// The interface fonts on the shipped faces: sizes from cap heights, glyph records, the replacement
// face, and the stop on a missing font file. Measuring needs no OpenGL context.
#include "render/FreeTypeManager.h"
#include "render/RenderingFont.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

namespace {

QStringList g_messages;

void Collect(QtMsgType, const QMessageLogContext&, const QString& message) {
  g_messages << message;
}

TEST(RenderingFont, SizesOfTheShippedFaces) {
  CRenderingFont title(CAtom("Nexa Heavy.ttf"), 0, 11, false);
  EXPECT_EQ(title.GetFaceAscender(), 1901);
  EXPECT_EQ(title.GetFaceDescender(), -483);
  EXPECT_EQ(title.GetPixelSize(), 13);
  EXPECT_EQ(title.GetCapHeight(), 11);
  CRenderingFont text(CAtom("DejaVuSans.ttf"), 13, 0, false);
  EXPECT_EQ(text.GetPixelSize(), 13);
  EXPECT_GT(text.GetLineHeight(), 13);
  EXPECT_GT(text.GetAscender(), 0);
  EXPECT_LT(text.GetDescender(), 0);
}

TEST(RenderingFont, GlyphRecordsKeepTextureSizes) {
  CRenderingFont font(CAtom("DejaVuSans.ttf"), 13, 0, false);
  for (wchar_t c : {L'A', L'i', L'W', L'.', L'g'}) {
    const CRenderingFont::GlyphInfo& g = font.GetGlyphInfo(c);
    ASSERT_GT(g.width, 0) << char(c);
    int tw = 0, th = 0;
    GlyphTextureSize(g.width, g.rows, tw, th);
    EXPECT_FLOAT_EQ(g.uMax, static_cast<float>(g.width) / static_cast<float>(tw));
    EXPECT_FLOAT_EQ(g.vMax, static_cast<float>(g.rows) / static_cast<float>(th));
    EXPECT_EQ(g.ascender, font.GetAscender());
    EXPECT_EQ(g.page, 0);  // ordinary text shares one atlas page
  }
  const CRenderingFont::GlyphInfo& space = font.GetGlyphInfo(L' ');
  EXPECT_EQ(space.width, 0);
  EXPECT_EQ(space.textureId, 0u);
  EXPECT_GT(space.advance, 0);
  // The same record comes back from the cache.
  EXPECT_EQ(&font.GetGlyphInfo(L'A'), &font.GetGlyphInfo(L'A'));
  font.LoadAllUnicode();
  EXPECT_EQ(font.GetAtlasPageCount(), 1u);
}

TEST(RenderingFont, KerningAndMeasuresAgree) {
  CRenderingFont font(CAtom("DejaVuSans.ttf"), 0, 40, false);
  CRenderingFont::FaceGlyph a, v;
  font.GetGlyphInfo(L'A', &a);
  font.GetGlyphInfo(L'V', &v);
  const int kerning = font.GetKerning(a, v);
  EXPECT_LT(kerning, 0);  // DejaVu Sans kerns "AV"
  const CRenderingFont::GlyphInfo& ga = font.GetGlyphInfo(L'A');
  const CRenderingFont::GlyphInfo& gv = font.GetGlyphInfo(L'V');
  std::vector<unsigned> positions;
  font.ComputeCharPositions(QStringLiteral("AV"), positions);
  ASSERT_EQ(positions.size(), 3u);
  EXPECT_EQ(positions[1], static_cast<unsigned>(ga.advance));
  EXPECT_EQ(positions[2], static_cast<unsigned>(ga.advance + kerning + gv.left + gv.width));
}

TEST(RenderingFont, ReplacementFaceServesMissingCharacters) {
  CRenderingFont font(CAtom("Nexa Heavy.ttf"), 13, 0, false);
  CRenderingFont::FaceGlyph own, other;
  font.GetGlyphInfo(L'A', &own);
  // A private-use character is in no face: glyph 0 of the last face tried.
  font.GetGlyphInfo(0xE000, &other);
  EXPECT_NE(own.first, other.first);
  EXPECT_EQ(other.second, 0u);
  EXPECT_EQ(other.first, CFreeTypeManager::Get()->GetFtFace(CAtom("DejaVuSans.ttf")));
}

TEST(RenderingFont, MissingFontFileStops) {
  g_messages.clear();
  QtMessageHandler previous = qInstallMessageHandler(Collect);
  FT_FaceRec_* face = CFreeTypeManager::Get()->GetFtFace(CAtom("NoSuchFont.ttf"));
  CRenderingFont font(CAtom("NoSuchFont.ttf"), 13, 0, false);
  qInstallMessageHandler(previous);
  EXPECT_EQ(face, nullptr);
  EXPECT_TRUE(g_messages.join('\n').contains(QStringLiteral("Font file missing")));
  // The font of a missing file measures without crashing.
  QRectangle box;
  font.ComputeTextBox(QStringLiteral("abc"), box);
  EXPECT_EQ(font.GetLineHeight(), 0);
}

}  // namespace
