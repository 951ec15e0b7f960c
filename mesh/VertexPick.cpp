/*
 * Decides in view pixels which projected vertices a click, rectangle or lasso takes. ScreenMatrix
 * and ComputeScreenPosition bring vertices to pixels, MakeRegion turns the mouse input into
 * bounds, and PickFrontAndBack tests each position against those bounds first and the lasso
 * second. The lasso test counts ray crossings over the edges RowSegments chooses for the point's
 * row. The free IsIn chooses them anew for each point, while CLassoRows keeps them per row; its
 * const methods fill that cache, so threads sharing one object need a lock.
 */
#include "mesh/VertexPick.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vertexpick {

namespace {

using Segments = std::vector<std::pair<QPoint, QPoint>>;

// The segments a point on row y tests against its ray, in scan order. The scan starts at a corner
// off the row, so that a run of corners along the row is always met whole: where the outline
// crosses the row there, only the edge leaving the run is tested; where it only touches the row,
// the edges on both sides of the run are, so that they count twice or not at all.
void RowSegments(const std::vector<QPoint>& lasso, int y, Segments& out) {
  out.clear();
  const size_t n = lasso.size();
  if (n < 3) return;
  size_t start = n;
  for (size_t i = 0; i < n; ++i)
    if (lasso[i].y() != y) {
      start = i;
      break;
    }
  // Every corner on the row: a flat outline holds no point.
  if (start == n) return;
  // Indices wrap round the outline, so j + n - 1 is the corner before j without going below zero
  // at j = 0.
  auto at = [&](size_t j) { return lasso[(start + j) % n]; };
  for (size_t j = 0; j < n;) {
    const QPoint current = at(j);
    const QPoint previous = at(j + n - 1);
    if ((current.y() > y && previous.y() > y) || (current.y() < y && previous.y() < y)) {
      ++j;
      continue;
    }
    if (current.y() != y) {
      out.emplace_back(current, previous);
      ++j;
      continue;
    }
    // A run of corners on the row, from j to last; `previous` and `after` lie off the row.
    size_t last = j;
    while (last + 1 < n && at(last + 1).y() == y) ++last;
    const QPoint after = at(last + 1);
    // On row 5, the corners (0,0), (4,5), (8,10) cross: nothing is added here, and (8,10) later
    // adds its edge back to (4,5), one count. With (8,0) as the last corner the outline only
    // touches the row: this adds (4,5)-(0,0) and the next corner adds its own edge, two counts
    // that cancel.
    if ((previous.y() < y) == (after.y() < y)) out.emplace_back(at(last), previous);
    j = last + 1;
  }
}

bool CountRow(QPoint point, const Segments& segments) {
  const QPoint end(RayEnd, point.y());
  bool inside = false;
  // Each segment met flips the answer. For a square from 0 to 10, the ray from (5,5) meets only
  // the right side, so the point is inside; from (-5,5) it meets both sides and the point is
  // outside.
  for (const auto& segment : segments)
    if (DoIntersect(point, end, segment.first, segment.second)) inside = !inside;
  return inside;
}

}  // namespace

int Orientation(QPoint p, QPoint q, QPoint r) {
  // The factors are widened before multiplying: two differences of 100000 give 10^10, which does
  // not fit in 32 bits.
  const int64_t value =
      int64_t(q.y() - p.y()) * int64_t(r.x() - q.x()) - int64_t(q.x() - p.x()) * int64_t(r.y() - q.y());
  if (value == 0) return 0;
  return value > 0 ? 1 : 2;
}

bool OnSegment(QPoint p, QPoint q, QPoint r) {
  return q.x() <= std::max(p.x(), r.x()) && q.x() >= std::min(p.x(), r.x()) &&
         q.y() <= std::max(p.y(), r.y()) && q.y() >= std::min(p.y(), r.y());
}

bool DoIntersect(QPoint p1, QPoint q1, QPoint p2, QPoint q2) {
  const int o1 = Orientation(p1, q1, p2);
  const int o2 = Orientation(p1, q1, q2);
  const int o3 = Orientation(p2, q2, p1);
  const int o4 = Orientation(p2, q2, q1);
  if (o1 != o2 && o3 != o4) return true;
  // These cases settle segments lying on one line, such as (0,0)-(4,0) and (2,0)-(6,0), where all
  // four orientations are 0. The zero must be checked first, because OnSegment only compares
  // bounding boxes.
  if (o1 == 0 && OnSegment(p1, p2, q1)) return true;
  if (o2 == 0 && OnSegment(p1, q2, q1)) return true;
  if (o3 == 0 && OnSegment(p2, p1, q2)) return true;
  if (o4 == 0 && OnSegment(p2, q1, q2)) return true;
  return false;
}

bool IsIn(QPoint point, const std::vector<QPoint>& lasso) {
  Segments segments;
  RowSegments(lasso, point.y(), segments);
  return CountRow(point, segments);
}

CLassoRows::CLassoRows(const std::vector<QPoint>& lasso) : _lasso(lasso) {
  // With fewer than three points _rows stays empty, which makes both IsIn and CoversRect answer
  // false.
  if (_lasso.size() < 3) return;
  _top = _bottom = _lasso[0].y();
  _left = _right = _lasso[0].x();
  for (const QPoint& point : _lasso) {
    _top = std::min(_top, point.y());
    _bottom = std::max(_bottom, point.y());
    _left = std::min(_left, point.x());
    _right = std::max(_right, point.x());
  }
  _rows.resize(size_t(int64_t(_bottom) - _top + 1));
  _rowReady.assign(_rows.size(), false);
}

// y must lie within _top.._bottom, as there is no check here; with _top 10, row 12 is at index 2.
// The vector of rows is not resized after construction, so returned references stay valid while
// the object lives.
const std::vector<std::pair<QPoint, QPoint>>& CLassoRows::Row(int y) const {
  const auto index = size_t(int64_t(y) - _top);
  if (!_rowReady[index]) {
    RowSegments(_lasso, y, _rows[index]);
    _rowReady[index] = true;
  }
  return _rows[index];
}

bool CLassoRows::IsIn(QPoint point) const {
  // Outside the rows no segment is tested; right of every corner the ray meets none.
  if (_rows.empty() || point.y() < _top || point.y() > _bottom || point.x() > _right) return false;
  return CountRow(point, Row(point.y()));
}

bool CLassoRows::CoversRect(int left, int top, int right, int bottom) const {
  if (_rows.empty() || left > right || top > bottom || top < _top || bottom > _bottom || right >= RayEnd)
    return false;
  const size_t n = _lasso.size();
  for (size_t i = 0; i < n; ++i) {
    const QPoint a = _lasso[i], b = _lasso[(i + 1) % n];
    // Compares the edge's bounding box, not the edge itself, so a long diagonal can refuse a
    // rectangle that is wholly inside. False therefore means only that cover was not shown.
    const bool apart = std::max(a.x(), b.x()) < int64_t(left) - 1 || std::min(a.x(), b.x()) > int64_t(right) + 1 ||
                       std::max(a.y(), b.y()) < int64_t(top) - 1 || std::min(a.y(), b.y()) > int64_t(bottom) + 1;
    if (!apart) return false;
  }
  for (int y = top; y <= bottom; ++y)
    if (!IsIn(QPoint(left, y))) return false;
  return true;
}

glm::mat4 ScreenMatrix(int w, int h, const glm::mat4& projection, const glm::mat4& view,
                       const glm::mat4& model) {
  glm::mat4 pixels(1.f);
  pixels[0] = glm::vec4(float(w) / 2.f, 0.f, 0.f, 0.f);
  pixels[1] = glm::vec4(0.f, -float(h) / 2.f, 0.f, 0.f);
  pixels[2] = glm::vec4(0.f, 0.f, 1.f, 0.f);
  pixels[3] = glm::vec4(float(w) / 2.f, float(h) / 2.f, 0.f, 1.f);
  // Applied right to left, model first. In an 800 x 600 area, (-1, 1) after the division by w
  // lands on pixel (0, 0) and (1, -1) on (800, 600).
  return pixels * projection * view * model;
}

glm::vec4 ComputeScreenPosition(const Vec4f& vertex, const glm::mat4& matrix, int left, int top) {
  const glm::vec4 p = matrix * glm::vec4(vertex.x, vertex.y, vertex.z, vertex.w);
  return glm::vec4(p.x / p.w + float(left), p.y / p.w + float(top), p.z / p.w, 1.f);
}

float EdgeDistance(QPoint mouse, const glm::vec4& a, const glm::vec4& b) {
  // The ends carry 1 in the fourth component and the cursor 0, which adds 1 under the root: 3
  // pixels from an edge at depth 0 measures sqrt(10), about 3.16.
  const glm::vec4 m(float(mouse.x()), float(mouse.y()), 0.f, 0.f);
  const glm::vec4 ab = b - a;
  const float length2 = glm::dot(ab, ab);
  if (!(length2 > 0.f)) return std::numeric_limits<float>::infinity();
  const float t = std::clamp(glm::dot(m - a, ab) / length2, 0.f, 1.f);
  return glm::length(m - (a + t * ab));
}

// A non-empty lasso takes precedence: start, end and dragDistance are then ignored and the region
// is the lasso's bounding box.
Region MakeRegion(QPoint start, QPoint end, const std::vector<QPoint>& lasso, int dragDistance) {
  Region region;
  if (!lasso.empty()) {
    region.left = region.right = lasso[0].x();
    region.top = region.bottom = lasso[0].y();
    for (const QPoint& point : lasso) {
      region.left = std::min(region.left, point.x());
      region.right = std::max(region.right, point.x());
      region.top = std::min(region.top, point.y());
      region.bottom = std::max(region.bottom, point.y());
    }
    return region;
  }
  // With a dragDistance of 4, (10,10) to (12,11) sums to 3 and is a click covering 9..11 both
  // ways; a sum of exactly 4 is already a rectangle.
  if (std::abs(start.x() - end.x()) + std::abs(start.y() - end.y()) < dragDistance) {
    region.click = true;
    region.clickPoint = start;
    region.left = start.x() - 1;
    region.right = start.x() + 1;
    region.top = start.y() - 1;
    region.bottom = start.y() + 1;
    return region;
  }
  region.left = std::min(start.x(), end.x());
  region.right = std::max(start.x(), end.x());
  region.top = std::min(start.y(), end.y());
  region.bottom = std::max(start.y(), end.y());
  return region;
}

bool PickFrontAndBack(const std::vector<glm::vec4>& screen, const Region& region, const CLassoRows* lasso,
                      float& nearest, std::vector<bool>& bits) {
  bits.assign(screen.size(), false);
  bool any = false;
  size_t chosen = screen.size();
  for (size_t v = 0; v < screen.size(); ++v) {
    const glm::vec4& p = screen[v];
    // Written as a negated comparison so that a NaN depth is turned away too; Contains is already
    // false for a NaN x or y.
    if (!region.Contains(p.x, p.y) || !(p.z <= 1.f)) continue;
    // The casts drop the fraction, so (12.9, 7.2) is tested as pixel (12, 7). The region test
    // before them keeps the values within int's range.
    if (lasso && !lasso->IsIn(QPoint(int(p.x), int(p.y)))) continue;
    if (region.click) {
      const float d = std::hypot(p.x - float(region.clickPoint.x()), p.y - float(region.clickPoint.y()));
      // An equal distance does not replace the choice, so ties go to the lower index. Since
      // `nearest` outlives the call, a caller passing it on to another mesh gets a bit there only
      // for a nearer vertex.
      if (d >= nearest) continue;
      nearest = d;
      chosen = v;
      continue;
    }
    bits[v] = any = true;
  }
  // The click's bit waits until the scan is over, so that only the final choice is marked;
  // `chosen` still at the size means no vertex qualified.
  if (chosen < screen.size()) bits[chosen] = any = true;
  return any;
}

}  // namespace vertexpick
