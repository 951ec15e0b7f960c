#pragma once

#include <QString>

#include <cstdint>
#include <vector>

class QSize;
struct FIBITMAP;

// The program's image buffer. It loads image files and in-memory image files through FreeImage,
// takes raw 32-bit pixels read back from OpenGL, and gives access to the pixel bytes.
//
// After a load the pixels are 8 bits per pixel with a palette, or 24 or 32 bits per pixel in
// FreeImage's byte order (blue, green, red(, alpha)); other depths are converted on load. Rows are
// stored top row first, each padded to a multiple of 4 bytes. One thread at a time.
class CImg {
 public:
  CImg() = default;
  ~CImg();
  CImg(const CImg&) = delete;
  CImg& operator=(const CImg&) = delete;

  // Loads a file whose format FreeImage detects; false (image unchanged) when it cannot be read.
  bool LoadImage(const QString& path);
  // Loads the bytes of an image file. The format must be detected from the bytes; only a `name`
  // ending in ".tga" lets undetected bytes be read as TARGA. An image of more than 32 bits per pixel
  // is converted to 32 bits and `converted` set true. False (image unchanged) when nothing loads.
  bool LoadImageFromMemory(const std::vector<uint8_t>& bytes, bool& converted,
                           const QString& name = QString());
  // Takes 32-bit pixels in red, green, blue, alpha byte order with rows bottom-up (as glReadPixels
  // gives them), so the image ends up top row first.
  bool LoadFromRaw(unsigned width, unsigned height, const uint8_t* pixels);
  // Holds `bitmap` (taking ownership): flips it, converts it to 8, 24 or 32 bits and reads its
  // properties.
  void LoadBitmap(FIBITMAP* bitmap);
  // Replaces the owned pixel bytes: width × height bytes with a palette, × 4 without.
  void SetData(unsigned width, unsigned height, const uint8_t* pixels, unsigned paletteLength,
               const uint32_t* palette);
  // Unloads the held bitmap; the owned bytes stay.
  void ReleaseHBitmap();

  // The pixel bytes: the held bitmap's, or the owned ones.
  const uint8_t* GetBitmapPtr() const;
  uint8_t* GetBitmapPtr();
  const std::vector<uint8_t>& GetData() const { return _pixels; }
  std::vector<uint8_t>& GetData() { return _pixels; }
  const std::vector<uint32_t>& GetPalette() const { return _palette; }

  unsigned GetWidth() const { return _width; }
  unsigned GetHeight() const { return _height; }
  unsigned GetRowPadding() const { return _rowPadding; }
  unsigned GetPitch() const { return _width * _bytesPerPixel + _rowPadding; }
  unsigned GetBytesPerPixel() const { return _bytesPerPixel; }
  bool IsTransparent() const { return _transparent; }
  bool HasBitmap() const { return _bitmap != nullptr; }
  void SetGeometry(unsigned width, unsigned height, unsigned rowPadding) {
    _width = width;
    _height = height;
    _rowPadding = rowPadding;
  }

  // Tightly packed pixels in red, green, blue(, alpha) byte order, rows top first: palettised
  // images expand to RGBA, 32-bit ones give RGBA and 24-bit ones RGB. True when the result has
  // alpha. Empty when the image holds no pixels.
  bool ToRGBOrRGBA(std::vector<uint8_t>& out) const;

  // Size of an image file read with QImage; false (size untouched) when it cannot be read.
  static bool GetPNGDimensions(const QString& path, QSize& size);
  // Saves 32-bit pixels (red, green, blue, alpha; rows bottom-up) as PNG; true when written.
  static bool Save32BitsPngToFile(const QString& path, unsigned width, unsigned height,
                                  const uint8_t* pixels);

 private:
  FIBITMAP* _bitmap = nullptr;
  unsigned _width = 0;
  unsigned _height = 0;
  unsigned _rowPadding = 0;
  bool _transparent = false;
  std::vector<uint32_t> _palette;
  std::vector<uint8_t> _pixels;
  uint8_t _bytesPerPixel = 0;
};
