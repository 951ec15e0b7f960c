#pragma once

#include "render/Rectangle.h"

#include <cstdint>

// The OpenGL side of picking through the 3D views: a colour and depth target of the window's size
// without multisampling, RGBA8, drawn with blending, dithering and sRGB conversion off, so that
// every identifier drawn as a colour reads back exactly. The target is kept between picks and
// rebuilt only when the window size changes. GUI thread, host context current.
class CViewRenderer {
 public:
  // Makes the pick target of `window`'s size current (the render engine's current context), turns
  // blending, dithering and sRGB conversion off, depth testing, depth writes and culling on, sets
  // the viewport to the whole target with every colour channel written, and clears it to
  // identifier 0 and the far depth. False without a render engine or OpenGL functions; nothing is
  // bound then.
  static bool BeginPick(const QRectangle& window);
  // Reads `width` x `height` RGBA pixels at (x, y) of the pick target, rows counted from its bottom,
  // into `out` (4 x width x height bytes). Only between BeginPick and EndPick.
  static void ReadPick(int x, int y, int width, int height, uint8_t* out);
  // Binds the host's framebuffer again, restores dithering, clears the engine's current context,
  // turns depth testing, depth writes and culling off again and gives the interface back the
  // viewport of the window BeginPick was given.
  static void EndPick();
  // The pixels the pick under way will read (rows counted from the target's bottom), set by the
  // caller that knows them after BeginPick, so that drawings may leave out what cannot reach them;
  // BeginPick and EndPick forget it. While none is set, every pixel may be read.
  static void SetPickRegion(int x, int y, int width, int height);
  static void ClearPickRegion();
  // False while none is set.
  static bool PickRegion(int& x, int& y, int& width, int& height);
  // Frees the pick target (context current); the next BeginPick builds a new one.
  static void Release();
};
