#pragma once

// The computations of the FBX import, with explicit inputs and outputs: local matrices from the
// file's translation, Euler rotation and scaling, a camera's look-at frame, face normals and their
// smoothing, bind-matrix comparison, the scattering of a mesh layer into per-corner slots and the
// per-edge smoothing of per-polygon smoothing groups.

#include "mesh/Polygon.h"
#include "objectmodel/ValueTypes.h"

#include <cstdint>
#include <vector>

namespace fbximport {

// translation(t) · Rz · Ry · Rx · diag(s, 1), the Euler angles in degrees (X turns first, right-hand
// rule). With `extra`, its rotation Ez · Ey · Ex follows the file's: translation · R · E · scaling.
Mat4f ComposeLocalMatrix(const Vec3f& t, const Vec3f& rotationDegrees, const Vec3f& s,
                         const Vec3f* extra = nullptr);

// The local matrix of a camera at `position` aiming at `target`: its Z axis points from the target
// to the camera (the camera looks along -Z), X = up × Z with the world up (0, 1, 0), Y = Z × X, each
// axis scaled by `s`, the last column the position. A camera straight above or below its target
// takes the world Z axis as up instead (down Y with X to the right), and a camera on its target
// looks along -Z of the world.
Mat4f CameraLookAtMatrix(const Vec3f& position, const Vec3f& target, const Vec3f& s);

// One face normal per corner of every polygon with three corners or more, appended in corner order:
// normalise(cross(c - next, c - previous)) with w = 0. A degenerate corner (zero-length cross
// product) gets (0, 0, 0, 0) rather than a NaN. Corner positions outside `positions` count as the
// origin.
void ComputeNormals(const std::vector<Vec4f>& positions, const std::vector<uint32_t>& cornerVertices,
                    const std::vector<CPolygon>& polygons, std::vector<Vec4f>& normals);

// For every control point v whose `smooth` flag is set, the normals of its corners (cornerLists[v],
// corner indices into `normals`) are replaced by their normalised sum; other corners keep theirs.
// Corners outside `normals` are ignored; a zero sum leaves the corners unchanged.
void AverageNormals(const std::vector<std::vector<uint32_t>>& cornerLists, const std::vector<bool>& smooth,
                    std::vector<Vec4f>& normals);

// True when, column by column, the Euclidean length of the difference of the two matrices' columns
// (four components) is below 0.001.
bool AreMatricesAlmostEqual(const Mat4f& a, const Mat4f& b);

// The corners of each control point, ascending: corner c is listed under cornerVertices[c]. Corners
// naming no control point below `controlPoints` are left out.
std::vector<std::vector<uint32_t>> BuildCornerLists(const std::vector<uint32_t>& cornerVertices,
                                                    size_t controlPoints);

// Scatters `count` layer values into the per-corner layout of `cornerCount` corners × `layers`
// layers (values and index arrays resized to that size, entry k × F + c for corner c of layer k).
// Mapping code 2: value i belongs to control point indices[i], and every corner of that point
// receives it in every layer (index c). Any other code: value i goes to slot i with index
// indices[i]. Entries that do not fit (a control point out of range, a value past the last slot, an
// index past the slots) are skipped; the number skipped is returned. `convert` turns an input value
// into a stored one.
template <class V, class S, class Convert>
size_t ScatterLayer(int mappingCode, unsigned layers, size_t cornerCount, const S* values, size_t count,
                    const unsigned* indices, const std::vector<std::vector<uint32_t>>& cornerLists,
                    Convert convert, std::vector<V>& outValues, std::vector<uint32_t>& outIndices) {
  const size_t slots = cornerCount * layers;
  outValues.assign(slots, V());
  outIndices.assign(slots, 0u);
  size_t skipped = 0;
  if (mappingCode == 2) {
    for (size_t i = 0; i < count; ++i) {
      const unsigned point = indices ? indices[i] : static_cast<unsigned>(i);
      if (point >= cornerLists.size()) {
        ++skipped;
        continue;
      }
      for (uint32_t c : cornerLists[point])
        for (unsigned k = 0; k < layers; ++k) {
          const size_t slot = k * cornerCount + c;
          outValues[slot] = convert(values[i]);
          outIndices[slot] = c;
        }
    }
    return skipped;
  }
  for (size_t i = 0; i < count; ++i) {
    if (i >= slots) {
      skipped += count - i;
      break;
    }
    outValues[i] = convert(values[i]);
    const unsigned index = indices ? indices[i] : static_cast<unsigned>(i);
    // An index must name a slot of the layout; one past it keeps the value in its own slot.
    if (index >= slots) ++skipped;
    outIndices[i] = index < slots ? index : static_cast<uint32_t>(i);
  }
  return skipped;
}

// The same, storing the values as they are.
template <class V>
size_t ScatterLayer(int mappingCode, unsigned layers, size_t cornerCount, const V* values, size_t count,
                    const unsigned* indices, const std::vector<std::vector<uint32_t>>& cornerLists,
                    std::vector<V>& outValues, std::vector<uint32_t>& outIndices) {
  return ScatterLayer(
      mappingCode, layers, cornerCount, values, count, indices, cornerLists, [](const V& v) { return v; },
      outValues, outIndices);
}

// Per-edge smoothing from per-polygon smoothing groups, one value per edge of `edges` and layer: an
// edge is smooth (1) when two of its polygons share a group bit, or when it borders one polygon
// with a non-zero group; else hard (0). `groups` holds `layers` blocks of one value per polygon;
// missing values count as group 0.
struct EdgeKey {
  uint32_t v1, v2;
};
std::vector<int32_t> SmoothingEdgesFromPolygons(const std::vector<int32_t>& groups, unsigned layers,
                                                const std::vector<CPolygon>& polygons,
                                                const std::vector<uint32_t>& cornerVertices,
                                                const std::vector<EdgeKey>& edges);

}  // namespace fbximport
