#pragma once

// Integer rectangle of the interface, laid out as QRect: left, top, right, bottom, with right and
// bottom inclusive, so a width w gives right = left + w - 1. Every drawing, scissor, viewport and
// layout call takes it. A rectangle whose right is below its left (or bottom below top) is empty.
class QRectangle {
 public:
  constexpr QRectangle() = default;
  constexpr QRectangle(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}

  constexpr int Width() const { return right - left + 1; }
  constexpr int Height() const { return bottom - top + 1; }
  constexpr bool IsEmpty() const { return right < left || bottom < top; }
  // The common part of both; the empty rectangle (0, 0, -1, -1) when they do not overlap.
  QRectangle Intersected(const QRectangle& other) const;

  friend constexpr bool operator==(const QRectangle& a, const QRectangle& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  }
  friend constexpr bool operator!=(const QRectangle& a, const QRectangle& b) { return !(a == b); }

  int left = 0;
  int top = 0;
  int right = -1;
  int bottom = -1;
};
