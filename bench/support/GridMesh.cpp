/*
 * Turns a vertex grid into quads, writing the corner list and the polygons that index it.
 */
#include "bench/support/GridMesh.h"

#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"

#include <vector>

void SetGridQuads(CMesh* mesh, uint32_t side) {
  std::vector<uint32_t> corners;
  std::vector<CPolygon> quads;
  for (uint32_t y = 0; y + 1 < side; ++y)
    for (uint32_t x = 0; x + 1 < side; ++x) {
      CPolygon quad;
      // Corners are not shared: with side 3 the first quad takes corners 0 to 3 (vertices 0, 1, 4,
      // 3), the second 4 to 7.
      for (uint32_t v : {y * side + x, y * side + x + 1, (y + 1) * side + x + 1, (y + 1) * side + x}) {
        quad.IndexArray.push_back(static_cast<uint32_t>(corners.size()));
        corners.push_back(v);
      }
      quads.push_back(quad);
    }
  SetMemberValue(mesh, CMesh::__VertexIArray, corners);
  SetMemberValue(mesh, CMesh::__PolygonArray, quads);
}
