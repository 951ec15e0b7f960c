/*
 * Computes matrices, normals and edge smoothing for the import from its arguments alone, keeping
 * no state between calls. The mesh functions share one indirection: a polygon lists corners, and
 * `cornerVertices` turns a corner into a control point. Normals are stored per corner, so the
 * corners of one point can differ across a hard edge. ImportBlendshapes calls ComputeNormals and
 * then AverageNormals on its output, with the same lists and flags for the mesh and each shape, so
 * that subtracting the two results gives offsets corner by corner.
 */
#include "exchange/FbxImportMath.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace fbximport {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

// Rz · Ry · Rx for Euler angles in degrees.
Mat4f EulerRotation(const Vec3f& degrees) {
  // glm::rotate multiplies on the right, so the calls run Z, Y, X for the X turn to act first on a
  // vector. With (90, 0, 90), the Y axis turns to Z about X and the Z turn then leaves it there.
  Mat4f r(1.f);
  r = glm::rotate(r, degrees.z * kDegreesToRadians, Vec3f(0.f, 0.f, 1.f));
  r = glm::rotate(r, degrees.y * kDegreesToRadians, Vec3f(0.f, 1.f, 0.f));
  r = glm::rotate(r, degrees.x * kDegreesToRadians, Vec3f(1.f, 0.f, 0.f));
  return r;
}

Vec3f SafeNormalize(const Vec3f& v) {
  const float length = glm::length(v);
  // A NaN length fails the first test and an infinite one the second, so both give the zero
  // vector, as a zero length does.
  return length > 0.f && std::isfinite(length) ? v / length : Vec3f(0.f);
}

}  // namespace

Mat4f ComposeLocalMatrix(const Vec3f& t, const Vec3f& rotationDegrees, const Vec3f& s, const Vec3f* extra) {
  Mat4f m = EulerRotation(rotationDegrees);
  if (extra) m = m * EulerRotation(*extra);
  // Scaling multiplies the first three columns only, along the already rotated axes. The
  // translation is written last and is therefore neither rotated nor scaled.
  m = glm::scale(m, s);
  m[3] = Vec4f(t, 1.f);
  return m;
}

Mat4f CameraLookAtMatrix(const Vec3f& position, const Vec3f& target, const Vec3f& s) {
  Vec3f z = position - target;
  const float distance = glm::length(z);
  z = distance > 0.f && std::isfinite(distance) ? z / distance : Vec3f(0.f, 0.f, 1.f);
  // The cross product's length is the sine of the angle between up and z, hence near zero when
  // they are parallel. For a camera at (0, 5, 0) aiming at the origin, z is (0, 1, 0) and the
  // fallback below gives x = (-1, 0, 0) and y = (0, 0, 1).
  Vec3f x = glm::cross(Vec3f(0.f, 1.f, 0.f), z);
  // Looking straight up or down the world Y axis: up × z vanishes, so the world Z axis serves as up.
  if (glm::length(x) < 1e-6f) x = glm::cross(Vec3f(0.f, 0.f, 1.f), z);
  x = glm::normalize(x);
  const Vec3f y = glm::normalize(glm::cross(z, x));
  Mat4f m(1.f);
  m[0] = Vec4f(x * s.x, 0.f);
  m[1] = Vec4f(y * s.y, 0.f);
  m[2] = Vec4f(z * s.z, 0.f);
  m[3] = Vec4f(position, 1.f);
  return m;
}

void ComputeNormals(const std::vector<Vec4f>& positions, const std::vector<uint32_t>& cornerVertices,
                    const std::vector<CPolygon>& polygons, std::vector<Vec4f>& normals) {
  auto at = [&](uint32_t corner) {
    const uint32_t v = corner < cornerVertices.size() ? cornerVertices[corner] : 0xFFFFFFFFu;
    return v < positions.size() ? Vec3f(positions[v]) : Vec3f(0.f);
  };
  for (const CPolygon& polygon : polygons) {
    const std::vector<uint32_t>& corners = polygon.IndexArray;
    const size_t n = corners.size();
    if (n < 3) continue;
    for (size_t j = 0; j < n; ++j) {
      const Vec3f c = at(corners[j]);
      const Vec3f next = at(corners[(j + 1) % n]);
      // Adding n before subtracting keeps the unsigned index from wrapping: for j = 0 and n = 4 it
      // gives corner 3.
      const Vec3f previous = at(corners[(j + n - 1) % n]);
      // Corners running counterclockwise give a normal towards the viewer: at (0, 0), with next
      // (1, 0) and previous (0, 1), the product is +Z.
      normals.emplace_back(SafeNormalize(glm::cross(c - next, c - previous)), 0.f);
    }
  }
}

void AverageNormals(const std::vector<std::vector<uint32_t>>& cornerLists, const std::vector<bool>& smooth,
                    std::vector<Vec4f>& normals) {
  const size_t points = std::min(cornerLists.size(), smooth.size());
  for (size_t v = 0; v < points; ++v) {
    if (!smooth[v] || cornerLists[v].empty()) continue;
    Vec4f sum(0.f);
    for (uint32_t c : cornerLists[v])
      if (c < normals.size()) sum += normals[c];
    const float length = glm::length(sum);
    // Written as a negation so that a NaN length is skipped as well; opposite normals that cancel
    // out also end here.
    if (!(length > 0.f) || !std::isfinite(length)) continue;
    sum /= length;
    for (uint32_t c : cornerLists[v])
      if (c < normals.size()) normals[c] = sum;
  }
}

bool AreMatricesAlmostEqual(const Mat4f& a, const Mat4f& b) {
  for (int column = 0; column < 4; ++column)
    if (!(glm::length(a[column] - b[column]) < 0.001f)) return false;
  return true;
}

std::vector<std::vector<uint32_t>> BuildCornerLists(const std::vector<uint32_t>& cornerVertices,
                                                    size_t controlPoints) {
  std::vector<std::vector<uint32_t>> lists(controlPoints);
  for (size_t c = 0; c < cornerVertices.size(); ++c)
    if (cornerVertices[c] < controlPoints) lists[cornerVertices[c]].push_back(static_cast<uint32_t>(c));
  return lists;
}

std::vector<int32_t> SmoothingEdgesFromPolygons(const std::vector<int32_t>& groups, unsigned layers,
                                                const std::vector<CPolygon>& polygons,
                                                const std::vector<uint32_t>& cornerVertices,
                                                const std::vector<EdgeKey>& edges) {
  // The polygons along each edge, keyed by its two control points (lower first).
  std::unordered_map<uint64_t, std::vector<uint32_t>> polygonsOfEdge;
  // Neighbouring polygons usually walk their common edge in opposite directions, so the points are
  // ordered first: (5, 2) and (2, 5) both give 2 in the high half and 5 in the low half.
  auto key = [](uint32_t a, uint32_t b) {
    if (a > b) std::swap(a, b);
    return (uint64_t(a) << 32) | b;
  };
  for (size_t p = 0; p < polygons.size(); ++p) {
    const std::vector<uint32_t>& corners = polygons[p].IndexArray;
    for (size_t j = 0; j < corners.size(); ++j) {
      const uint32_t c0 = corners[j], c1 = corners[(j + 1) % corners.size()];
      if (c0 >= cornerVertices.size() || c1 >= cornerVertices.size()) continue;
      polygonsOfEdge[key(cornerVertices[c0], cornerVertices[c1])].push_back(static_cast<uint32_t>(p));
    }
  }
  const size_t polygonCount = polygons.size();
  std::vector<int32_t> out(edges.size() * layers, 0);
  for (unsigned k = 0; k < layers; ++k) {
    auto group = [&](uint32_t p) {
      // Groups lie layer after layer: with 3 polygons, polygon 2 of layer 1 is value 5.
      const size_t i = k * polygonCount + p;
      return i < groups.size() ? groups[i] : 0;
    };
    for (size_t e = 0; e < edges.size(); ++e) {
      const auto it = polygonsOfEdge.find(key(edges[e].v1, edges[e].v2));
      // An edge that no polygon runs along keeps the 0 from the initial fill and is hard.
      if (it == polygonsOfEdge.end()) continue;
      const std::vector<uint32_t>& along = it->second;
      // Groups are bit masks: 1 and 3 share a bit and make the edge smooth, 1 and 2 do not. Where
      // three or more polygons meet, one matching pair is enough, and the loops stop there.
      bool smooth = along.size() == 1 && group(along[0]) != 0;
      for (size_t i = 0; i < along.size() && !smooth; ++i)
        for (size_t j = i + 1; j < along.size() && !smooth; ++j)
          smooth = (group(along[i]) & group(along[j])) != 0;
      out[k * edges.size() + e] = smooth ? 1 : 0;
    }
  }
  return out;
}

}  // namespace fbximport
