/*
 * Measures and places interface text from glyph sizes and kerning read through
 * CGlyphMetricsSource. One-line text gets its box and caret positions from a single pen walk.
 * Formatted text takes two passes: ComputeFormattedTextBox records where each line starts and how
 * much width the line before it left free, and LayoutFormattedText calls it first and turns those
 * records into glyph corners. A change to how one pass reads markup or indents has to be matched
 * in the other.
 */
#include "render/FontLayout.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace {

int NextPowerOfTwo(int value) {
  int p = 1;
  while (p < value) p <<= 1;
  return p;
}

bool IsBreakCharacter(unsigned short c) {
  return (c >= 9 && c <= 13) || c == 32;
}

// The characters before the first character 0.
int TextLength(const QString& text) {
  const int index = text.indexOf(QChar(0));
  return index < 0 ? text.size() : index;
}

}  // namespace

int FontPixelSize(int size, int capHeight, float scale, long faceAscender, long faceDescender) {
  int pixelSize = static_cast<int>(std::trunc(size * scale + 0.5f));
  const int cap = static_cast<int>(std::trunc(capHeight * scale + 0.5f));
  if (cap != 0 && faceAscender > 0) {
    // Multiplying before the integer division keeps the fraction: cap 10 with ascender 1900 and
    // descender -500 gives 10 * 2400 / 1900 = 12, while dividing first would give 10.
    pixelSize = static_cast<int>(cap * (faceAscender - faceDescender) / faceAscender);
  }
  return pixelSize;
}

void GlyphTextureSize(int width, int rows, int& textureWidth, int& textureHeight) {
  textureWidth = std::max(4, NextPowerOfTwo(width));
  textureHeight = NextPowerOfTwo(rows);
}

QRectangle ComputeTextBox(const QString& text, CGlyphMetricsSource& glyphs) {
  // Right and bottom start at -1 because the edges are inclusive. Without kerning, two glyphs of
  // advance 8, the last with left 1 and width 6, give right = -1 + 8 + 7 = 14, a width of 15.
  QRectangle box(0, 0, -1, -1);
  const int count = text.size();
  for (int i = 0; i < count; ++i) {
    const unsigned short c = text.at(i).unicode();
    const GlyphMetrics g = glyphs.Metrics(c);
    if (i > 0) box.right += glyphs.Kerning(text.at(i - 1).unicode(), c);
    const bool inkEnd = i == count - 1 && c != ' ';
    box.right += inkEnd ? g.left + g.width : g.advance;
    box.top = std::min(box.top, -g.top);
    box.bottom = std::max(box.bottom, g.rows - g.top - 1);
  }
  return box;
}

std::vector<unsigned> ComputeCharPositions(const QString& text, CGlyphMetricsSource& glyphs) {
  std::vector<unsigned> positions;
  positions.reserve(static_cast<size_t>(text.size()) + 1);
  positions.push_back(0);
  int pen = 0;
  const int count = text.size();
  for (int i = 0; i < count; ++i) {
    const unsigned short c = text.at(i).unicode();
    const GlyphMetrics g = glyphs.Metrics(c);
    if (i > 0) pen += glyphs.Kerning(text.at(i - 1).unicode(), c);
    pen += (i == count - 1 && c != ' ') ? g.width + g.left : g.advance;
    positions.push_back(static_cast<unsigned>(pen));
  }
  return positions;
}

unsigned ComputeFormattedTextBox(const QString& text, unsigned width, int lineHeight,
                                 CGlyphMetricsSource& glyphs, QRectangle& box,
                                 std::vector<std::pair<int, int>>& lines) {
  box = QRectangle(0, 0, -1, -1);
  lines.clear();
  const int W = static_cast<int>(width);
  const int n = TextLength(text);
  int x = lineHeight;
  int b = -1;
  // Free width at the latest break character, taken before its own advance is added, so a space
  // that ends a line does not count.
  int slackAtB = 0;
  bool marked = false;  // the current paragraph started with "%" or "&"
  int prev = -1;        // the previous glyph of the line, for kerning; -1 at a line start
  int i = 0;
  if (n > 0) {
    marked = text.at(0) == QLatin1Char('%');
    if (marked) x = 0;
    lines.emplace_back(-1, 0);
    box.bottom += lineHeight;
    i = marked ? 1 : 0;
  }
  while (i < n) {
    // Wraps at the latest break character, and only when it lies after the start of the current
    // line; a word too wide for the line runs on past the edge instead of looping. In 105 pixels,
    // with line height 10 and glyphs 10 wide, "aaaa bbbb cccc" meets the second space at x = 100
    // with slack 5, goes on to 110 and records the entry (9, 5).
    if (i > 0 && b != 0 && x > W && b != lines.back().first) {
      box.right = W - 1;
      x = 0;
      lines.emplace_back(b, std::max(slackAtB, 0));
      box.bottom += lineHeight;
      const bool centred = b + 1 < n && text.at(b + 1) == QLatin1Char('%');
      marked = centred;
      i = centred ? b + 2 : b + 1;
      prev = -1;
      continue;
    }
    const unsigned short c = text.at(i).unicode();
    if (IsBreakCharacter(c)) {
      slackAtB = W - x;
      box.right = std::max(box.right + 1, x) - 1;
      b = i;
      if (c == 10) {
        // An unmarked line that ends in a line feed records slack 0, so it is not stretched to the
        // full width when placed.
        lines.emplace_back(i, marked ? W - x : 0);
        box.bottom += lineHeight;
        prev = -1;
        const bool nextMarked =
            i + 1 < n && (text.at(i + 1) == QLatin1Char('%') || text.at(i + 1) == QLatin1Char('&'));
        marked = nextMarked;
        x = nextMarked ? 0 : lineHeight;
        i += nextMarked ? 2 : 1;
        continue;
      }
    } else if (c == '$') {
      ++i;
      continue;
    }
    const GlyphMetrics g = glyphs.Metrics(c);
    const int kerning = prev >= 0 ? glyphs.Kerning(static_cast<unsigned short>(prev), c) : 0;
    if (x + kerning == 0) x -= g.left;
    x += kerning + g.advance;
    prev = c;
    ++i;
  }
  box.right = std::max(box.right + 1, x) - 1;
  return static_cast<unsigned>(box.right);
}

std::vector<PlacedGlyph> LayoutFormattedText(const QString& text, unsigned width, int lineHeight,
                                             int ascender, CGlyphMetricsSource& glyphs) {
  std::vector<PlacedGlyph> placed;
  QRectangle box;
  std::vector<std::pair<int, int>> lines;
  ComputeFormattedTextBox(text, width, lineHeight, glyphs, box, lines);
  const int n = TextLength(text);
  bool alternate = false;
  for (size_t k = 0; k < lines.size(); ++k) {
    const int start = lines[k].first;
    const bool last = k + 1 == lines.size();
    const int end = last ? n : lines[k + 1].first;
    // A line's own slack sits in the entry of the line after it; the last line has none and is not
    // stretched.
    const int slack = last ? 0 : lines[k + 1].second;
    const int y = ascender + static_cast<int>(k) * lineHeight;
    int first = start + 1;
    int x = 0;
    bool justified = true;
    if (first < end && text.at(first) == QLatin1Char('&')) {
      x = slack - lineHeight;
      justified = false;
      ++first;
    } else if (first < end && text.at(first) == QLatin1Char('%')) {
      x = slack / 2;
      justified = false;
      ++first;
    } else {
      const bool paragraphStart = start < 0 || text.at(start).unicode() == 10;
      x = paragraphStart ? lineHeight : 0;
    }
    const int count = end - start - 1;
    const unsigned divisor = static_cast<unsigned>(std::max(count - 1, 1));
    const unsigned spread = justified ? static_cast<unsigned>(std::max(slack, 0)) : 0u;
    // Running share of the slack after j characters; adding differences of it loses no pixel to
    // rounding. Slack 5 over 4 characters has divisor 3 and totals 1, 3 and 5, so the gaps grow by
    // 1, 2 and 2.
    auto offset = [&](unsigned j) { return count <= 0 ? 0 : static_cast<int>(j * spread / divisor); };
    unsigned j = static_cast<unsigned>(first - start - 1);
    int prev = -1;
    for (int i = first; i < end; ++i) {
      const unsigned short c = text.at(i).unicode();
      ++j;
      if (c == '$') {
        alternate = !alternate;
        x += offset(j) - offset(j - 1);
        continue;
      }
      const GlyphMetrics g = glyphs.Metrics(c);
      int p = x + (prev >= 0 ? glyphs.Kerning(static_cast<unsigned short>(prev), c) : 0);
      // At the line edge or the indent the left bearing is taken off, so the ink itself starts
      // there.
      if (p == lineHeight || p == 0) p -= g.left;
      placed.push_back({p + g.left, y - g.top, c, alternate});
      x = p + g.advance + offset(j) - offset(j - 1);
      prev = c;
    }
  }
  return placed;
}
