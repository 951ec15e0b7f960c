/*
 * Turns image files into GL textures and draws frame corners, borders, separators and gradients
 * through the render engine. Get builds the single instance and loads its stamps; Release destroys
 * it and the textures it caches. The resource-based texture getters reduce their request to a name
 * and two scales, and GetInterfaceTexture answers from the cache or loads, rescales, converts and
 * uploads the image. The frame drawing methods move the world origin to the rectangle, draw in
 * passes and move it back, so a change must keep the two translations paired. They also share GL
 * state: bound texture, active program, colour mask and blend mode.
 */
#include "render/InterfaceDrawEngine.h"

#include "app/services/AppTools.h"
#include "objectmodel/ObjectModelHooks.h"
#include "objectmodel/SingletonDestruction.h"
#include "render/DrawingContext.h"
#include "render/ImageResizer.h"
#include "render/Img.h"
#include "render/RenderEngine.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"

#include <QOpenGLFunctions_3_3_Core>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>

CInterfaceDrawEngine* CInterfaceDrawEngine::_instance = nullptr;

namespace {
SingletonDestructor<CInterfaceDrawEngine> s_destructor;

RGBAi Rgb(uint8_t r, uint8_t g, uint8_t b) {
  return RGBAi{r, g, b, 255};
}

// A missing manager or program is passed over silently: nothing is activated, and the caller still
// issues its draws.
void ActivateProgram(const char* name) {
  CShaderManager* manager = CShaderManager::Get();
  if (CShaderProgram* program = manager ? manager->GetProgram(QLatin1String(name)) : nullptr) {
    program->Activate();
  }
}

// Works on whatever program is current, not on a name. The null test lets it follow an
// ActivateProgram that found nothing.
void DeactivateProgram() {
  if (CShaderManager::_currentProgram) CShaderManager::_currentProgram->Deactivate();
}

CRenderEngine::ColorMask Mask(int bits) {
  CRenderEngine::ColorMask mask;
  mask.mask = bits;
  return mask;
}

// The hook holds a function rather than a colour, so the table entry is read at the time of the
// call. That matters because the table is defined below s_hookInstaller and so comes after it in
// initialisation order.
RGBAi MatchingColor() {
  return CInterfaceDrawEngine::colorTextDim;
}

// The draw engine supplies the object model's default list colour as soon as it is linked in.
struct HookInstaller {
  HookInstaller() { ObjectModelHooks().defaultMatchingColor = &MatchingColor; }
} s_hookInstaller;

}  // namespace

// Top and bottom are equal here, and for the drop list pair below, so a gradient between them
// shows as one flat colour until the values differ.
const RGBAi CInterfaceDrawEngine::colorBackTop = Rgb(55, 55, 54);
const RGBAi CInterfaceDrawEngine::colorBackBottom = Rgb(55, 55, 54);
const RGBAi CInterfaceDrawEngine::colorDropListTop = Rgb(35, 35, 34);
const RGBAi CInterfaceDrawEngine::colorDropListBottom = Rgb(35, 35, 34);
const RGBAi CInterfaceDrawEngine::colorHighlight = Rgb(224, 224, 224);
const RGBAi CInterfaceDrawEngine::colorShade = Rgb(88, 88, 86);
const RGBAi CInterfaceDrawEngine::colorMid = Rgb(128, 128, 128);
const RGBAi CInterfaceDrawEngine::colorSelectedItem = Rgb(207, 207, 207);
const RGBAi CInterfaceDrawEngine::colorBlack = Rgb(0, 0, 0);
const RGBAi CInterfaceDrawEngine::colorText = Rgb(153, 153, 153);
const RGBAi CInterfaceDrawEngine::colorLocator = Rgb(255, 228, 0);
const RGBAi CInterfaceDrawEngine::colorTextDim = Rgb(62, 62, 62);
const RGBAi CInterfaceDrawEngine::colorDark = Rgb(30, 30, 30);
const RGBAi CInterfaceDrawEngine::colorFlagButton = Rgb(74, 74, 73);
const RGBAi CInterfaceDrawEngine::colorLight = Rgb(200, 200, 200);
const RGBAi CInterfaceDrawEngine::colorSwitch = Rgb(109, 109, 107);
const RGBAi CInterfaceDrawEngine::colorFirstStack = Rgb(153, 153, 153);
const RGBAi CInterfaceDrawEngine::colorChannelX = Rgb(244, 67, 54);
const RGBAi CInterfaceDrawEngine::colorChannelY = Rgb(0, 230, 118);
const RGBAi CInterfaceDrawEngine::colorChannelZ = Rgb(3, 169, 244);
const RGBAi CInterfaceDrawEngine::colorChannelOther = Rgb(255, 167, 38);
const RGBAi CInterfaceDrawEngine::colorChannelPair = Rgb(166, 54, 244);
const RGBAi CInterfaceDrawEngine::colorChannelXMedium = Rgb(192, 43, 32);
const RGBAi CInterfaceDrawEngine::colorChannelYMedium = Rgb(17, 155, 88);
const RGBAi CInterfaceDrawEngine::colorChannelZMedium = Rgb(21, 119, 165);
const RGBAi CInterfaceDrawEngine::colorChannelOtherMedium = Rgb(198, 125, 22);
const RGBAi CInterfaceDrawEngine::colorChannelXDark = Rgb(116, 44, 38);
const RGBAi CInterfaceDrawEngine::colorChannelYDark = Rgb(12, 106, 61);
const RGBAi CInterfaceDrawEngine::colorChannelZDark = Rgb(14, 82, 114);
const RGBAi CInterfaceDrawEngine::colorChannelOtherDark = Rgb(121, 84, 31);
const RGBAi CInterfaceDrawEngine::colorChannelPairDark = Rgb(69, 32, 106);
const RGBAi CInterfaceDrawEngine::colorBrush = Rgb(255, 255, 0);

// Id 0 means nothing was uploaded. The render engine is fetched with GetOrNot and tested, so a
// stamp destroyed when there is no engine just skips the release.
InterfaceStamp::~InterfaceStamp() {
  if (textureId != 0) {
    if (CRenderEngine* engine = CRenderEngine::GetOrNot()) engine->ReleaseTexture(textureId);
  }
}

void InterfaceStamp::Load(const QString& name) {
  CImg image;
  // The result needs no test: a failed load leaves the fresh image at 0 x 0, the copy below is
  // skipped, and the upload gets null pixels with size 0 x 0.
  image.LoadImage(apptools::GetResourcePath(name));
  std::vector<uint8_t> bytes;
  const unsigned w = image.GetWidth(), h = image.GetHeight();
  const uint8_t* bits = image.GetBitmapPtr();
  // The stamp is the image's first byte of every pixel: the grey level of an 8-bit image.
  if (bits && w > 0 && h > 0) {
    // Used as the step between source pixels; the lower bound of 1 keeps it from being 0. In a
    // 24-bit image the step is 3, so x = 2 reads row[6], the blue byte of the third pixel.
    const unsigned bpp = std::max(image.GetBytesPerPixel(), 1u);
    bytes.resize(size_t(w) * h);
    for (unsigned y = 0; y < h; ++y) {
      // Source rows are stepped by the pitch, which includes padding, while the copy is packed. An
      // 8-bit image 5 pixels wide has a pitch of 8 but fills only 5 bytes per row in the copy.
      const uint8_t* row = bits + size_t(y) * image.GetPitch();
      for (unsigned x = 0; x < w; ++x) bytes[size_t(y) * w + x] = row[size_t(x) * bpp];
    }
  }
  CRenderEngine* engine = CRenderEngine::Get();
  textureId = engine->TexImage2D(w, h, ETextureFormat::Red, bytes.empty() ? nullptr : bytes.data());
  engine->SetTextureFilterMode(textureId, false, CRenderEngine::FilterNearest);
  engine->NoteTextureName(textureId, name);
  width = static_cast<int>(w);
  height = static_cast<int>(h);
}

void InterfaceStamp::SetTexture() const {
  CRenderEngine::Get()->SetTexture(0, textureId);
}

// The GL texture lives exactly as long as this object, so a copied textureId must not be used
// after the delete. Cached textures are deleted by the draw engine, the others by their caller.
InterfaceTexture::~InterfaceTexture() {
  if (textureId != 0) {
    if (CRenderEngine* engine = CRenderEngine::GetOrNot()) engine->ReleaseTexture(textureId);
  }
}

void InterfaceTexture::SetTexture() const {
  CRenderEngine::Get()->SetTexture(0, textureId);
}

CInterfaceDrawEngine* CInterfaceDrawEngine::Get() {
  if (!_instance) {
    // The pointer is set before the stamps load, so a nested call to Get during loading would
    // return this same, partly filled engine instead of building a second one.
    _instance = new CInterfaceDrawEngine();
    _instance->stampCorner.Load(QStringLiteral("Win_1_Corner.png"));
    _instance->stampCornerFill.Load(QStringLiteral("Win_1_Corner_Fill.png"));
    _instance->stampProgressBarCorner.Load(QStringLiteral("Progress_Bar_Corner.png"));
    _instance->stampStackArrow.Load(QStringLiteral("Stack_Arrow.png"));
    _instance->stampStackLoop.Load(QStringLiteral("Stack_Loop.png"));
    _instance->stampSpaceSwitch.Load(QStringLiteral("Timeline_SpSw.png"));
    const CAtom warning("Timeline_SpSw_Warning.png");
    const QSize size = _instance->GetImageFileSize(warning);
    // Keeps an unreadable image, whose size is (-1, -1), and a zero size out of the divisions
    // below. The texture pointer then stays null.
    if (size.width() > 0 && size.height() > 0) {
      // The smaller ratio makes the image fit both limits without distortion. With limits of 20
      // high and 10 wide, a 40 x 40 image gives min(0.5, 0.25) = 0.25.
      const float s = std::min(static_cast<float>(CRenderEngine::TimeLineLINE_HEIGHT) / size.height(),
                               static_cast<float>(CRenderEngine::TimeLineKEY_WIDTH) / size.width());
      _instance->textureSpaceSwitchWarning = _instance->GetInterfaceTexture(warning, s, s);
    }
    // Null when the pattern cannot be loaded, in which case DrawSeparator draws nothing. The
    // pointer refers to a texture owned by the cache and must not be deleted through this member.
    _instance->textureSeparator =
        _instance->GetInterfaceTexture(CAtom("SeparatePattern.png"), CRenderEngine::ResourcesScale, 0.f);
  }
  return _instance;
}

// Pointers from Get and textures from the cache are dangling after this. A later Get builds a new
// engine and loads everything again; calling this with no instance does nothing.
void CInterfaceDrawEngine::Release() {
  delete _instance;
  _instance = nullptr;
}

CInterfaceDrawEngine::CInterfaceDrawEngine() = default;

// The cache is the sole owner of its textures, including the two that the public texture members
// point to, so those need no delete of their own. The stamps are members and release their
// textures after this body has run.
CInterfaceDrawEngine::~CInterfaceDrawEngine() {
  for (auto& entry : _textureCache) {
    for (TextureCacheEntry& cached : entry.second) delete cached.texture;
  }
  _textureCache.clear();
  _fileSizeCache.clear();
}

// Scales are often quotients of floats, so a tolerance is used instead of equality: 0.5 matches
// 0.500005 but not 0.50002. The result points into the vector and is valid only until the vector
// changes; GetInterfaceTexture takes the texture out at once.
const CInterfaceDrawEngine::TextureCacheEntry* CInterfaceDrawEngine::FindCachedScale(
    const std::vector<TextureCacheEntry>& entries, float sx, float sy) {
  for (const TextureCacheEntry& entry : entries) {
    if (std::fabs(entry.scaleX - sx) < 0.00001f && std::fabs(entry.scaleY - sy) < 0.00001f) return &entry;
  }
  return nullptr;
}

// Each distinct scale of a name gets its own texture, kept until the engine is destroyed, so a
// continuously changing scale adds an entry for each new value. A miss reads the file again,
// because rescaling alters the loaded image in place.
InterfaceTexture* CInterfaceDrawEngine::GetInterfaceTexture(const CAtom& name, float sx, float sy) {
  auto found = _textureCache.find(name);
  if (found != _textureCache.end()) {
    if (const TextureCacheEntry* entry = FindCachedScale(found->second, sx, sy)) return entry->texture;
  }
  CImg image;
  if (!image.LoadImage(apptools::GetResourcePath(name.GetName()))) return nullptr;
  InterfaceTexture* texture = GetInterfaceTextureFromImg(image, sx, sy);
  if (!texture) return nullptr;
  CRenderEngine::Get()->NoteTextureName(texture->textureId, name.GetName());
  // The entry stores a pointer, so textures already handed out stay valid when the vector
  // reallocates.
  _textureCache[name].push_back({sx, sy, texture});
  return texture;
}

InterfaceTexture* CInterfaceDrawEngine::GetInterfaceTextureScale(const QString& name, float sx, float sy) {
  return GetInterfaceTexture(CAtom(name), sx, sy);
}

// Each axis gets its own scale, so the proportions may change: a 100 x 50 image asked for at 50 x
// 50 uses 0.5 and 1.0.
InterfaceTexture* CInterfaceDrawEngine::GetInterfaceTextureResize(const QString& name, int w, int h) {
  const CAtom atom(name);
  const QSize size = GetImageFileSize(atom);
  return GetInterfaceTexture(atom, static_cast<float>(w) / static_cast<float>(size.width()),
                             static_cast<float>(h) / static_cast<float>(size.height()));
}

// The width sets one scale for both axes: 200 pixels wide asked for at 50 gives 0.25. `scaleOut`
// is written before the texture is fetched, so it is filled even when null is returned.
InterfaceTexture* CInterfaceDrawEngine::GetInterfaceTextureResizeX(const QString& name, int w,
                                                                   float* scaleOut) {
  const CAtom atom(name);
  const float s = static_cast<float>(w) / static_cast<float>(GetImageFileSize(atom).width());
  if (scaleOut) *scaleOut = s;
  return GetInterfaceTexture(atom, s, s);
}

// The same with the height in charge: 80 pixels high asked for at 20 gives 0.25, and the width
// follows.
InterfaceTexture* CInterfaceDrawEngine::GetInterfaceTextureResizeY(const QString& name, int h,
                                                                   float* scaleOut) {
  const CAtom atom(name);
  const float s = static_cast<float>(h) / static_cast<float>(GetImageFileSize(atom).height());
  if (scaleOut) *scaleOut = s;
  return GetInterfaceTexture(atom, s, s);
}

// Takes the smaller ratio so that the result fits inside w x h. A 200 x 100 image in a 50 x 50 box
// gives min(0.5, 0.25) = 0.25, that is 50 x 25.
InterfaceTexture* CInterfaceDrawEngine::GetInterfaceTextureResizeKeepRatio(const QString& name, int w,
                                                                           int h) {
  const CAtom atom(name);
  const QSize size = GetImageFileSize(atom);
  const float s = std::min(static_cast<float>(h) / static_cast<float>(size.height()),
                           static_cast<float>(w) / static_cast<float>(size.width()));
  return GetInterfaceTexture(atom, s, s);
}

// Uses the path as given, without the resource folder, and bypasses the cache: two calls with the
// same path make two separate textures, each to be deleted by the caller.
InterfaceTexture* CInterfaceDrawEngine::GetInterfaceTextureNotFromResources(const QString& fullPath, float sx,
                                                                            float sy) {
  CImg image;
  if (!image.LoadImage(fullPath)) return nullptr;
  InterfaceTexture* texture = GetInterfaceTextureFromImg(image, sx, sy);
  if (texture) CRenderEngine::Get()->NoteTextureName(texture->textureId, fullPath);
  return texture;
}

// `out` is emptied first, so it is also empty on failure; `format` is written only on success.
bool CInterfaceDrawEngine::InterfaceUploadPixels(const CImg& image, std::vector<uint8_t>& out,
                                                 ETextureFormat& format) {
  out.clear();
  const unsigned w = image.GetWidth(), h = image.GetHeight();
  const uint8_t* bits = image.GetBitmapPtr();
  if (!bits || w == 0 || h == 0) return false;
  // One-byte pixels go up as they are in the red channel, and a palette, if there is one, is not
  // applied. The row by row copy drops the padding at the end of each source row.
  if (image.GetBytesPerPixel() == 1) {
    out.resize(size_t(w) * h);
    for (unsigned y = 0; y < h; ++y)
      std::memcpy(out.data() + size_t(y) * w, bits + size_t(y) * image.GetPitch(), w);
    format = ETextureFormat::Red;
    return true;
  }
  // Other depths go through the render engine's conversion (byte order and row padding); a depth
  // it cannot convert is refused instead of being uploaded as garbage.
  const bool alpha = image.ToRGBOrRGBA(out);
  // The returned flag tells only whether there is alpha, so an empty result is the sign of
  // failure.
  if (out.empty()) return false;
  format = alpha ? ETextureFormat::RGBA : ETextureFormat::RGB;
  return true;
}

InterfaceTexture* CInterfaceDrawEngine::GetInterfaceTextureFromImg(CImg& image, float sx, float sy) {
  // Must come first: the conversion and the sizes read below have to see the rescaled image. The
  // caller's image stays rescaled even when null is returned.
  CImageResizer::Scale(image, sx, sy);
  std::vector<uint8_t> pixels;
  ETextureFormat format = ETextureFormat::RGB;
  if (!InterfaceUploadPixels(image, pixels, format)) return nullptr;
  CRenderEngine* engine = CRenderEngine::Get();
  // Created only once the pixels are ready, so the failure return above has nothing to free.
  auto* texture = new InterfaceTexture();
  texture->textureId = engine->TexImage2D(image.GetWidth(), image.GetHeight(), format, pixels.data());
  engine->SetTextureFilterMode(texture->textureId, false, CRenderEngine::FilterLinear);
  // With mirrored repeat, linear filtering at an edge blends with that same edge; plain repeat
  // would bring in texels from the opposite side.
  engine->SetTextureAddress(texture->textureId, ETextureWrap::MirroredRepeat, ETextureWrap::MirroredRepeat);
  texture->width = static_cast<int>(image.GetWidth());
  texture->height = static_cast<int>(image.GetHeight());
  return texture;
}

QSize CInterfaceDrawEngine::GetImageFileSize(const CAtom& name) {
  auto found = _fileSizeCache.find(name);
  if (found != _fileSizeCache.end()) return found->second;
  // The entry is stored with (-1, -1) before the read. A failed read leaves it untouched, so the
  // failure is remembered as well, and a file that changes later keeps its first size.
  QSize& size = _fileSizeCache[name];
  size = QSize(-1, -1);
  CImg::GetPNGDimensions(apptools::GetResourcePath(name.GetName()), size);
  return size;
}

// One stamp, drawn for the top left corner, serves all four: u is reversed on the right and v at
// the bottom. Coordinates are relative to the translated origin and rectangles include their last
// pixel, so W = 100 and w = 8 put the right corners at x = 92 to 99.
void CInterfaceDrawEngine::DrawCorners(int W, int H, int w, int h, bool top, bool bottom) {
  CRenderEngine* engine = CRenderEngine::Get();
  if (top) {
    engine->DrawRectUV(QRectangle(0, 0, w - 1, h - 1), 0.f, 1.f, 0.f, 1.f);
    engine->DrawRectUV(QRectangle(W - w, 0, W - 1, h - 1), 1.f, 0.f, 0.f, 1.f);
  }
  if (bottom) {
    engine->DrawRectUV(QRectangle(0, H - h, w - 1, H - 1), 0.f, 1.f, 1.f, 0.f);
    engine->DrawRectUV(QRectangle(W - w, H - h, W - 1, H - 1), 1.f, 0.f, 1.f, 0.f);
  }
}

void CInterfaceDrawEngine::DrawBorders(const QRectangle& rect, const InterfaceStamp& mask,
                                       const InterfaceStamp& corner, const RGBAi& color) {
  CRenderEngine* engine = CRenderEngine::Get();
  // Both stamps are drawn at the mask's scaled size, so `corner` should have the same proportions
  // as `mask`.
  const int w = static_cast<int>(mask.width * CRenderEngine::ResourcesScale);
  const int h = static_cast<int>(mask.height * CRenderEngine::ResourcesScale);
  const int W = rect.Width(), H = rect.Height();
  engine->TranslateWorld(static_cast<float>(rect.left), static_cast<float>(rect.top), 0.f);
  engine->SetColorMask(Mask(8));
  // One and Zero replace the destination instead of blending, limited to the channels that the
  // colour mask lets through. The second pass then blends the tinted corner over the result with
  // all of the mask bits used here set.
  engine->SetBlendFunc(EBlendFactor::One, EBlendFactor::Zero);
  ActivateProgram("DrawAlpha");
  mask.SetTexture();
  DrawCorners(W, H, w, h, true, true);
  DeactivateProgram();
  engine->SetTexture(0, 0);
  engine->SetColorMask(Mask(15));
  engine->SetBlendFunc(EBlendFactor::SrcAlpha, EBlendFactor::OneMinusSrcAlpha);
  ActivateProgram("DrawAlpha");
  corner.SetTexture();
  engine->SetColor(color);
  DrawCorners(W, H, w, h, true, true);
  DeactivateProgram();
  engine->SetTexture(0, 0);
  {
    // The line drawer is owned here and destroyed at the end of the block, before the colour and
    // origin are restored. If none is given, the corners appear without edges.
    std::unique_ptr<CLineDrawer> lines(engine->GetLineDrawer());
    if (lines) {
      lines->SetAntialiasing(false);
      lines->SetWidth(1.f);
      lines->Begin();
      // The edges only bridge the gap between corner stamps: with W = 100 and w = 8 the top line
      // goes from x = 8 to 92.
      lines->DrawLine(w, 0, W - w, 0, color);
      lines->DrawLine(w - 1, H - 1, W - w, H - 1, color);
      lines->DrawLine(0, h, 0, H - h, color);
      lines->DrawLine(W - 1, h, W - 1, H - h, color);
      lines->End();
    }
  }
  engine->SetColor(CRenderEngine::_colorReset);
  engine->TranslateWorld(static_cast<float>(-rect.left), static_cast<float>(-rect.top), 0.f);
}

// Uses the same two passes as DrawBorders, but at the stamps' own pixel size, without
// ResourcesScale, and draws no edge lines.
void CInterfaceDrawEngine::DrawDialogRoundCorners(const QRectangle& rect, const InterfaceStamp& mask,
                                                  const InterfaceStamp& corner, const RGBAi& color) {
  CRenderEngine* engine = CRenderEngine::Get();
  const int w = mask.width, h = mask.height, W = rect.Width(), H = rect.Height();
  engine->TranslateWorld(static_cast<float>(rect.left), static_cast<float>(rect.top), 0.f);
  engine->SetColor(RGBAi{0, 0, 0, 255});
  engine->SetColorMask(Mask(8));
  engine->SetBlendFunc(EBlendFactor::One, EBlendFactor::Zero);
  ActivateProgram("DrawAlpha");
  mask.SetTexture();
  DrawCorners(W, H, w, h, true, true);
  DeactivateProgram();
  engine->SetTexture(0, 0);
  // A colour with alpha 0 selects another mode: the mask of the first pass and the black set above
  // stay in force, and the corner is added to what that pass wrote instead of being tinted and
  // blended.
  if (color.a != 0) {
    engine->SetColorMask(Mask(15));
    engine->SetBlendFunc(EBlendFactor::SrcAlpha, EBlendFactor::OneMinusSrcAlpha);
    engine->SetColor(color);
  } else {
    engine->SetBlendFunc(EBlendFactor::One, EBlendFactor::One);
  }
  ActivateProgram("DrawAlpha");
  corner.SetTexture();
  DrawCorners(W, H, w, h, true, true);
  DeactivateProgram();
  engine->SetTexture(0, 0);
  // Needed after both branches, since the alpha 0 branch leaves the narrow mask and additive
  // blending in force, which would spoil later drawing.
  engine->SetColorMask(Mask(15));
  engine->SetBlendFunc(EBlendFactor::SrcAlpha, EBlendFactor::OneMinusSrcAlpha);
  engine->SetColor(CRenderEngine::_colorReset);
  engine->TranslateWorld(static_cast<float>(-rect.left), static_cast<float>(-rect.top), 0.f);
}

// Fills the rounded shape with one flat colour in three parts: corner stamps, strips between them,
// and the remaining body. An end whose flag is false stays square because `rest` still covers it.
void CInterfaceDrawEngine::DrawDialogRoundCornersPick(const QRectangle& rect, const InterfaceStamp& mask,
                                                      const InterfaceStamp& corner, const RGBAi& pickColor,
                                                      bool top, bool bottom) {
  CRenderEngine* engine = CRenderEngine::Get();
  const int w = mask.width, h = mask.height, W = rect.Width(), H = rect.Height();
  QRectangle rest = rect;
  engine->TranslateWorld(static_cast<float>(rect.left), static_cast<float>(rect.top), 0.f);
  engine->SetColor(pickColor);
  ActivateProgram("DrawAlphaPick");
  mask.SetTexture();
  if (top) rest.top += h;
  if (bottom) rest.bottom -= h;
  DrawCorners(W, H, w, h, top, bottom);
  corner.SetTexture();
  DrawCorners(W, H, w, h, top, bottom);
  DeactivateProgram();
  engine->SetTexture(0, 0);
  // The strip fills what the corners leave open: with W = 100 and w = h = 8 it covers x = 8 to 91
  // and y = 0 to 7, while `rest` starts 8 pixels below the top.
  if (top) engine->DrawRect(QRectangle(w, 0, W - 1 - w, h - 1), pickColor);
  if (bottom) engine->DrawRect(QRectangle(w, H - h, W - 1 - w, H - 1), pickColor);
  engine->TranslateWorld(static_cast<float>(-rect.left), static_cast<float>(-rect.top), 0.f);
  // `rest` is still in the coordinates of `rect`, so it has to be drawn after the translation is
  // undone; drawn earlier it would be offset twice.
  engine->DrawRect(rest, pickColor);
}

// The caps keep a third of the pattern's width and the middle takes what is left. With x = 10,
// width = 100 and textureWidth = 30 the pieces are 10 to 19, 20 to 99 and 100 to 109. The width
// must exceed two caps, here 20, for the middle to hold even one pixel.
std::vector<CInterfaceDrawEngine::SeparatorPiece> CInterfaceDrawEngine::SeparatorPieces(int x, int width,
                                                                                        int textureWidth) {
  const int c = textureWidth / 3;
  const int middleRight = x + width - c - 1;
  return {{x, x + c - 1, 0.f, 0.25f},
          {x + c, middleRight, 0.25f, 0.5f},
          {middleRight + 1, middleRight + c, 0.5f, 0.75f}};
}

void CInterfaceDrawEngine::DrawSeparator(int x, int y, int width) {
  if (!textureSeparator) return;
  CRenderEngine* engine = CRenderEngine::Get();
  textureSeparator->SetTexture();
  const int bottom = y + textureSeparator->height - 1;
  for (const SeparatorPiece& piece : SeparatorPieces(x, width, textureSeparator->width)) {
    engine->DrawRectUV(QRectangle(piece.left, y, piece.right, bottom), piece.u0, piece.u1, 0.f, 1.f);
  }
  engine->SetTexture(0, 0);
}

// The subtraction is done in int, so the casts are needed inside the braces. Inverting twice gives
// the original colour back.
RGBAi CInterfaceDrawEngine::InvertColor(const RGBAi& color) {
  return RGBAi{static_cast<uint8_t>(255 - color.r), static_cast<uint8_t>(255 - color.g),
               static_cast<uint8_t>(255 - color.b), color.a};
}

// The colours are taken by value, so inverting changes only local copies and not the shared table:
// (55, 55, 54) is drawn as (200, 200, 201).
void CInterfaceDrawEngine::DrawBackGradient(const QRectangle& rect, bool invert, RGBAi top, RGBAi bottom) {
  if (invert) {
    top = InvertColor(top);
    bottom = InvertColor(bottom);
  }
  CRenderEngine::Get()->DrawVerticalGradientRect(rect, top, bottom, true);
}

RGBAi CInterfaceDrawEngine::GetColorChannel(unsigned channel, EColorIntensity intensity) {
  const RGBAi black{0, 0, 0, 255};
  // Guards the array lookups below, which have three entries each. The channel is unsigned, so a
  // negative number passed in becomes huge and also ends up black.
  if (channel > 16 || intensity < Bright || intensity > Dark) return black;
  static const RGBAi* const x[] = {&colorChannelX, &colorChannelXMedium, &colorChannelXDark};
  static const RGBAi* const y[] = {&colorChannelY, &colorChannelYMedium, &colorChannelYDark};
  static const RGBAi* const z[] = {&colorChannelZ, &colorChannelZMedium, &colorChannelZDark};
  // There is no medium shade for this pair, so Medium gives the same colour as Bright.
  static const RGBAi* const pair[] = {&colorChannelPair, &colorChannelPair, &colorChannelPairDark};
  static const RGBAi* const other[] = {&colorChannelOther, &colorChannelOtherMedium, &colorChannelOtherDark};
  // Channels 0 to 8 repeat x, y, z in threes: channel 4 has remainder 1 and takes the y colours.
  // Of the rest, 13 and 14 use the pair colours, while 9 to 12, 15 and 16 share the other ones.
  if (channel <= 8) {
    const RGBAi* const* column = channel % 3 == 0 ? x : channel % 3 == 1 ? y : z;
    return *column[intensity];
  }
  if (channel == 13 || channel == 14) return *pair[intensity];
  return *other[intensity];
}
