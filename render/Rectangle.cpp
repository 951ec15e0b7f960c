/*
 * Intersects inclusive rectangles from the larger left and top and the smaller right and bottom;
 * touching edges share one pixel.
 */
#include "render/Rectangle.h"

#include <algorithm>

QRectangle QRectangle::Intersected(const QRectangle& other) const {
  if (IsEmpty() || other.IsEmpty()) return QRectangle();
  const QRectangle r(std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                     std::min(bottom, other.bottom));
  return r.IsEmpty() ? QRectangle() : r;
}
