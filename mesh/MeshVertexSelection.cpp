// The mesh's side of vertex selection: neighbour lists and the hidden-vertex filter.

#include "mesh/Mesh.h"

void CMesh::GetVertexNeighbourConnexions(std::vector<std::vector<uint32_t>>& out) {
  out.clear();
  DoUpdateMemberValue(__VertexArray);
  const size_t count = _vertexArray.size();
  out.resize(count);
  for (const CEdge& edge : GetEdgeArray()) {
    // An edge naming no vertex, or one past the vertices, joins nothing.
    if (edge.Vertex1 >= count || edge.Vertex2 >= count) continue;
    out[edge.Vertex1].push_back(edge.Vertex2);
    out[edge.Vertex2].push_back(edge.Vertex1);
  }
}

bool CMesh::ClearSelectedVerticesNotVisibleAndCheckThereIsOneToSelect(std::vector<bool>& bits) {
  DoUpdateMemberValue(__SavedSelectedVerticesToHide);
  if (bits.empty()) return false;
  if (HasHiddenVertices()) {
    UpdateHiddenVerticesData();
    const std::vector<uint32_t>& remap = _visibleVertexRemap;
    for (size_t v = 0; v < bits.size() && v < remap.size(); ++v)
      if (remap[v] == 0xFFFFFFFFu) bits[v] = false;
  }
  for (bool bit : bits)
    if (bit) return true;
  return false;
}
