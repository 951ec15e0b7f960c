#pragma once
// Text arithmetic of the interface fonts, free of FreeType and OpenGL: pixel sizes, glyph texture
// sizes, one-line boxes, caret positions and the line breaking and placement of formatted text.
// A character is one UTF-16 code unit.

#include "render/Rectangle.h"

#include <utility>
#include <vector>

class QString;

// Sizes of one rendered glyph, in pixels: offsets of the bitmap from the pen and the baseline, the
// bitmap's size and the horizontal advance.
struct GlyphMetrics {
  int left = 0;
  int top = 0;
  int width = 0;
  int rows = 0;
  int advance = 0;
};

// Where the measuring functions read glyph sizes and kerning from (a font, or a table in tests).
class CGlyphMetricsSource {
 public:
  virtual ~CGlyphMetricsSource() = default;
  virtual GlyphMetrics Metrics(unsigned short character) = 0;
  // Kerning in pixels between two consecutive characters.
  virtual int Kerning(unsigned short left, unsigned short right) = 0;
};

// The pixel size requested from FreeType. `size` and `capHeight` are multiplied by `scale` and
// rounded; a non-zero cap height c gives c * (ascender - descender) / ascender in font units
// (integer division). `faceAscender` must be positive when a cap height is given.
int FontPixelSize(int size, int capHeight, float scale, long faceAscender, long faceDescender);

// The size of a glyph texture: the next power of two not below the bitmap width (at least 4) and
// the next power of two not below the rows.
void GlyphTextureSize(int width, int rows, int& textureWidth, int& textureHeight);

// The one-line box of `text` relative to the pen start and the baseline; (0, 0, -1, -1) for an
// empty text. The last character adds its ink extent unless it is a space.
QRectangle ComputeTextBox(const QString& text, CGlyphMetricsSource& glyphs);

// Pen positions for caret placement: text length + 1 values, starting with 0.
std::vector<unsigned> ComputeCharPositions(const QString& text, CGlyphMetricsSource& glyphs);

// Line breaking of formatted text (markup "$", "%", "&", line feeds) in `width` pixels. `lines`
// receives one (start, slack) entry per line: the index of the character that ended the previous
// line (-1 for the first) and the free width of the previous line. Returns the box's right edge.
unsigned ComputeFormattedTextBox(const QString& text, unsigned width, int lineHeight,
                                 CGlyphMetricsSource& glyphs, QRectangle& box,
                                 std::vector<std::pair<int, int>>& lines);

// One glyph of a formatted text as painted: the top-left corner of its bitmap relative to the
// rectangle's top-left corner, the character, and whether it takes the alternate colour.
struct PlacedGlyph {
  int x = 0;
  int y = 0;
  unsigned short character = 0;
  bool alternate = false;
};

// Places the glyphs of a formatted text in a rectangle `width` pixels wide: centred ("%"),
// right-aligned ("&") or justified lines, "$" colour switches. `ascender` is the font's ascender.
std::vector<PlacedGlyph> LayoutFormattedText(const QString& text, unsigned width, int lineHeight,
                                             int ascender, CGlyphMetricsSource& glyphs);
