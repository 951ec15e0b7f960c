#pragma once
// Drawing shared by the rows of lists and trees: the text font and its measure, outlines, the
// optional centred background picture and a row text fading out past a limit. Nothing is drawn
// without a render engine.

#include "objectmodel/Colors.h"
#include "render/Rectangle.h"

class CRenderingFont;
class QString;
struct InterfaceTexture;

namespace rowpaint {

// The colour of the focus frame and of the rows a drop would go to.
extern const RGBAi FocusFrameColor;

// The ordinary interface text font (slot 3), or null before the host made it.
CRenderingFont* TextFont();
// The width of `text` in that font on one line; 0 without the font.
int TextWidth(const QString& text);
// A one-pixel outline through the edge pixels of `rect`.
void OutlineRect(const QRectangle& rect, const RGBAi& colour);
// `image` at its own size, centred on a control of `local` size measured from the top-left corner
// of `draw`, tinted with the back colour. Nothing for a null image.
void DrawBackgroundImage(const InterfaceTexture* image, const QRectangle& draw, const QRectangle& local);
// Paints `text` at (x, y); past `limit` (control coordinates; `windowLeft` is the control's left
// edge in the window) its glyphs fade out.
void PaintFadingText(const QString& text, int x, int y, const RGBAi& colour, float limit, int windowLeft);

}  // namespace rowpaint
