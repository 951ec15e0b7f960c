#pragma once
// The shared look of the GL interface: the interface colour table, the one-channel stamps of
// corners and markers, a cache of interface textures made from the resource folder's images at
// any scale, and the drawing of dialog frames, rounded corners, separators and back gradients.
// GUI thread only; creation, drawing and destruction need the OpenGL context current. The colour
// table and the pure helpers below need neither.

#include "objectmodel/Atom.h"
#include "objectmodel/Colors.h"
#include "render/Rectangle.h"
#include "render/RenderEnums.h"

#include <QSize>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CImg;
class QString;

// A one-channel stamp: the image's bytes uploaded as the red channel, nearest filtering.
struct InterfaceStamp {
  unsigned textureId = 0;
  int width = -1;
  int height = -1;
  InterfaceStamp() = default;
  InterfaceStamp(const InterfaceStamp&) = delete;
  InterfaceStamp& operator=(const InterfaceStamp&) = delete;
  ~InterfaceStamp();
  // Loads the resource image `name`; a missing image gives an empty texture and size 0 x 0.
  void Load(const QString& name);
  void SetTexture() const;
};

// An interface image uploaded at some scale; width and height after scaling.
struct InterfaceTexture {
  unsigned textureId = 0;
  int width = -1;
  int height = -1;
  InterfaceTexture() = default;
  InterfaceTexture(const InterfaceTexture&) = delete;
  InterfaceTexture& operator=(const InterfaceTexture&) = delete;
  ~InterfaceTexture();
  void SetTexture() const;
};

class CInterfaceDrawEngine {
 public:
  enum EColorIntensity { Bright = 0, Medium = 1, Dark = 2 };

  struct TextureCacheEntry {
    float scaleX = 1.f;
    float scaleY = 1.f;
    InterfaceTexture* texture = nullptr;
  };

  // Creates the engine on first use (loads the stamps and two textures: needs the GL context).
  static CInterfaceDrawEngine* Get();
  static CInterfaceDrawEngine* GetOrNot() { return _instance; }
  static void Release();
  virtual ~CInterfaceDrawEngine();

  // Cached interface textures, owned by the engine; null when the image cannot be loaded (nothing
  // is cached then, so a later call tries again).
  InterfaceTexture* GetInterfaceTexture(const CAtom& name, float sx, float sy);
  InterfaceTexture* GetInterfaceTextureScale(const QString& name, float sx, float sy);
  InterfaceTexture* GetInterfaceTextureResize(const QString& name, int w, int h);
  InterfaceTexture* GetInterfaceTextureResizeX(const QString& name, int w, float* scaleOut = nullptr);
  InterfaceTexture* GetInterfaceTextureResizeY(const QString& name, int h, float* scaleOut = nullptr);
  InterfaceTexture* GetInterfaceTextureResizeKeepRatio(const QString& name, int w, int h);
  // Textures the caller owns and deletes; null when the image cannot be loaded or uploaded.
  InterfaceTexture* GetInterfaceTextureNotFromResources(const QString& fullPath, float sx, float sy);
  // Rescales `image` in place, then uploads it.
  InterfaceTexture* GetInterfaceTextureFromImg(CImg& image, float sx, float sy);
  // Pixel size of a resource image, (-1, -1) when it cannot be read (not retried).
  QSize GetImageFileSize(const CAtom& name);

  void DrawBorders(const QRectangle& rect, const InterfaceStamp& mask, const InterfaceStamp& corner,
                   const RGBAi& color);
  void DrawDialogRoundCorners(const QRectangle& rect, const InterfaceStamp& mask,
                              const InterfaceStamp& corner, const RGBAi& color);
  void DrawDialogRoundCornersPick(const QRectangle& rect, const InterfaceStamp& mask,
                                  const InterfaceStamp& corner, const RGBAi& pickColor, bool top,
                                  bool bottom);
  void DrawSeparator(int x, int y, int width);
  void DrawBackGradient(const QRectangle& rect, bool invert, RGBAi top, RGBAi bottom);

  // The colour of animation channel 0 to 16 at an intensity; opaque black otherwise.
  static RGBAi GetColorChannel(unsigned channel, EColorIntensity intensity);
  // Red, green and blue complemented (255 - value), alpha kept.
  static RGBAi InvertColor(const RGBAi& color);
  // The first cached entry whose scales both differ by strictly less than 0.00001, or null.
  static const TextureCacheEntry* FindCachedScale(const std::vector<TextureCacheEntry>& entries, float sx,
                                                  float sy);
  // The three pieces of a separator `width` pixels wide from a pattern `textureWidth` wide: left
  // cap, stretched middle, right cap (x ranges, right inclusive) and their u ranges.
  struct SeparatorPiece {
    int left, right;
    float u0, u1;
  };
  static std::vector<SeparatorPiece> SeparatorPieces(int x, int width, int textureWidth);
  // Pixels of `image` ready for upload: one channel for 1 byte per pixel, otherwise converted to
  // red, green, blue(, alpha) as the render engine converts images; rows top first, packed. False
  // for a depth that cannot be converted.
  static bool InterfaceUploadPixels(const CImg& image, std::vector<uint8_t>& out, ETextureFormat& format);

  // The interface colour table (constant for the life of the program).
  static const RGBAi colorBackTop, colorBackBottom, colorDropListTop, colorDropListBottom, colorHighlight,
      colorShade, colorMid, colorSelectedItem, colorBlack, colorText, colorLocator, colorTextDim, colorDark,
      colorFlagButton, colorLight, colorSwitch, colorFirstStack, colorChannelX, colorChannelY, colorChannelZ,
      colorChannelOther, colorChannelPair, colorChannelXMedium, colorChannelYMedium, colorChannelZMedium,
      colorChannelOtherMedium, colorChannelXDark, colorChannelYDark, colorChannelZDark, colorChannelOtherDark,
      colorChannelPairDark, colorBrush;

  InterfaceStamp stampCorner;
  InterfaceStamp stampCornerFill;
  InterfaceStamp stampProgressBarCorner;
  InterfaceStamp stampStackArrow;
  InterfaceStamp stampStackLoop;
  InterfaceStamp stampSpaceSwitch;
  InterfaceTexture* textureSpaceSwitchWarning = nullptr;
  InterfaceTexture* textureSeparator = nullptr;

 private:
  CInterfaceDrawEngine();
  void DrawCorners(int W, int H, int w, int h, bool top, bool bottom);

  std::map<CAtom, std::vector<TextureCacheEntry>> _textureCache;
  std::map<CAtom, QSize> _fileSizeCache;
  static CInterfaceDrawEngine* _instance;
};
