#pragma once
// Closed meshes made of unit cubes for the voxeliser's tests and benchmarks: the outer faces of a
// set of cubes as quads, wound outwards (or inwards), with stray vertices that widen the grid.

#include "objectmodel/ValueTypes.h"

#include <array>
#include <set>
#include <vector>

namespace voxeltest {

struct QuadMesh {
  std::vector<Vec4f> positions;
  std::vector<std::vector<uint32_t>> polygons;  // vertex indices
};

// The faces of the cubes [c, c + 1] for every c of `cubes` (integer corners) that no other cube
// of the set covers, scaled by `size`; `skipPlusX` leaves out the +x faces, `inward` reverses
// every face.
QuadMesh CubeFaces(const std::set<std::array<int, 3>>& cubes, float size, bool inward = false,
                   bool skipPlusX = false);

}  // namespace voxeltest
