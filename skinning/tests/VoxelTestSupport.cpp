/*
 * Builds the outer skin of a set of unit cubes by trying six tabulated faces per cube and keeping
 * those with no cube on the other side. Each kept face becomes one quad with four vertices of its
 * own, so corners are repeated, never shared.
 */
#include "skinning/tests/VoxelTestSupport.h"

namespace voxeltest {

QuadMesh CubeFaces(const std::set<std::array<int, 3>>& cubes, float size, bool inward, bool skipPlusX) {
  QuadMesh mesh;
  // Per face: the direction to the neighbour and the four corners (offsets of the unit cube),
  // counter-clockwise seen from outside.
  struct Face {
    std::array<int, 3> towards;
    std::array<std::array<int, 3>, 4> corners;
  };
  static const Face kFaces[] = {
      {{-1, 0, 0}, {{{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}}},
      {{1, 0, 0}, {{{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}}},
      {{0, -1, 0}, {{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}}},
      {{0, 1, 0}, {{{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}}}},
      {{0, 0, -1}, {{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}}},
      {{0, 0, 1}, {{{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}}},
  };
  for (const std::array<int, 3>& cube : cubes)
    for (const Face& face : kFaces) {
      if (skipPlusX && face.towards[0] == 1) continue;
      const std::array<int, 3> next = {cube[0] + face.towards[0], cube[1] + face.towards[1],
                                       cube[2] + face.towards[2]};
      // Cubes (0, 0, 0) and (1, 0, 0) each lose the face between them, leaving 10 quads of 12.
      if (cubes.count(next)) continue;
      std::vector<uint32_t> polygon;
      for (const std::array<int, 3>& corner : face.corners) {
        // The index is taken before the position is appended, so it names the vertex added next.
        polygon.push_back(static_cast<uint32_t>(mesh.positions.size()));
        mesh.positions.emplace_back(float(cube[0] + corner[0]) * size, float(cube[1] + corner[1]) * size,
                                    float(cube[2] + corner[2]) * size, 1.f);
      }
      // Swapping the second and fourth corners turns 0, 1, 2, 3 into 0, 3, 2, 1: the same quad
      // wound the other way.
      if (inward) std::swap(polygon[1], polygon[3]);
      mesh.polygons.push_back(polygon);
    }
  return mesh;
}

}  // namespace voxeltest
