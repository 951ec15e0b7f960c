#pragma once
// The screen-space tests of vertex picking in the views, free of documents and OpenGL: the
// projection of a vertex to view pixels, the point-in-lasso test, the segment tests it rests on,
// the distance of the cursor to a projected edge, and the region a rectangle, click or lasso
// covers. Integer pixel arithmetic is done in 64 bits, so any lasso inside the ray's reach
// (x below 100000) counts exactly.

#include "objectmodel/ValueTypes.h"

#include <QPoint>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <vector>

namespace vertexpick {

// The x the point-in-lasso ray runs to.
constexpr int RayEnd = 100000;

// 0 when p, q, r are collinear, 1 when they turn clockwise, 2 counter-clockwise: the sign of
// (q.y - p.y)(r.x - q.x) - (q.x - p.x)(r.y - q.y) (zero, positive, negative).
int Orientation(QPoint p, QPoint q, QPoint r);
// Whether q lies in the bounding box of p and r, bounds included.
bool OnSegment(QPoint p, QPoint q, QPoint r);
// Whether segment p1-q1 meets segment p2-q2 (touching included).
bool DoIntersect(QPoint p1, QPoint q1, QPoint p2, QPoint q2);
// Even-odd test of `point` against the closed polygon `lasso`, by a ray toward (RayEnd, y): a
// lasso corner on the ray's line counts once where the outline crosses the line there, and not at
// all where it only touches it; runs of corners along the line count as one corner. False for fewer
// than three points.
bool IsIn(QPoint point, const std::vector<QPoint>& lasso);

// IsIn for many points against one lasso: the segments each pixel row tests are worked out once
// per row, so that a point is tested against the few edges near its row instead of all of them.
// Same answers as IsIn.
class CLassoRows {
 public:
  explicit CLassoRows(const std::vector<QPoint>& lasso);
  bool IsIn(QPoint point) const;
  // Whether every pixel of the rectangle (bounds included) is inside: no edge comes within a pixel
  // of it, so that along each of its rows the answer is that of the row's first pixel, and those
  // are all inside.
  bool CoversRect(int left, int top, int right, int bottom) const;
  int Top() const { return _top; }
  int Bottom() const { return _bottom; }
  int Left() const { return _left; }
  int Right() const { return _right; }

 private:
  // The segments tested for row y, in scan order (computed on first use).
  const std::vector<std::pair<QPoint, QPoint>>& Row(int y) const;

  std::vector<QPoint> _lasso;
  int _top = 0, _bottom = -1, _left = 0, _right = -1;
  mutable std::vector<std::vector<std::pair<QPoint, QPoint>>> _rows;
  mutable std::vector<bool> _rowReady;
};

// S = V x P x C x M with V mapping normalised device coordinates to a w x h pixel area (origin at
// its top left, y down).
glm::mat4 ScreenMatrix(int w, int h, const glm::mat4& projection, const glm::mat4& view,
                       const glm::mat4& model);
// (x / w' + left, y / w' + top, z / w', 1) for (x, y, z, w') = matrix x vertex.
glm::vec4 ComputeScreenPosition(const Vec4f& vertex, const glm::mat4& matrix, int left, int top);

// The distance of (mouse x, mouse y, 0, 0) to the segment a-b of projected positions (x, y, depth,
// 1), all four components counted: never below 1. A zero-length segment is infinitely far.
float EdgeDistance(QPoint mouse, const glm::vec4& a, const glm::vec4& b);

// The region of a pick, in the pixels of the positions tested, bounds included. A rectangle whose
// corners are closer than `dragDistance` (|dx| + |dy|) is a click: the 3 x 3 pixels round start.
struct Region {
  int left = 0, top = 0, right = -1, bottom = -1;
  bool click = false;
  QPoint clickPoint;
  bool Contains(float x, float y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};
Region MakeRegion(QPoint start, QPoint end, const std::vector<QPoint>& lasso, int dragDistance);

// Front and back picking of one mesh's projected positions: sets the bit of every vertex inside
// the region with depth at most 1 and, with a lasso, inside it at its whole-pixel position. For a
// click, only the nearest such vertex, and only when nearer than `nearest` (updated). Returns
// whether a bit was set. `bits` gets one entry per position.
bool PickFrontAndBack(const std::vector<glm::vec4>& screen, const Region& region, const CLassoRows* lasso,
                      float& nearest, std::vector<bool>& bits);

}  // namespace vertexpick
