/*
 * Decodes images through FreeImage and reduces them to 8-bit palettised, 24-bit or 32-bit pixels.
 * Files, memory blocks and raw pixels all end in LoadBitmap, which takes over the bitmap, flips it
 * to top row first and reads size, padding and palette from it. Pixels live either in that bitmap
 * or in the object's own byte vector, and GetBitmapPtr prefers the bitmap while one is held.
 * ToRGBOrRGBA turns either into tightly packed red, green, blue order.
 */
#include "render/Img.h"

#include <FreeImage.h>

#include <QFile>
#include <QImage>
#include <QSize>

#include <cstring>

namespace {

void EnsureFreeImage() {
  static const bool initialised = [] {
    FreeImage_Initialise(FALSE);
    return true;
  }();
  (void)initialised;
}

// A bitmap of 32 bits (red, green, blue, alpha bytes, rows bottom-up) in FreeImage's own order.
FIBITMAP* BitmapFromRaw(unsigned width, unsigned height, const uint8_t* pixels) {
  EnsureFreeImage();
  FIBITMAP* bitmap = FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), 32);
  if (!bitmap) return nullptr;
  for (unsigned y = 0; y < height; ++y) {
    const uint8_t* src = pixels + size_t(y) * width * 4;
    uint8_t* dst = FreeImage_GetScanLine(bitmap, static_cast<int>(y));
    for (unsigned x = 0; x < width; ++x, src += 4, dst += 4) {
      // FreeImage's channel order depends on the platform, so the bytes are placed by its index
      // constants. Scanline 0 is the bottom row, which matches the bottom-up input.
      dst[FI_RGBA_RED] = src[0];
      dst[FI_RGBA_GREEN] = src[1];
      dst[FI_RGBA_BLUE] = src[2];
      dst[FI_RGBA_ALPHA] = src[3];
    }
  }
  return bitmap;
}

// 16-bit grey to 24-bit grey, keeping the high byte of each sample (no contrast stretch).
FIBITMAP* Grey16To24(FIBITMAP* grey) {
  const unsigned w = FreeImage_GetWidth(grey), h = FreeImage_GetHeight(grey);
  FIBITMAP* out = FreeImage_Allocate(static_cast<int>(w), static_cast<int>(h), 24);
  if (!out) return nullptr;
  for (unsigned y = 0; y < h; ++y) {
    const auto* src = reinterpret_cast<const uint16_t*>(FreeImage_GetScanLine(grey, static_cast<int>(y)));
    uint8_t* dst = FreeImage_GetScanLine(out, static_cast<int>(y));
    for (unsigned x = 0; x < w; ++x, dst += 3) dst[0] = dst[1] = dst[2] = static_cast<uint8_t>(src[x] >> 8);
  }
  return out;
}

// Converts any FreeImage bitmap to 8 bits with a palette, 24 or 32 bits; frees the input when a
// new bitmap is made. Null when FreeImage cannot convert it.
FIBITMAP* Normalise(FIBITMAP* bitmap) {
  const FREE_IMAGE_TYPE type = FreeImage_GetImageType(bitmap);
  const unsigned bpp = FreeImage_GetBPP(bitmap);
  FIBITMAP* converted = nullptr;
  if (type != FIT_BITMAP) {
    const bool alpha = type == FIT_RGBA16 || type == FIT_RGBAF;
    if (type == FIT_RGB16 || type == FIT_RGBA16 || type == FIT_RGBF || type == FIT_RGBAF)
      converted = alpha ? FreeImage_ConvertTo32Bits(bitmap) : FreeImage_ConvertTo24Bits(bitmap);
    if (!converted && type == FIT_UINT16) converted = Grey16To24(bitmap);
    if (!converted) {
      // Last resort for types such as float or 32-bit integer grey: TRUE stretches the values
      // found in the image linearly to 0..255.
      FIBITMAP* standard = FreeImage_ConvertToStandardType(bitmap, TRUE);
      if (standard) {
        converted = FreeImage_ConvertTo24Bits(standard);
        FreeImage_Unload(standard);
      }
    }
  } else if (bpp == 1 || bpp == 4) {
    converted = FreeImage_ConvertTo8Bits(bitmap);
  } else if (bpp == 8 && !FreeImage_GetPalette(bitmap)) {
    converted = FreeImage_ConvertTo24Bits(bitmap);
  } else if (bpp == 16) {
    converted = FreeImage_ConvertTo24Bits(bitmap);
  } else if (bpp == 8 || bpp == 24 || bpp == 32) {
    // Already in a supported form: the same pointer comes back, so the second pass that LoadBitmap
    // makes over a normalised bitmap changes nothing.
    return bitmap;
  } else {
    converted = FreeImage_ConvertTo32Bits(bitmap);
  }
  // The input is gone even when the conversion failed, so a caller that gets null has nothing left
  // to unload.
  FreeImage_Unload(bitmap);
  return converted;
}

}  // namespace

CImg::~CImg() {
  ReleaseHBitmap();
}

bool CImg::LoadImage(const QString& path) {
  EnsureFreeImage();
  const QByteArray name = QFile::encodeName(path);
  FREE_IMAGE_FORMAT format = FreeImage_GetFileType(name.constData(), 0);
  if (format == FIF_UNKNOWN) format = FreeImage_GetFIFFromFilename(name.constData());
  if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format)) return false;
  FIBITMAP* bitmap = FreeImage_Load(format, name.constData(), 0);
  if (!bitmap) return false;
  bitmap = Normalise(bitmap);
  if (!bitmap) return false;
  // Reached only after a successful decode, so a failed load leaves the previous image in place.
  LoadBitmap(bitmap);
  return true;
}

// `converted` is only ever set to true, here for pixels wider than 32 bits such as 48-bit colour,
// so the caller has to initialise it. The stream reads `bytes` in place and is closed once
// decoding is done.
bool CImg::LoadImageFromMemory(const std::vector<uint8_t>& bytes, bool& converted, const QString& name) {
  EnsureFreeImage();
  if (bytes.empty()) return false;
  FIMEMORY* memory = FreeImage_OpenMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
  if (!memory) return false;
  FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromMemory(memory, 0);
  // TARGA files carry no signature; undetected bytes are read as TARGA only when named so.
  if (format == FIF_UNKNOWN && name.endsWith(QLatin1String(".tga"), Qt::CaseInsensitive)) format = FIF_TARGA;
  FIBITMAP* bitmap = format != FIF_UNKNOWN ? FreeImage_LoadFromMemory(format, memory, 0) : nullptr;
  FreeImage_CloseMemory(memory);
  if (!bitmap) return false;
  if (FreeImage_GetBPP(bitmap) > 32) {
    FIBITMAP* to32 = FreeImage_ConvertTo32Bits(bitmap);
    FreeImage_Unload(bitmap);
    if (!to32) return false;
    bitmap = to32;
    converted = true;
  }
  bitmap = Normalise(bitmap);
  if (!bitmap) return false;
  LoadBitmap(bitmap);
  return true;
}

bool CImg::LoadFromRaw(unsigned width, unsigned height, const uint8_t* pixels) {
  FIBITMAP* bitmap = BitmapFromRaw(width, height, pixels);
  if (!bitmap) return false;
  LoadBitmap(bitmap);
  return true;
}

// Takes ownership of `bitmap`, which Normalise may replace, so the caller's pointer must not be
// used afterwards. A null result leaves an image of size 0.
void CImg::LoadBitmap(FIBITMAP* bitmap) {
  ReleaseHBitmap();
  bitmap = Normalise(bitmap);
  _bitmap = bitmap;
  _palette.clear();
  if (!bitmap) {
    _width = _height = _rowPadding = 0;
    _bytesPerPixel = 0;
    return;
  }
  // FreeImage keeps the bottom row first; flipping puts the top row at the start of the memory.
  FreeImage_FlipVertical(bitmap);
  _width = FreeImage_GetWidth(bitmap);
  _height = FreeImage_GetHeight(bitmap);
  _transparent = FreeImage_IsTransparent(bitmap) != 0;
  _bytesPerPixel = static_cast<uint8_t>(FreeImage_GetBPP(bitmap) / 8);
  // Rows are padded to 4 bytes: 5 pixels of 24 bits take 15 bytes in a pitch of 16, so the padding
  // is 1.
  _rowPadding = FreeImage_GetPitch(bitmap) - _width * _bytesPerPixel;
  if (const RGBQUAD* palette = FreeImage_GetPalette(bitmap)) {
    const unsigned count = FreeImage_GetColorsUsed(bitmap);
    _palette.resize(count);
    for (unsigned i = 0; i < count; ++i) {
      uint8_t entry[4];
      std::memcpy(entry, &palette[i], 4);
      entry[3] = 255;
      std::memcpy(&_palette[i], entry, 4);
    }
  }
}

void CImg::SetData(unsigned width, unsigned height, const uint8_t* pixels, unsigned paletteLength,
                   const uint32_t* palette) {
  _width = width;
  _height = height;
  _rowPadding = 0;
  _palette.assign(palette, palette + paletteLength);
  // A palette means one index byte per pixel, otherwise four bytes: 10 x 10 pixels copy 100 or 400
  // bytes. The input rows must be unpadded.
  const size_t size = size_t(width) * height * (paletteLength ? 1 : 4);
  _pixels.assign(pixels, pixels + size);
}

void CImg::ReleaseHBitmap() {
  if (_bitmap) FreeImage_Unload(_bitmap);
  _bitmap = nullptr;
}

const uint8_t* CImg::GetBitmapPtr() const {
  if (_bitmap) return FreeImage_GetBits(_bitmap);
  return _pixels.empty() ? nullptr : _pixels.data();
}

uint8_t* CImg::GetBitmapPtr() {
  if (_bitmap) return FreeImage_GetBits(_bitmap);
  return _pixels.empty() ? nullptr : _pixels.data();
}

// Returns true for RGBA, false for RGB and also false on failure; only a failure leaves `out`
// empty, so callers tell the two apart by that.
bool CImg::ToRGBOrRGBA(std::vector<uint8_t>& out) const {
  out.clear();
  const uint8_t* bits = GetBitmapPtr();
  const unsigned bpp = _bytesPerPixel;
  if (!bits || _width == 0 || _height == 0 || (bpp != 1 && bpp != 3 && bpp != 4)) return false;
  const bool palettised = bpp == 1;
  const bool alpha = bpp != 3;
  const unsigned outBpp = alpha ? 4 : 3;
  const size_t pitch = GetPitch();
  // A palettised image without palette entries reads its index as grey.
  const size_t neededSize = pitch * (_height - 1) + size_t(_width) * bpp;
  // The last row of owned bytes may lack its padding: 2 rows of 15 bytes at pitch 16 need 16 + 15
  // = 31.
  if (!_bitmap && _pixels.size() < neededSize) return false;
  out.resize(size_t(_width) * _height * outBpp);
  uint8_t* dst = out.data();
  for (unsigned y = 0; y < _height; ++y) {
    const uint8_t* src = bits + y * pitch;
    for (unsigned x = 0; x < _width; ++x, dst += outBpp) {
      if (palettised) {
        const uint8_t index = src[x];
        if (index < _palette.size()) {
          uint8_t entry[4];
          std::memcpy(entry, &_palette[index], 4);
          dst[0] = entry[FI_RGBA_RED];
          dst[1] = entry[FI_RGBA_GREEN];
          dst[2] = entry[FI_RGBA_BLUE];
          dst[3] = 255;
        } else {
          dst[0] = dst[1] = dst[2] = index;
          dst[3] = 255;
        }
      } else {
        const uint8_t* p = src + size_t(x) * bpp;
        dst[0] = p[FI_RGBA_RED];
        dst[1] = p[FI_RGBA_GREEN];
        dst[2] = p[FI_RGBA_BLUE];
        if (alpha) dst[3] = p[FI_RGBA_ALPHA];
      }
    }
  }
  return alpha;
}

bool CImg::GetPNGDimensions(const QString& path, QSize& size) {
  // Decodes the whole file to learn its size, whatever format Qt recognises; `size` is untouched
  // on failure.
  QImage image(path);
  if (image.isNull()) return false;
  size = image.size();
  return true;
}

// The first row of `pixels` becomes the bottom row of the saved picture.
bool CImg::Save32BitsPngToFile(const QString& path, unsigned width, unsigned height, const uint8_t* pixels) {
  FIBITMAP* bitmap = BitmapFromRaw(width, height, pixels);
  if (!bitmap) return false;
  const bool saved = FreeImage_Save(FIF_PNG, bitmap, QFile::encodeName(path).constData(), 0) != 0;
  FreeImage_Unload(bitmap);
  return saved;
}
