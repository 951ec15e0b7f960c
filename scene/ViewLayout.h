#pragma once

#include "render/Rectangle.h"

// The geometry of the four view layouts: how many views each has, where each view's camera index
// is kept in the scene's "ViewCamIndices", and the view rectangles computed from the window size.
// Pure computation, no document and no GL.
//
// Layouts: 0 one view over the whole 3D area; 1 that view with a small view inset in its upper
// right part; 2 two views side by side in the upper half and the curve editor's area across the
// lower half (view 2, never rendered); 3 four quadrants (upper left, upper right, lower right,
// lower left).
namespace viewlayout {

constexpr int LayoutCount = 4;
// The largest number of views of a layout.
constexpr int MaxViews = 4;
// Entries of "ViewCamIndices": one per view of every layout except the curve editor's area.
constexpr int ViewCamIndexCount = 9;

// The margins around the views, in pixels.
struct Margins {
  int top = 46;
  int bottom = 206;
  int left = 254;
  int right = 254;
  int center = 4;
  // Inset of the small view of layout 1 from the centre.
  int littleViewInset = 84;
};

// What the fit needs of the camera a view shows.
struct ViewCamera {
  // Width over height; positive.
  float ratio = 16.f / 9.f;
  // Whether the view keeps that ratio in layouts 0 and 1 (animated cameras), else it fills the
  // window.
  bool keepsRatio = false;
};

// The number of views of `layout`; 0 outside 0 to 3.
int ViewCount(int layout);
// The position of view 0 of `layout` in "ViewCamIndices" (0, 1, 3, 5); -1 outside 0 to 3.
int ViewCamIndexOffset(int layout);
// The "ViewCamIndices" entry whose camera view `view` of `layout` shows at creation (the curve
// editor's area of layout 2 takes entry 1); -1 for a view or layout that does not exist.
int CreationCamIndexEntry(int layout, int view);

// The rectangle centred on (x, y) with half sizes (a, b): (x - a, y - b, x + a - 1, y + b - 1).
QRectangle CenteredRect(int x, int y, int halfWidth, int halfHeight);

// The ratio fit of a view into an available width `w` and height `h` with camera ratio `ratio`
// (> 0): the half sizes of the largest rectangle of that ratio, where the side that does not
// limit it takes half the fallback size (`fallbackWidth`, `fallbackHeight`). Integer divisions
// truncate toward zero; float results are truncated.
void ComputeViewWidthAndHeight(int w, int h, float ratio, int fallbackWidth, int fallbackHeight,
                               int& halfWidth, int& halfHeight);

// The bottom margin: `base`, or 29 pixels per visible stack plus 144 when that is larger, where
// the visible stacks are the fewer of `stackCount` and `visibleStacks`. Only when the timeline
// with a current animation is shown (`timelineWithAnimation`).
int BottomMargin(int base, bool timelineWithAnimation, int stackCount, int visibleStacks);

// The rectangles of the views of `layout` in a window of `width` x `height` pixels: `rects[v]`
// for every view v below ViewCount(layout), from `cameras[v]` (the curve editor's area of layout
// 2 reads no camera). Layouts 2 and 3 give empty rectangles (0, 0, -1, -1) when the area left by
// the margins is less than one pixel wide or high. Nothing for a layout outside 0 to 3.
void ComputeLayoutRects(int layout, int width, int height, const Margins& margins, const ViewCamera* cameras,
                        QRectangle* rects);

}  // namespace viewlayout
