/*
 * Finds the view under a point, moves the focus flag to it, and turns pixels read back from a pick
 * into an object and element. Where views overlap, the later one in the vector wins. For a pick,
 * the block size comes first, then the identifier found in its pixels, then the lookup in the pick
 * list.
 */
#include "scene/ViewHitTest.h"

namespace viewhit {

namespace {
constexpr unsigned ModifierFlags = 0x800C;  // Shift 0x4, Control 0x8, Alt 0x8000
constexpr int Block = 10;
constexpr int HalfBlock = Block / 2;
}  // namespace

bool Contains(const QRectangle& rect, const QPoint& point) {
  return point.x() >= rect.left && point.x() <= rect.right && point.y() >= rect.top &&
         point.y() <= rect.bottom;
}

bool IsInViews(const std::vector<CPomeliaView>& views, int layout, const QPoint& point, int& viewIndex) {
  // Tested before the loop, which would otherwise report the curve editor's area as an ordinary
  // view.
  if (layout == 2 && views.size() > 2 && Contains(views[2].m_rect, point)) return false;
  bool found = false;
  for (const CPomeliaView& view : views) {
    if (!Contains(view.m_rect, point)) continue;
    viewIndex = static_cast<int>(view.m_viewIndex);
    found = true;
  }
  return found;
}

// The result points into `views`, so it is valid only until the vector reallocates.
CPomeliaView* GetViewUnderPos(std::vector<CPomeliaView>& views, const QPoint& point) {
  CPomeliaView* under = nullptr;
  for (CPomeliaView& view : views)
    if (Contains(view.m_rect, point)) under = &view;
  return under;
}

bool UpdateFocusedViewStatus(std::vector<CPomeliaView>& views, int layout, int interfaceContext,
                             unsigned flags, const QPoint& point) {
  if (interfaceContext == 1 && (flags & ModifierFlags)) return false;
  int index = -1;
  if (!IsInViews(views, layout, point, index)) return false;
  for (CPomeliaView& view : views) {
    const bool isIt = static_cast<int>(view.m_viewIndex) == index;
    // Earlier views have already been set to false here, which changes nothing as long as one view
    // at most holds the focus.
    if (isIt && view.m_focused) return false;
    view.m_focused = isIt;
  }
  return true;
}

bool ViewTakesPartInPick(const std::vector<CPomeliaView>& views, int layout, size_t index,
                         const QPoint& point) {
  if (index >= views.size() || !Contains(views[index].m_rect, point)) return false;
  return !(layout == 1 && views[index].m_viewIndex == 0 && views.size() > 1 &&
           Contains(views[1].m_rect, point));
}

int ComputePickRectSizeAndPos(const QPoint& point, const QRectangle& rect, int& x, int& y, int& width,
                              int& height) {
  const int w = rect.Width(), h = rect.Height();
  x = point.x() - HalfBlock + 1;
  // Flips y to count rows from the bottom: with height 80 and point y 10, the block starts at row
  // 64.
  y = h - point.y() - 1 - HalfBlock;
  width = height = Block;
  if (x < 0) {
    // Keeps the part right of the edge: point x 2 gives x -2, so 8 columns remain from column 0.
    width = x + Block;
    x = 0;
  } else if (x + Block > w) {
    width = w - x;
  }
  if (y < 0) {
    height = y + Block;
    y = 0;
  } else if (y + Block > h) {
    height = h - y;
  }
  // A point outside the rectangle leaves nothing to read.
  if (width < 0) width = 0;
  // Both sides are clamped before the product, since two negative sides would multiply to a
  // positive count.
  if (height < 0) height = 0;
  return width * height;
}

unsigned IdFromPixel(const uint8_t* rgba) {
  // Each byte is widened to unsigned first, because shifting a high byte by 24 as a signed int
  // could overflow.
  return static_cast<unsigned>(rgba[0]) | (static_cast<unsigned>(rgba[1]) << 8) |
         (static_cast<unsigned>(rgba[2]) << 16) | (static_cast<unsigned>(rgba[3]) << 24);
}

unsigned FirstNonZeroId(const uint8_t* rgba, int pixels) {
  for (int i = 0; i < pixels; ++i)
    if (unsigned id = IdFromPixel(rgba + 4 * i)) return id;
  return 0;
}

bool DecodePickId(const PickList& picks, unsigned id, std::pair<CObject3D*, unsigned>& picked) {
  if (id == 0) return false;
  // Identifiers start at 1, as 0 means no hit. With ends 4 and 9, id 3 is element 2 of the first
  // object, id 4 element 0 of the second, and id 9 is past the list. The ends must not decrease.
  unsigned previousEnd = 1;
  for (const auto& pair : picks) {
    if (pair.second > id) {
      picked = {pair.first, id - previousEnd};
      return true;
    }
    previousEnd = pair.second;
  }
  return false;
}

}  // namespace viewhit
