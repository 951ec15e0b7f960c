#pragma once
// A static three-dimensional k-d tree over indexed points: built once (median splits along the
// widest extent of each range, so that flat or thin meshes split well), then asked
// for the points within a radius or the k nearest points that pass a filter. Ties in distance go
// to the lower index, so that answers do not depend on the tree's layout.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace skinning {

class PointTree {
 public:
  struct Point {
    float p[3];
    uint32_t index;
  };

  explicit PointTree(std::vector<Point> points) : _points(std::move(points)) {
    _axes.resize(_points.size());
    if (!_points.empty()) Build(0, _points.size());
  }

  bool Empty() const { return _points.empty(); }

  // The indices of the points whose squared distance to `q` is below `squaredRadius`.
  template <class Out>
  void WithinRadius(const float q[3], float squaredRadius, Out& out) const {
    if (!_points.empty()) Radius(0, _points.size(), q, squaredRadius, out);
  }

  // Up to `k` nearest points accepted by `filter(index)`, nearest first, as (squared distance,
  // index) pairs.
  template <class Filter>
  void Nearest(const float q[3], uint32_t k, Filter filter,
               std::vector<std::pair<float, uint32_t>>& out) const {
    out.clear();
    if (_points.empty() || k == 0) return;
    Knn(0, _points.size(), q, k, filter, out);
  }

 private:
  static float Squared(const Point& a, const float q[3]) {
    const float dx = a.p[0] - q[0], dy = a.p[1] - q[1], dz = a.p[2] - q[2];
    return dx * dx + dy * dy + dz * dz;
  }

  // The subtree of [begin, end) is split at its middle point along its widest axis.
  void Build(size_t begin, size_t end) {
    if (end - begin < 1) return;
    float low[3] = {_points[begin].p[0], _points[begin].p[1], _points[begin].p[2]};
    float high[3] = {low[0], low[1], low[2]};
    for (size_t i = begin; i < end; ++i)
      for (int a = 0; a < 3; ++a) {
        low[a] = std::min(low[a], _points[i].p[a]);
        high[a] = std::max(high[a], _points[i].p[a]);
      }
    int axis = 0;
    for (int a = 1; a < 3; ++a)
      if (high[a] - low[a] > high[axis] - low[axis]) axis = a;
    const size_t mid = begin + (end - begin) / 2;
    std::nth_element(_points.begin() + begin, _points.begin() + mid, _points.begin() + end,
                     [axis](const Point& a, const Point& b) { return a.p[axis] < b.p[axis]; });
    _axes[mid] = static_cast<uint8_t>(axis);
    Build(begin, mid);
    Build(mid + 1, end);
  }

  template <class Out>
  void Radius(size_t begin, size_t end, const float q[3], float r2, Out& out) const {
    if (begin >= end) return;
    const size_t mid = begin + (end - begin) / 2;
    const Point& node = _points[mid];
    if (Squared(node, q) < r2) out.push_back(node.index);
    const float d = q[_axes[mid]] - node.p[_axes[mid]];
    if (d <= 0.f || d * d < r2) Radius(begin, mid, q, r2, out);
    if (d >= 0.f || d * d < r2) Radius(mid + 1, end, q, r2, out);
  }

  static bool Before(const std::pair<float, uint32_t>& a, const std::pair<float, uint32_t>& b) {
    return a.first < b.first || (a.first == b.first && a.second < b.second);
  }

  template <class Filter>
  void Knn(size_t begin, size_t end, const float q[3], uint32_t k, Filter& filter,
           std::vector<std::pair<float, uint32_t>>& out) const {
    if (begin >= end) return;
    const size_t mid = begin + (end - begin) / 2;
    const Point& node = _points[mid];
    const float d = q[_axes[mid]] - node.p[_axes[mid]];
    const bool leftFirst = d <= 0.f;
    if (leftFirst)
      Knn(begin, mid, q, k, filter, out);
    else
      Knn(mid + 1, end, q, k, filter, out);
    if (filter(node.index)) {
      const std::pair<float, uint32_t> candidate(Squared(node, q), node.index);
      if (out.size() < k || Before(candidate, out.back())) {
        out.insert(std::upper_bound(out.begin(), out.end(), candidate, Before), candidate);
        if (out.size() > k) out.pop_back();
      }
    }
    const float worst = out.size() < k ? std::numeric_limits<float>::infinity() : out.back().first;
    if (d * d <= worst) {
      if (leftFirst)
        Knn(mid + 1, end, q, k, filter, out);
      else
        Knn(begin, mid, q, k, filter, out);
    }
  }

  std::vector<Point> _points;
  std::vector<uint8_t> _axes;  // the split axis of the node at each position
};

}  // namespace skinning
