#include "render/RenderingFont.h"

#include "render/FreeTypeManager.h"
#include "render/GLFunctions.h"
#include "render/RenderEngine.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"

#include <QOpenGLFunctions_3_3_Core>
#include <QString>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <glm/gtc/type_ptr.hpp>

#include <QHash>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <unordered_map>

namespace {
constexpr int kPageSize = 512;
constexpr int kGap = 1;  // empty texels between glyphs, so nearest sampling never bleeds
}  // namespace

// One atlas texture: glyph bitmaps packed in shelves, kept in memory and uploaded when it changed.
struct CRenderingFont::AtlasPage {
  int width = kPageSize;
  int height = kPageSize;
  std::vector<unsigned char> pixels;
  int shelfX = 0;
  int shelfY = 0;
  int shelfHeight = 0;
  unsigned textureId = 0;
  bool dirty = true;
};

// A painted line's glyph quads, in drawing order: by atlas page, in text order within a page.
struct CRenderingFont::LineLayout {
  std::vector<Quad> quads;                // y from the line's top
  std::vector<std::pair<int, int>> runs;  // atlas page and its number of quads
  float pen = 0.f;                        // the pen after the last character
  int originX = 0;                        // the x the layout was made at
};

// Lines painted recently, by text, stretch and (for a stretched line, whose pen sums rounded
// products) the x they start at. Glyphs never move in the atlas once packed, so a kept layout stays
// right; the whole cache is dropped when it grows past its bounds.
struct CRenderingFont::LayoutCache {
  struct Key {
    QString text;
    float scaleX;
    int originX;
    bool operator==(const Key& other) const {
      return scaleX == other.scaleX && originX == other.originX && text == other.text;
    }
  };
  struct KeyHash {
    size_t operator()(const Key& key) const {
      return qHash(key.text) ^ (std::hash<float>()(key.scaleX) * 31u) ^
             (static_cast<size_t>(key.originX) * 131u);
    }
  };
  static constexpr size_t kMaxLines = 1024;
  static constexpr size_t kMaxFloats = size_t(1) << 21;

  std::unordered_map<Key, LineLayout, KeyHash> lines;
  size_t floats = 0;
  // Scratch kept between paints so that painting allocates nothing once warm.
  struct Placed {
    float l, t, r, b;
    const GlyphInfo* glyph;
  };
  std::vector<Placed> placed;
  std::vector<float> visible;
  std::vector<Quad> quads;
  std::vector<std::pair<int, int>> runs;
};

CRenderingFont::CRenderingFont(const CAtom& fileName, int size, int capHeight, bool realDimension)
    : _realDimension(realDimension), _layouts(std::make_unique<LayoutCache>()) {
  _face = CFreeTypeManager::Get()->GetFtFace(fileName);
  const float scale = CRenderEngine::DisplaySizesScale;
  _capHeight = static_cast<int>(capHeight * scale + 0.5f);
  if (!_face) {
    _pixelSize = FontPixelSize(size, 0, scale, 0, 0);
    return;
  }
  _faceHeight = _face->height;
  _faceAscender = _face->ascender;
  _faceDescender = _face->descender;
  _bbox[0] = _face->bbox.xMin;
  _bbox[1] = _face->bbox.yMin;
  _bbox[2] = _face->bbox.xMax;
  _bbox[3] = _face->bbox.yMax;
  _pixelSize = FontPixelSize(size, capHeight, scale, _faceAscender, _faceDescender);
  CFreeTypeManager::SetFaceSizeFromLineHeight(_face, _pixelSize, realDimension, 0.f);
  _lineHeight = static_cast<int>(_face->size->metrics.height >> 6);
  _ascender = static_cast<int>(_face->size->metrics.ascender >> 6);
  _descender = static_cast<int>(_face->size->metrics.descender >> 6);
}

CRenderingFont::~CRenderingFont() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  for (auto& page : _pages) {
    if (engine && page->textureId != 0) engine->ReleaseTexture(page->textureId);
  }
}

void CRenderingFont::SizeFaces() {
  CFreeTypeManager* manager = CFreeTypeManager::Get();
  for (const CAtom& name : CFreeTypeManager::_replacementFonts) {
    CFreeTypeManager::SetFaceSizeFromLineHeight(manager->GetFtFace(name), _pixelSize, _realDimension, 0.f);
  }
  CFreeTypeManager::SetFaceSizeFromLineHeight(_face, _pixelSize, _realDimension, 0.f);
}

const CRenderingFont::GlyphInfo& CRenderingFont::GetGlyphInfo(wchar_t character, FaceGlyph* faceGlyph) {
  static const GlyphInfo kNone;
  const bool latin = character >= 0 && character < 256;
  if (latin && _latin[character].glyph) {
    if (faceGlyph) *faceGlyph = _latin[character].faceGlyph;
    return *_latin[character].glyph;
  }
  FT_Face face = _face;
  unsigned index = face ? FT_Get_Char_Index(face, static_cast<FT_ULong>(character)) : 0;
  if (index == 0) {
    CFreeTypeManager* manager = CFreeTypeManager::Get();
    for (const CAtom& name : CFreeTypeManager::_replacementFonts) {
      FT_Face replacement = manager->GetFtFace(name);
      if (!replacement) continue;
      face = replacement;
      index = FT_Get_Char_Index(replacement, static_cast<FT_ULong>(character));
      if (index != 0) break;
    }
  }
  if (faceGlyph) *faceGlyph = FaceGlyph(face, index);
  if (!face) return kNone;
  const FaceGlyph key(face, index);
  auto found = _glyphs.find(key);
  if (found != _glyphs.end()) {
    if (latin) _latin[character] = {&found->second, key};
    return found->second;
  }

  GlyphInfo& glyph = _glyphs[key];
  if (latin) _latin[character] = {&glyph, key};
  SizeFaces();
  const FT_Int32 flags = _realDimension ? FT_LOAD_DEFAULT : (FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
  if (FT_Load_Glyph(face, index, flags) != 0 || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
    return glyph;
  }
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  glyph.width = static_cast<int>(bitmap.width);
  glyph.rows = static_cast<int>(bitmap.rows);
  glyph.advance = static_cast<int>(slot->advance.x >> 6);
  glyph.ascender = _ascender;
  if (glyph.width == 0) return glyph;

  int textureWidth = 0, textureHeight = 0;
  GlyphTextureSize(glyph.width, glyph.rows, textureWidth, textureHeight);
  glyph.uMax = static_cast<float>(glyph.width) / static_cast<float>(textureWidth);
  glyph.vMax = static_cast<float>(glyph.rows) / static_cast<float>(textureHeight);
  // Rows of the bitmap, top first, one byte per pixel; a monochrome bitmap gives 0 or 255.
  std::vector<unsigned char> pixels(static_cast<size_t>(glyph.width) * static_cast<size_t>(glyph.rows));
  const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
  for (int row = 0; row < glyph.rows; ++row) {
    const unsigned char* src = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
    unsigned char* dst = pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(glyph.width);
    for (int col = 0; col < glyph.width; ++col) {
      dst[col] = mono ? ((src[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0) : src[col];
    }
  }
  Pack(glyph, pixels);
  return glyph;
}

void CRenderingFont::Pack(GlyphInfo& glyph, const std::vector<unsigned char>& pixels) {
  AtlasPage* page = _pages.empty() ? nullptr : _pages.back().get();
  if (page && page->shelfX + glyph.width > page->width) {
    page->shelfY += page->shelfHeight + kGap;
    page->shelfX = 0;
    page->shelfHeight = 0;
  }
  if (!page || page->shelfY + glyph.rows > page->height) {
    auto fresh = std::make_unique<AtlasPage>();
    while (fresh->width < glyph.width + kGap) fresh->width *= 2;
    while (fresh->height < glyph.rows + kGap) fresh->height *= 2;
    fresh->pixels.assign(static_cast<size_t>(fresh->width) * static_cast<size_t>(fresh->height), 0);
    _pages.push_back(std::move(fresh));
    page = _pages.back().get();
  }
  for (int row = 0; row < glyph.rows; ++row) {
    std::memcpy(page->pixels.data() + static_cast<size_t>(page->shelfY + row) * page->width + page->shelfX,
                pixels.data() + static_cast<size_t>(row) * glyph.width, static_cast<size_t>(glyph.width));
  }
  glyph.page = static_cast<int>(_pages.size()) - 1;
  glyph.u0 = static_cast<float>(page->shelfX) / static_cast<float>(page->width);
  glyph.v0 = static_cast<float>(page->shelfY) / static_cast<float>(page->height);
  glyph.u1 = static_cast<float>(page->shelfX + glyph.width) / static_cast<float>(page->width);
  glyph.v1 = static_cast<float>(page->shelfY + glyph.rows) / static_cast<float>(page->height);
  glyph.textureId = page->textureId;
  page->shelfX += glyph.width + kGap;
  page->shelfHeight = std::max(page->shelfHeight, glyph.rows);
  page->dirty = true;
}

void CRenderingFont::UploadPages() {
  CRenderEngine* engine = CRenderEngine::Get();
  bool changed = false;
  for (auto& page : _pages) {
    if (!page->dirty) continue;
    if (page->textureId != 0) engine->ReleaseTexture(page->textureId);
    page->textureId = engine->TexImage2D(static_cast<unsigned>(page->width),
                                         static_cast<unsigned>(page->height), GL_RED, page->pixels.data());
    engine->SetTextureFilterMode(page->textureId, false, CRenderEngine::FilterNearest);
    page->dirty = false;
    changed = true;
  }
  if (!changed) return;
  for (auto& entry : _glyphs) {
    GlyphInfo& glyph = entry.second;
    if (glyph.page >= 0) glyph.textureId = _pages[static_cast<size_t>(glyph.page)]->textureId;
  }
}

int CRenderingFont::GetKerning(const FaceGlyph& left, const FaceGlyph& right) {
  if (left.first != right.first || !left.first || left.second == 0 || right.second == 0) return 0;
  FT_Face face = left.first;
  if (!FT_HAS_KERNING(face) || face->units_per_EM == 0) return 0;
  FT_Vector kerning{};
  if (FT_Get_Kerning(face, left.second, right.second, FT_KERNING_UNSCALED, &kerning) != 0) return 0;
  return static_cast<int>(_pixelSize * kerning.x / face->units_per_EM);
}

GlyphMetrics CRenderingFont::Metrics(unsigned short character) {
  const GlyphInfo& g = GetGlyphInfo(static_cast<wchar_t>(character));
  return {g.left, g.top, g.width, g.rows, g.advance};
}

int CRenderingFont::Kerning(unsigned short left, unsigned short right) {
  FaceGlyph a, b;
  GetGlyphInfo(static_cast<wchar_t>(left), &a);
  GetGlyphInfo(static_cast<wchar_t>(right), &b);
  return GetKerning(a, b);
}

void CRenderingFont::LoadAllUnicode() {
  for (int c = 0; c < 256; ++c) GetGlyphInfo(static_cast<wchar_t>(c));
}

namespace {

// Activates "DrawAlpha" unless a program is active; true when this call activated it.
bool ActivateTextProgram() {
  if (CShaderManager::_currentProgram) return false;
  CShaderManager* manager = CShaderManager::Get();
  CShaderProgram* program = manager ? manager->GetProgram(QStringLiteral("DrawAlpha")) : nullptr;
  if (!program) return false;
  program->Activate();
  return true;
}

void UploadMatrix(CRenderEngine* engine, const glm::mat4& mvp) {
  if (!CShaderManager::_currentProgram) return;
  GLF()->glUniformMatrix4fv(engine->GetUniformLocation(QStringLiteral("modelViewProjectionMatrix")), 1,
                            GL_FALSE, glm::value_ptr(mvp));
}

// Glyphs are coverage: a text is mixed over what lies below it whatever blending the caller left
// current. A texture-cached control paints with blending replaced (GL_ONE, GL_ZERO) so that its
// texture takes the painted colours and alpha as they are; glyphs drawn that way would write their
// cells' coverage into the texture's alpha, and what lies behind the control would show through
// them. In the alpha channel the glyphs only add their coverage, so an opaque target stays opaque.
// The caller's blending is current again at the end of the scope.
class CoverageBlending {
 public:
  CoverageBlending() : _gl(GLF()) {
    if (!_gl) return;
    _enabled = _gl->glIsEnabled(GL_BLEND);
    _gl->glGetIntegerv(GL_BLEND_SRC_RGB, &_srcRGB);
    _gl->glGetIntegerv(GL_BLEND_DST_RGB, &_dstRGB);
    _gl->glGetIntegerv(GL_BLEND_SRC_ALPHA, &_srcAlpha);
    _gl->glGetIntegerv(GL_BLEND_DST_ALPHA, &_dstAlpha);
    _gl->glGetIntegerv(GL_BLEND_EQUATION_RGB, &_equationRGB);
    _gl->glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &_equationAlpha);
    _gl->glEnable(GL_BLEND);
    _gl->glBlendEquation(GL_FUNC_ADD);
    _gl->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  }
  ~CoverageBlending() {
    if (!_gl) return;
    _gl->glBlendEquationSeparate(static_cast<GLenum>(_equationRGB), static_cast<GLenum>(_equationAlpha));
    _gl->glBlendFuncSeparate(static_cast<GLenum>(_srcRGB), static_cast<GLenum>(_dstRGB),
                             static_cast<GLenum>(_srcAlpha), static_cast<GLenum>(_dstAlpha));
    if (!_enabled) _gl->glDisable(GL_BLEND);
  }
  CoverageBlending(const CoverageBlending&) = delete;
  CoverageBlending& operator=(const CoverageBlending&) = delete;

 private:
  QOpenGLFunctions_3_3_Core* _gl;
  GLboolean _enabled = GL_FALSE;
  GLint _srcRGB = GL_ONE, _dstRGB = GL_ZERO, _srcAlpha = GL_ONE, _dstAlpha = GL_ZERO;
  GLint _equationRGB = GL_FUNC_ADD, _equationAlpha = GL_FUNC_ADD;
};

// Tells whether an axis-aligned rectangle of the plane z = 0 lies wholly outside the clip volume of
// a matrix, on the far side of one of its four side planes. Each plane's distance is linear in x and
// y, so its least value over the rectangle is at a corner and costs two products per axis. The
// planes are pushed out by a small margin, so that a rectangle just touching the target is kept
// whatever the rounding: a quad left out would have drawn nothing.
class ClipRectCull {
 public:
  explicit ClipRectCull(const glm::mat4& m) {
    constexpr float k = 1.f + 1.f / 1024.f;
    // Clip x, y and w of the point (x, y, 0, 1) as ax * x + ay * y + a0.
    const float xs[3] = {m[0][0], m[1][0], m[3][0]};
    const float ys[3] = {m[0][1], m[1][1], m[3][1]};
    const float ws[3] = {m[0][3], m[1][3], m[3][3]};
    for (int i = 0; i < 3; ++i) {
      _planes[0][i] = xs[i] - k * ws[i];   // beyond the right side: x > w
      _planes[1][i] = -xs[i] - k * ws[i];  // beyond the left side: -x > w
      _planes[2][i] = ys[i] - k * ws[i];
      _planes[3][i] = -ys[i] - k * ws[i];
    }
  }
  bool Outside(float l, float t, float r, float b) const {
    for (const auto& p : _planes) {
      if (std::min(p[0] * l, p[0] * r) + std::min(p[1] * t, p[1] * b) + p[2] > 0.f) return true;
    }
    return false;
  }

 private:
  float _planes[4][3];
};

}  // namespace

const CRenderingFont::LineLayout& CRenderingFont::LayoutLine(const QString& text, int x, float scaleX) {
  LayoutCache& cache = *_layouts;
  // An unstretched line has whole-pixel positions, so one layout made at x = 0 serves every x.
  const int originX = scaleX == 1.f ? 0 : x;
  LayoutCache::Key key{text, scaleX, originX};
  auto found = cache.lines.find(key);
  if (found != cache.lines.end()) return found->second;

  // Glyphs first, so that the atlas holds every glyph of the text before it is uploaded.
  std::vector<LayoutCache::Placed>& placed = cache.placed;
  placed.clear();
  constexpr short kUnknown = std::numeric_limits<short>::min();
  if (!_latinKerning) {
    _latinKerning.reset(new short[256 * 256]);
    std::fill_n(_latinKerning.get(), 256 * 256, kUnknown);
  }
  float pen = static_cast<float>(originX);
  FaceGlyph previous(nullptr, 0);
  unsigned previousCharacter = 0;
  for (int i = 0; i < text.size(); ++i) {
    FaceGlyph current;
    const unsigned character = text.at(i).unicode();
    const GlyphInfo& glyph = GetGlyphInfo(static_cast<wchar_t>(character), &current);
    if (i > 0) {
      int kerning = 0;
      if (character < 256 && previousCharacter < 256) {
        short& known = _latinKerning[previousCharacter * 256 + character];
        if (known == kUnknown) known = static_cast<short>(GetKerning(previous, current));
        kerning = known;
      } else {
        kerning = GetKerning(previous, current);
      }
      pen += static_cast<float>(kerning) * scaleX;
    }
    previous = current;
    previousCharacter = character;
    if (glyph.page >= 0) {
      const float l = pen + static_cast<float>(glyph.left) * scaleX;
      const float t = static_cast<float>(_ascender - glyph.top);
      placed.push_back(
          {l, t, l + static_cast<float>(glyph.width) * scaleX, t + static_cast<float>(glyph.rows), &glyph});
    }
    pen += static_cast<float>(glyph.advance) * scaleX;
  }
  if (cache.lines.size() >= LayoutCache::kMaxLines || cache.floats >= LayoutCache::kMaxFloats) {
    cache.lines.clear();
    cache.floats = 0;
  }
  LineLayout& line = cache.lines[std::move(key)];
  line.pen = pen;
  line.originX = originX;
  line.quads.reserve(placed.size());
  for (size_t page = 0; page < _pages.size() && !placed.empty(); ++page) {
    int count = 0;
    for (const LayoutCache::Placed& q : placed) {
      if (q.glyph->page != static_cast<int>(page)) continue;
      const GlyphInfo& g = *q.glyph;
      line.quads.push_back({q.l, q.t, q.r, q.b, g.u0, g.v0, g.u1, g.v1});
      ++count;
    }
    if (count > 0) line.runs.emplace_back(static_cast<int>(page), count);
  }
  cache.floats += line.quads.size() * 8;
  return line;
}

size_t CRenderingFont::GetCachedLayoutCount() const {
  return _layouts->lines.size();
}

void CRenderingFont::DrawQuadRuns(const std::vector<Quad>& quads,
                                  const std::vector<std::pair<int, int>>& runs, float dx, float dy) {
  CRenderEngine* engine = CRenderEngine::Get();
  const ClipRectCull cull(engine->ComputeModelViewProjectionMatrix());
  std::vector<float>& visible = _layouts->visible;
  size_t quad = 0;
  for (const auto& run : runs) {
    visible.clear();
    const size_t end = quad + static_cast<size_t>(run.second);
    for (; quad < end; ++quad) {
      const Quad& q = quads[quad];
      const float l = q.l + dx, t = q.t + dy, r = q.r + dx, b = q.b + dy;
      if (cull.Outside(l, t, r, b)) continue;
      visible.insert(visible.end(), {l, t, q.u0, q.v0, r, t, q.u1, q.v0, r, b, q.u1, q.v1, l, b, q.u0, q.v1});
    }
    if (visible.empty() || run.first < 0 || static_cast<size_t>(run.first) >= _pages.size()) continue;
    engine->SetTexture(0, _pages[static_cast<size_t>(run.first)]->textureId);
    engine->DrawTexturedQuads(visible.data(), visible.size() / 16);
  }
}

int CRenderingFont::PaintText(const QString& text, int x, int y, const RGBAi& color, float scaleX) {
  CRenderEngine* engine = CRenderEngine::Get();
  const LineLayout& line = LayoutLine(text, x, scaleX);
  const float dx = static_cast<float>(x - line.originX);
  UploadPages();
  const bool own = ActivateTextProgram();
  const CoverageBlending blending;
  engine->SetColor(color);
  engine->EnableMultisample(false);
  UploadMatrix(engine, engine->ComputeModelViewProjectionMatrix());
  DrawQuadRuns(line.quads, line.runs, dx, static_cast<float>(y));
  engine->SetTexture(0, 0);
  if (own) CShaderManager::_currentProgram->Deactivate();
  engine->SetColor(CRenderEngine::_colorReset);
  engine->EnableMultisample(true);
  return static_cast<int>(line.pen + dx);
}

void CRenderingFont::RenderGlyph(int x, int y, const GlyphInfo& glyph) {
  if (glyph.page < 0) return;
  UploadPages();
  CRenderEngine* engine = CRenderEngine::Get();
  const CoverageBlending blending;
  engine->SetTexture(0, _pages[static_cast<size_t>(glyph.page)]->textureId);
  engine->DrawRectUV(QRectangle(x, y, x + glyph.width - 1, y + glyph.rows - 1), glyph.u0, glyph.u1, glyph.v0,
                     glyph.v1);
  engine->SetTexture(0, 0);
}

void CRenderingFont::ComputeTextBox(const QString& text, QRectangle& box) {
  box = ::ComputeTextBox(text, *this);
}

void CRenderingFont::ComputeCharPositions(const QString& text, std::vector<unsigned>& positions) {
  const std::vector<unsigned> computed = ::ComputeCharPositions(text, *this);
  positions.insert(positions.end(), computed.begin(), computed.end());
}

unsigned CRenderingFont::ComputeFormattedTextBox(const QString& text, unsigned width, QRectangle& box,
                                                 std::vector<std::pair<int, int>>& lines) {
  return ::ComputeFormattedTextBox(text, width, _lineHeight, *this, box, lines);
}

unsigned CRenderingFont::ComputeFormattedTextBox(const QString& text, unsigned width, QRectangle& box) {
  std::vector<std::pair<int, int>> lines;
  return ComputeFormattedTextBox(text, width, box, lines);
}

void CRenderingFont::PaintFormattedText(const QString& text, const QRectangle& rect, const RGBAi& color,
                                        const RGBAi& altColor) {
  const std::vector<PlacedGlyph> placed = LayoutFormattedText(
      text, static_cast<unsigned>(std::max(rect.right - rect.left + 1, 0)), _lineHeight, _ascender, *this);
  std::vector<const GlyphInfo*> glyphs;
  glyphs.reserve(placed.size());
  for (const PlacedGlyph& p : placed) glyphs.push_back(&GetGlyphInfo(static_cast<wchar_t>(p.character)));
  UploadPages();
  CRenderEngine* engine = CRenderEngine::Get();
  const bool own = ActivateTextProgram();
  const CoverageBlending blending;
  engine->EnableMultisample(false);
  engine->PushWorldMatrix();
  engine->TranslateWorld(static_cast<float>(rect.left), static_cast<float>(rect.top), 0.f);
  UploadMatrix(engine, engine->ComputeModelViewProjectionMatrix());
  // One draw per colour run and atlas page, in text order.
  std::vector<Quad>& quads = _layouts->quads;
  std::vector<std::pair<int, int>>& runs = _layouts->runs;
  size_t i = 0;
  while (i < placed.size()) {
    const bool alternate = placed[i].alternate;
    const int page = glyphs[i]->page;
    quads.clear();
    int count = 0;
    size_t j = i;
    for (; j < placed.size() && placed[j].alternate == alternate &&
           (glyphs[j]->page == page || glyphs[j]->page < 0);
         ++j) {
      const GlyphInfo& g = *glyphs[j];
      if (g.page < 0) continue;
      const float l = static_cast<float>(placed[j].x), t = static_cast<float>(placed[j].y);
      quads.push_back(
          {l, t, l + static_cast<float>(g.width), t + static_cast<float>(g.rows), g.u0, g.v0, g.u1, g.v1});
      ++count;
    }
    if (j == i) ++j;  // a glyph without pixels on another page cannot stall the walk
    if (count > 0 && page >= 0) {
      engine->SetColor(alternate ? altColor : color);
      runs.assign(1, {page, count});
      DrawQuadRuns(quads, runs, 0.f, 0.f);
    }
    i = j;
  }
  engine->SetTexture(0, 0);
  engine->PopWorldMatrix();
  if (own) CShaderManager::_currentProgram->Deactivate();
  engine->SetColor(CRenderEngine::_colorReset);
  engine->EnableMultisample(true);
}
