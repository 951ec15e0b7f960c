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

#include <algorithm>
#include <cstring>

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

CRenderingFont::CRenderingFont(const CAtom& fileName, int size, int capHeight, bool realDimension)
    : _realDimension(realDimension) {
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
  if (found != _glyphs.end()) return found->second;

  GlyphInfo& glyph = _glyphs[key];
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
    page->textureId =
        engine->TexImage2D(static_cast<unsigned>(page->width), static_cast<unsigned>(page->height),
                           ETextureFormat::Red, page->pixels.data());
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

void UploadMatrix(CRenderEngine* engine) {
  engine->UploadModelViewProjection();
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

void AddQuad(CRenderEngine* engine, float l, float t, float r, float b, float u0, float v0, float u1,
             float v1) {
  engine->AddVertexAndTextureAndColor({l, t, 0.f}, {u0, v0});
  engine->AddVertexAndTextureAndColor({r, t, 0.f}, {u1, v0});
  engine->AddVertexAndTextureAndColor({r, b, 0.f}, {u1, v1});
  engine->AddVertexAndTextureAndColor({r, b, 0.f}, {u1, v1});
  engine->AddVertexAndTextureAndColor({l, b, 0.f}, {u0, v1});
  engine->AddVertexAndTextureAndColor({l, t, 0.f}, {u0, v0});
}

}  // namespace

int CRenderingFont::PaintText(const QString& text, int x, int y, const RGBAi& color, float scaleX) {
  CRenderEngine* engine = CRenderEngine::Get();
  engine->NoteText(this, QPoint(x, y), text, color);
  // Glyphs first, so that the atlas holds every glyph of the text before it is uploaded.
  struct Quad {
    float l, t, r, b;
    const GlyphInfo* glyph;
  };
  std::vector<Quad> quads;
  quads.reserve(static_cast<size_t>(text.size()));
  float pen = static_cast<float>(x);
  FaceGlyph previous(nullptr, 0);
  for (int i = 0; i < text.size(); ++i) {
    FaceGlyph current;
    const GlyphInfo& glyph = GetGlyphInfo(static_cast<wchar_t>(text.at(i).unicode()), &current);
    if (i > 0) pen += static_cast<float>(GetKerning(previous, current)) * scaleX;
    previous = current;
    if (glyph.page >= 0) {
      const float l = pen + static_cast<float>(glyph.left) * scaleX;
      const float t = static_cast<float>(y + _ascender - glyph.top);
      quads.push_back(
          {l, t, l + static_cast<float>(glyph.width) * scaleX, t + static_cast<float>(glyph.rows), &glyph});
    }
    pen += static_cast<float>(glyph.advance) * scaleX;
  }
  UploadPages();
  const bool own = ActivateTextProgram();
  const CoverageBlending blending;
  engine->SetColor(color);
  engine->EnableMultisample(false);
  UploadMatrix(engine);
  for (size_t page = 0; page < _pages.size() && !quads.empty(); ++page) {
    int count = 0;
    for (const Quad& q : quads) {
      if (q.glyph->page != static_cast<int>(page)) continue;
      const GlyphInfo& g = *q.glyph;
      AddQuad(engine, q.l, q.t, q.r, q.b, g.u0, g.v0, g.u1, g.v1);
      ++count;
    }
    if (count == 0) continue;
    engine->SetTexture(0, _pages[page]->textureId);
    engine->Draw(EPrimitive::Triangles);
  }
  engine->SetTexture(0, 0);
  if (own) CShaderManager::_currentProgram->Deactivate();
  engine->SetColor(CRenderEngine::_colorReset);
  engine->EnableMultisample(true);
  return static_cast<int>(pen);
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
  engine->NoteText(this, QPoint(rect.left, rect.top), text, color);
  const bool own = ActivateTextProgram();
  const CoverageBlending blending;
  engine->EnableMultisample(false);
  engine->PushWorldMatrix();
  engine->TranslateWorld(static_cast<float>(rect.left), static_cast<float>(rect.top), 0.f);
  UploadMatrix(engine);
  // One batch per colour run and atlas page, in text order.
  size_t i = 0;
  while (i < placed.size()) {
    const bool alternate = placed[i].alternate;
    const int page = glyphs[i]->page;
    int count = 0;
    size_t j = i;
    engine->SetColor(alternate ? altColor : color);
    for (; j < placed.size() && placed[j].alternate == alternate &&
           (glyphs[j]->page == page || glyphs[j]->page < 0);
         ++j) {
      const GlyphInfo& g = *glyphs[j];
      if (g.page < 0) continue;
      const float l = static_cast<float>(placed[j].x), t = static_cast<float>(placed[j].y);
      AddQuad(engine, l, t, l + static_cast<float>(g.width), t + static_cast<float>(g.rows), g.u0, g.v0, g.u1,
              g.v1);
      ++count;
    }
    if (j == i) ++j;  // a glyph without pixels on another page cannot stall the walk
    if (count > 0 && page >= 0) {
      engine->SetTexture(0, _pages[static_cast<size_t>(page)]->textureId);
      engine->Draw(EPrimitive::Triangles);
    }
    i = j;
  }
  engine->SetTexture(0, 0);
  engine->PopWorldMatrix();
  if (own) CShaderManager::_currentProgram->Deactivate();
  engine->SetColor(CRenderEngine::_colorReset);
  engine->EnableMultisample(true);
}
