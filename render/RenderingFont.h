#pragma once
// One interface font at one pixel size: glyphs rendered by FreeType once, packed into one-channel
// atlas textures of the font, so that a one-line text is drawn with one draw call. GUI thread only;
// painting needs the OpenGL context current, measuring does not.

#include "objectmodel/Atom.h"
#include "objectmodel/Colors.h"
#include "render/FontLayout.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

class QString;
struct FT_FaceRec_;

class CRenderingFont : public CGlyphMetricsSource {
 public:
  struct GlyphInfo {
    unsigned textureId = 0;  // the atlas texture holding the glyph once uploaded; 0 without pixels
    int left = 0;
    int top = 0;
    int width = 0;
    int rows = 0;
    int advance = 0;
    int ascender = 0;
    float uMax = 0.f;                              // width / power-of-two texture width
    float vMax = 0.f;                              // rows / power-of-two texture height
    int page = -1;                                 // atlas page, -1 without pixels
    float u0 = 0.f, v0 = 0.f, u1 = 0.f, v1 = 0.f;  // the glyph's corners in its atlas page
  };
  using FaceGlyph = std::pair<FT_FaceRec_*, unsigned>;

  // `size` and `capHeight` in interface pixels before CRenderEngine::DisplaySizesScale; a non-zero
  // cap height chooses the pixel size from the face's ascender and descender.
  CRenderingFont(const CAtom& fileName, int size, int capHeight, bool realDimension);
  ~CRenderingFont() override;
  CRenderingFont(const CRenderingFont&) = delete;
  CRenderingFont& operator=(const CRenderingFont&) = delete;

  // Draws one line with its top at y in `color`, glyphs stretched by `scaleX`; returns the pen
  // after the last character. One upload and one draw call per atlas page touched (one for
  // ordinary text); glyphs wholly outside the current target are left out, as they draw nothing.
  // The line's layout is kept for the next paint of the same text (at any x when scaleX is 1).
  // The painting functions mix the glyphs over the target whatever blending is current (in a
  // texture cache too, whose alpha the glyphs only make more opaque) and restore that blending.
  int PaintText(const QString& text, int x, int y, const RGBAi& color, float scaleX = 1.f);
  void ComputeTextBox(const QString& text, QRectangle& box);
  void PaintFormattedText(const QString& text, const QRectangle& rect, const RGBAi& color,
                          const RGBAi& altColor);
  unsigned ComputeFormattedTextBox(const QString& text, unsigned width, QRectangle& box,
                                   std::vector<std::pair<int, int>>& lines);
  unsigned ComputeFormattedTextBox(const QString& text, unsigned width, QRectangle& box);
  void ComputeCharPositions(const QString& text, std::vector<unsigned>& positions);

  const GlyphInfo& GetGlyphInfo(wchar_t character, FaceGlyph* faceGlyph = nullptr);
  // Draws one glyph with its own draw call, its bitmap's top-left corner at (x, y).
  void RenderGlyph(int x, int y, const GlyphInfo& glyph);
  int GetKerning(const FaceGlyph& left, const FaceGlyph& right);
  // Makes the glyphs of characters 0 to 255 in advance.
  void LoadAllUnicode();

  int GetLineHeight() const { return _lineHeight; }
  int GetAscender() const { return _ascender; }
  int GetDescender() const { return _descender; }
  int GetPixelSize() const { return _pixelSize; }
  int GetCapHeight() const { return _capHeight; }
  long GetFaceAscender() const { return _faceAscender; }
  long GetFaceDescender() const { return _faceDescender; }
  size_t GetAtlasPageCount() const { return _pages.size(); }
  // The number of line layouts kept for painting.
  size_t GetCachedLayoutCount() const;

  GlyphMetrics Metrics(unsigned short character) override;
  int Kerning(unsigned short left, unsigned short right) override;

 private:
  struct AtlasPage;
  struct LineLayout;
  struct LayoutCache;
  // A glyph's rectangle on the target and in its atlas page.
  struct Quad {
    float l, t, r, b;
    float u0, v0, u1, v1;
  };
  // A character's glyph record and face glyph, once looked up.
  struct KnownCharacter {
    const GlyphInfo* glyph = nullptr;
    FaceGlyph faceGlyph{nullptr, 0};
  };
  // The layout of a line painted by PaintText, made on its first paint and then kept.
  const LineLayout& LayoutLine(const QString& text, int x, float scaleX);
  // Draws `quads` moved by (dx, dy) on their pages, one draw per run of one page and leaving out
  // quads outside the current target; `runs` pairs a page with its count of quads, in order.
  void DrawQuadRuns(const std::vector<Quad>& quads, const std::vector<std::pair<int, int>>& runs, float dx,
                    float dy);
  void SizeFaces();
  void Pack(GlyphInfo& glyph, const std::vector<unsigned char>& pixels);
  // Uploads pages that gained glyphs since their last upload (OpenGL context current).
  void UploadPages();

  FT_FaceRec_* _face = nullptr;
  int _lineHeight = 0;
  int _ascender = 0;
  int _descender = 0;
  long _faceHeight = 0;
  long _faceAscender = 0;
  long _faceDescender = 0;
  long _bbox[4] = {0, 0, 0, 0};
  int _pixelSize = 0;
  int _capHeight = 0;
  bool _realDimension = false;
  std::map<FaceGlyph, GlyphInfo> _glyphs;
  // Characters 0 to 255 as GetGlyphInfo found them: the look-up of ordinary text skips the faces'
  // character maps and the glyph map.
  KnownCharacter _latin[256];
  // Kerning of pairs of characters 0 to 255 in pixels, left * 256 + right, once asked for; made on
  // the first line laid out.
  std::unique_ptr<short[]> _latinKerning;
  std::vector<std::unique_ptr<AtlasPage>> _pages;
  std::unique_ptr<LayoutCache> _layouts;
};
