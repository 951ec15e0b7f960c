#pragma once
// What the controls take from the GL host beside the control-tree state of CControlHost: the six
// interface fonts with the height the host records for each, the host's client rectangle and the
// root control of the main interface. The GL host fills them when it creates its fonts and its
// tree, and empties them at teardown; tests and the sandbox fill them too. Nothing here is owned.
// GUI thread only.

#include "render/Rectangle.h"

#include <memory>
#include <vector>

class CRenderControl;
class CRenderingFont;

class CHostServices {
 public:
  static constexpr int FontCount = 6;

  // The font of `slot` (0 to 5): 0 to 2 and 5 the heavy title face, 3 the ordinary interface text,
  // 4 a small text. Null when the host has not set it or the slot is out of range; callers then
  // measure nothing and draw no text.
  static CRenderingFont* GetFont(int slot);
  // The height the host records with the font of `slot`; 0 when there is none.
  static int GetFontHeight(int slot);
  static void SetFont(int slot, CRenderingFont* font, int height);
  // Makes the six interface fonts as the host makes them (slots 0 to 2 and 5 "Nexa Heavy.ttf" at
  // cap heights 11, 11, 10 and 9; 3 "DejaVuSans.ttf" 13 px real size; 4 "DejaVuSans.ttf" 9 px),
  // stores them in `fonts` (the caller owns them) and sets each with its height: the font's line
  // height, five quarters of it for slot 5. Measuring needs no OpenGL context.
  static void MakeInterfaceFonts(std::vector<std::unique_ptr<CRenderingFont>>& fonts);

  // The host's client rectangle (0, 0, width - 1, height - 1). When none was set: the main GL
  // widget's size when there is one, else the empty rectangle.
  static QRectangle GetClientRect();
  static void SetClientRect(const QRectangle& rect);

  // The root control of the main interface, on which message boxes open; null before the host
  // made its tree and after its teardown.
  static CRenderControl* GetMainRoot();
  static void SetMainRoot(CRenderControl* root);

  // Forgets every font, the client rectangle and the root.
  static void Reset();
};
