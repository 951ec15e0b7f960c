// Text arithmetic of the interface fonts on a table of glyphs: pixel sizes, glyph texture sizes,
// one-line boxes, caret positions, and formatted text with its markup.
#include "render/FontLayout.h"

#include <gtest/gtest.h>

#include <QString>

#include <vector>

namespace {

// Every character: advance 10, bitmap 8 x 10 starting 1 pixel right of the pen, 9 above the
// baseline. A space has no bitmap and advances 5. "A" then "V" kern by -2.
class TableGlyphs : public CGlyphMetricsSource {
 public:
  GlyphMetrics Metrics(unsigned short c) override {
    if (c == ' ' || c == '\n' || c == '\t') return {0, 0, 0, 0, 5};
    return {1, 9, 8, 10, 10};
  }
  int Kerning(unsigned short left, unsigned short right) override {
    return left == 'A' && right == 'V' ? -2 : 0;
  }
};

constexpr int kLine = 12;

TEST(FontLayout, PixelSizeFromCapHeight) {
  struct Case {
    int size, cap;
    float scale;
    long ascender, descender;
    int expected;
  } cases[] = {
      {0, 11, 1.f, 760, -240, 14},    // 11 * 1000 / 760
      {0, 11, 1.f, 1901, -483, 13},   // the shipped bold face
      {13, 0, 1.f, 1901, -483, 13},   // no cap height: the size itself
      {13, 0, 1.5f, 1901, -483, 20},  // scaled and rounded
      {0, 11, 2.f, 760, -240, 28},    // cap 22
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FontPixelSize(c.size, c.cap, c.scale, c.ascender, c.descender), c.expected)
        << c.size << " " << c.cap << " " << c.scale;
  }
}

TEST(FontLayout, GlyphTextureSizes) {
  struct Case {
    int w, h, tw, th;
  } cases[] = {{5, 9, 8, 16}, {3, 1, 4, 1}, {1, 2, 4, 2}, {16, 16, 16, 16}, {17, 3, 32, 4}};
  for (const Case& c : cases) {
    int tw = 0, th = 0;
    GlyphTextureSize(c.w, c.h, tw, th);
    EXPECT_EQ(tw, c.tw) << c.w;
    EXPECT_EQ(th, c.th) << c.h;
  }
  int tw = 0, th = 0;
  GlyphTextureSize(5, 9, tw, th);
  EXPECT_FLOAT_EQ(5.f / static_cast<float>(tw), 0.625f);
  EXPECT_FLOAT_EQ(9.f / static_cast<float>(th), 0.5625f);
}

TEST(FontLayout, CharPositionsAddKerningAndInkOfTheLast) {
  TableGlyphs glyphs;
  EXPECT_EQ(ComputeCharPositions(QStringLiteral("AB"), glyphs), (std::vector<unsigned>{0, 10, 19}));
  EXPECT_EQ(ComputeCharPositions(QStringLiteral("AV"), glyphs), (std::vector<unsigned>{0, 10, 17}));
  EXPECT_EQ(ComputeCharPositions(QStringLiteral("A "), glyphs), (std::vector<unsigned>{0, 10, 15}));
  EXPECT_EQ(ComputeCharPositions(QString(), glyphs), (std::vector<unsigned>{0}));
}

TEST(FontLayout, TextBox) {
  TableGlyphs glyphs;
  EXPECT_EQ(ComputeTextBox(QStringLiteral("AA"), glyphs), QRectangle(0, -9, 18, 0));
  EXPECT_EQ(ComputeTextBox(QStringLiteral("AV"), glyphs), QRectangle(0, -9, 16, 0));
  // A trailing space counts its whole advance.
  EXPECT_EQ(ComputeTextBox(QStringLiteral("A "), glyphs), QRectangle(0, -9, 14, 0));
  EXPECT_EQ(ComputeTextBox(QString(), glyphs), QRectangle(0, 0, -1, -1));
}

TEST(FontLayout, FormattedBoxAndLines) {
  TableGlyphs glyphs;
  struct Case {
    QString text;
    unsigned width;
    int right, bottom;
    std::vector<std::pair<int, int>> lines;
  } cases[] = {
      {QString(), 100, kLine - 1, -1, {}},
      {QStringLiteral("ab"), 100, 31, 11, {{-1, 0}}},   // indented by one line height
      {QStringLiteral("a$b"), 100, 31, 11, {{-1, 0}}},  // "$" has no width
      {QStringLiteral("%ab"), 100, 18, 11, {{-1, 0}}},  // unindented, ink from the edge
      {QStringLiteral("ab\n%cd"), 100, 31, 23, {{-1, 0}, {2, 0}}},
      {QStringLiteral("%ab\ncd"), 100, 31, 23, {{-1, 0}, {3, 81}}},
      {QStringLiteral("aaaa aaaa aaaa"), 60, 59, 35, {{-1, 0}, {4, 8}, {9, 21}}},
      // A word longer than the width overflows until the next break.
      {QStringLiteral("aaaaaaaaaa b"), 50, 49, 23, {{-1, 0}, {10, 0}}},
      {QStringLiteral("ab") + QChar(0) + QStringLiteral("cdef"), 100, 31, 11, {{-1, 0}}},
  };
  for (const Case& c : cases) {
    QRectangle box;
    std::vector<std::pair<int, int>> lines;
    const unsigned right = ComputeFormattedTextBox(c.text, c.width, kLine, glyphs, box, lines);
    EXPECT_EQ(static_cast<int>(right), c.right) << c.text.toStdString();
    EXPECT_EQ(box.right, c.right) << c.text.toStdString();
    EXPECT_EQ(box.bottom, c.bottom) << c.text.toStdString();
    EXPECT_EQ(lines, c.lines) << c.text.toStdString();
  }
}

std::vector<int> Xs(const std::vector<PlacedGlyph>& placed) {
  std::vector<int> xs;
  for (const PlacedGlyph& p : placed) xs.push_back(p.x);
  return xs;
}

TEST(FontLayout, FormattedPlacement) {
  TableGlyphs glyphs;
  const int ascender = 10;
  // "$" switches colour without moving the pen.
  const auto plain = LayoutFormattedText(QStringLiteral("ab"), 100, kLine, ascender, glyphs);
  const auto dollar = LayoutFormattedText(QStringLiteral("a$b"), 100, kLine, ascender, glyphs);
  EXPECT_EQ(Xs(plain), Xs(dollar));
  ASSERT_EQ(dollar.size(), 2u);
  EXPECT_FALSE(dollar[0].alternate);
  EXPECT_TRUE(dollar[1].alternate);
  EXPECT_EQ(dollar[0].y, ascender - 9);

  // Justified wrapped lines; the last line is not justified.
  const auto wrapped = LayoutFormattedText(QStringLiteral("aaaa aaaa aaaa"), 60, kLine, ascender, glyphs);
  EXPECT_EQ(Xs(wrapped), (std::vector<int>{12, 24, 37, 50, 0, 17, 34, 51, 0, 10, 20, 30}));
  EXPECT_EQ(wrapped[4].y, ascender + kLine - 9);
  EXPECT_EQ(wrapped[8].y, ascender + 2 * kLine - 9);

  // A centred paragraph that is not the last one is centred on its slack.
  const auto centred = LayoutFormattedText(QStringLiteral("%ab\ncd"), 100, kLine, ascender, glyphs);
  EXPECT_EQ(Xs(centred), (std::vector<int>{41, 51, 12, 22}));
  // A centred or right-aligned last line has slack 0.
  const auto centredLast = LayoutFormattedText(QStringLiteral("ab\n%cd"), 100, kLine, ascender, glyphs);
  EXPECT_EQ(Xs(centredLast), (std::vector<int>{12, 22, 0, 10}));
  const auto rightLast = LayoutFormattedText(QStringLiteral("ab\n&cd"), 100, kLine, ascender, glyphs);
  EXPECT_EQ(Xs(rightLast), (std::vector<int>{12, 22, -11, -1}));
  // A right-aligned paragraph ends one line height before the right edge.
  const auto right = LayoutFormattedText(QStringLiteral("ab\n&cd\nef"), 100, kLine, ascender, glyphs);
  ASSERT_EQ(right.size(), 6u);
  EXPECT_EQ(right[2].x, 70);
  EXPECT_EQ(right[3].x + 8, 100 - kLine);
}

}  // namespace
