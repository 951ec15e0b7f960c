#pragma once

// The weight brush's sizing: the brush radius in pixels follows the height of the main window's 3D
// area, so that a brush covers the same share of the views whatever the window size.
class CActionPaint {
 public:
  // The main GL frame's client height x `factor` / 5, truncated to whole pixels; 0 without a main
  // frame.
  static int ComputeBrushRadius(float factor);
  // The same for a client area `clientHeight` pixels high.
  static int ComputeBrushRadius(float factor, int clientHeight);
};
