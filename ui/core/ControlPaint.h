#pragma once
// Drawing helpers shared by the toolkit's buttons, texts and tabs, and the pure geometry and colour
// rules behind them. The drawing functions do nothing without a render engine (so controls can be
// driven without OpenGL); the pure ones need nothing.

#include "objectmodel/Colors.h"
#include "render/Rectangle.h"

#include <QSize>

#include <vector>

class CRenderControl;
class QString;
struct InterfaceTexture;

namespace controlpaint {

// The interface image `name` at `scale` (cached by the draw engine, not owned); null when the image
// is missing or there is no render engine.
InterfaceTexture* LoadImage(const QString& name, float scale);
// Its image resized to w x h, or keeping its ratio inside w x h; null as above.
InterfaceTexture* LoadImageResized(const QString& name, int w, int h);
InterfaceTexture* LoadImageResizedKeepRatio(const QString& name, int w, int h);

// The size a control takes when its main image is missing: 16 x 16 interface pixels scaled by
// `scale` (the image's own scale factor), never less than 4 x 4.
QSize MissingImageSize(float scale);
// Sizes `control` to `texture`, or to MissingImageSize at the resource scale when the texture is
// missing, so a control never ends up without a size.
void SizeToImage(CRenderControl* control, const InterfaceTexture* texture);
// The picture of a missing image over `rect`: a dark box, a red outline and a red diagonal cross.
void DrawMissingImage(const QRectangle& rect);

// `rect` narrowed to w x h and centred where it is larger (integer division, as the icon buttons
// place their icons); unchanged in a direction where the rectangle is not larger.
QRectangle CenteredIn(const QRectangle& rect, int w, int h);
QRectangle Moved(QRectangle rect, int dx, int dy);

// Draws `texture` over `rect` (u and v from 0 to 1) with the "DrawAlpha" program in `colour`.
// Nothing for a null texture.
void DrawTextureTinted(const InterfaceTexture* texture, const QRectangle& rect, const RGBAi& colour);
// Fills `rect` with the pick colour of `pickId` and advances it.
void PaintPickRect(const QRectangle& rect, unsigned& pickId);
// Draws the pick colour of `pickId` over `rect` through `texture` with the "DrawPick" program, so
// only the image's opaque pixels pick, and advances it. Without a texture or a render engine the
// whole rectangle picks (PaintPickRect).
void PaintPickTexture(const InterfaceTexture* texture, const QRectangle& rect, unsigned& pickId);

// Pick rectangles gathered and drawn together in one draw (a page of rows picks in one draw
// rather than one per row), in the order added: later ones cover earlier ones.
class PickRects {
 public:
  // Adds `rect` in the pick colour of `pickId` (which is not advanced).
  void Add(const QRectangle& rect, unsigned pickId);
  // Draws what was added and empties the list.
  void Draw();

 private:
  std::vector<QRectangle> _rects;
  std::vector<RGBAi> _colors;
};

}  // namespace controlpaint
