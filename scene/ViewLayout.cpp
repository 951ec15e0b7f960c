/*
 * Computes how many views a layout has, which camera entries they use and where their rectangles
 * lie. `ComputeLayoutRects` picks a routine by layout; each one takes the margins off the window,
 * fits a camera ratio into what is left through `ComputeViewWidthAndHeight`, and places the
 * resulting half sizes. Rectangles include their right and bottom pixels, hence the many "- 1"
 * terms.
 */
#include "scene/ViewLayout.h"

#include <algorithm>

namespace viewlayout {

int ViewCount(int layout) {
  static const int counts[LayoutCount] = {1, 2, 3, 4};
  return layout >= 0 && layout < LayoutCount ? counts[layout] : 0;
}

int ViewCamIndexOffset(int layout) {
  // Layout 2 takes only entries 3 and 4, as its curve editor's area has none, so layout 3 starts
  // at 5.
  static const int offsets[LayoutCount] = {0, 1, 3, 5};
  return layout >= 0 && layout < LayoutCount ? offsets[layout] : -1;
}

int CreationCamIndexEntry(int layout, int view) {
  if (view < 0 || view >= ViewCount(layout)) return -1;
  // The plain sum would give 5, which belongs to view 0 of layout 3.
  if (layout == 2 && view == 2) return 1;
  return ViewCamIndexOffset(layout) + view;
}

QRectangle CenteredRect(int x, int y, int halfWidth, int halfHeight) {
  // The size is twice the half sizes: x 100 with half width 10 spans 90 to 109, which is 20
  // pixels.
  return QRectangle(x - halfWidth, y - halfHeight, x + halfWidth - 1, y + halfHeight - 1);
}

void ComputeViewWidthAndHeight(int w, int h, float ratio, int fallbackWidth, int fallbackHeight,
                               int& halfWidth, int& halfHeight) {
  const int heightForWidth = static_cast<int>(static_cast<float>(w) / ratio);
  // Also the final value when the ratio fits exactly: 1000 x 500 at ratio 2 passes both tests
  // below and keeps 250.
  halfHeight = heightForWidth / 2;
  if (heightForWidth < h) {
    // The width limits the view.
    halfWidth = fallbackWidth / 2;
    return;
  }
  const int widthForHeight = static_cast<int>(ratio * static_cast<float>(h));
  halfWidth = widthForHeight / 2;
  // The height limits the view: 1000 x 400 at ratio 2 gives a width of 800, so half sizes 400 and,
  // with a fallback height of 400, 200.
  if (widthForHeight < w) halfHeight = fallbackHeight / 2;
}

int BottomMargin(int base, bool timelineWithAnimation, int stackCount, int visibleStacks) {
  if (!timelineWithAnimation) return base;
  // Three visible stacks need 29 * 3 + 144 = 231 pixels and exceed a base of 206; two need 202, so
  // the base stays.
  return std::max(base, 29 * std::min(stackCount, visibleStacks) + 144);
}

namespace {

// View 0 of layouts 0 and 1.
QRectangle MainViewRect(int width, int height, const Margins& m, const ViewCamera& camera) {
  if (!camera.keepsRatio) return QRectangle(0, 0, width - 1, height - 1);
  const int w = width - m.left - m.right;
  const int h = height - m.top - m.bottom;
  int halfWidth = 0;
  int halfHeight = 0;
  ComputeViewWidthAndHeight(w, h, camera.ratio, w, h, halfWidth, halfHeight);
  return CenteredRect(w / 2 + m.left, h / 2 + m.top, halfWidth, halfHeight);
}

// View 1 of layout 1, inset in the upper right part.
QRectangle SmallViewRect(int width, int height, const Margins& m, const ViewCamera& camera) {
  // Half the usable width, less an inset on both sides. With default margins, a window 1600 wide
  // gives half 544 and w 376.
  const int half = (width - m.center - m.left - m.right) / 2;
  const int w = half - 2 * m.littleViewInset;
  const int h = (height - m.bottom - m.top - m.center) / 2 - 2 * m.top;
  int halfWidth = 0;
  int halfHeight = 0;
  ComputeViewWidthAndHeight(w, h, camera.ratio, w, h, halfWidth, halfHeight);
  return CenteredRect(m.littleViewInset + half + w / 2 + m.left + 2 * m.center, h / 2 + 2 * m.top, halfWidth,
                      halfHeight);
}

// Layouts 2 and 3: each quadrant view is fitted against the whole area with its own camera and
// takes one quarter of the fitted rectangle less the centre margin.
void QuadrantRects(int layout, int width, int height, const Margins& m, const ViewCamera* cameras,
                   QRectangle* rects) {
  const int quadrants = layout == 2 ? 2 : 4;
  const int w = width - m.center - m.left - m.right;
  const int h = height - m.bottom - m.top - m.center;
  if (w < 1 || h < 1) {
    // Covers the curve editor's area as well, because the return skips the line that sets it.
    for (int v = 0; v < ViewCount(layout); ++v) rects[v] = QRectangle();
    return;
  }
  const int hw = w / 2;
  const int hh = h / 2;
  for (int v = 0; v < quadrants; ++v) {
    int halfWidth = 0;
    int halfHeight = 0;
    ComputeViewWidthAndHeight(w, h, cameras[v].ratio, width - m.left - m.right, height - m.bottom - m.top,
                              halfWidth, halfHeight);
    const bool leftColumn = v == 0 || v == 3;
    const bool upperRow = v == 0 || v == 1;
    QRectangle& rect = rects[v];
    if (leftColumn) {
      // The spare width of the column is split evenly, moving the view away from the centre line.
      // With left margin 254, hw 244, half width 200 and centre margin 4, x is 476 and the view
      // spans 276 to 471, 196 pixels.
      const int x = m.left + hw - (hw - halfWidth) / 2;
      rect.left = x - halfWidth;
      rect.right = x - m.center - 1;
    } else {
      const int x = m.left + hw + (hw - halfWidth) / 2;
      rect.left = x + m.center;
      rect.right = x + halfWidth - 1;
    }
    if (upperRow) {
      const int y = m.top + hh - (hh - halfHeight) / 2;
      rect.top = y - halfHeight;
      rect.bottom = y - m.center - 1;
    } else {
      const int y = m.top + hh + (hh - halfHeight) / 2;
      rect.top = y + m.center;
      rect.bottom = y + halfHeight - 1;
    }
  }
  // The loop fitted only the two upper views; this area spans the full window width and ignores
  // the side margins.
  if (layout == 2) rects[2] = QRectangle(0, m.top + hh, width - 1, m.top + h - 1);
}

}  // namespace

void ComputeLayoutRects(int layout, int width, int height, const Margins& margins, const ViewCamera* cameras,
                        QRectangle* rects) {
  switch (layout) {
    case 0:
      rects[0] = MainViewRect(width, height, margins, cameras[0]);
      break;
    case 1:
      rects[0] = MainViewRect(width, height, margins, cameras[0]);
      rects[1] = SmallViewRect(width, height, margins, cameras[1]);
      break;
    case 2:
    case 3:
      QuadrantRects(layout, width, height, margins, cameras, rects);
      break;
    default:
      break;
  }
}

}  // namespace viewlayout
