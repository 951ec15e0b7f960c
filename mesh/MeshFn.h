#pragma once
// Walks over the edge graph of a mesh: vertex loops, the groups of vertices around a set, and the
// flood of a selection over its connected pieces. Each works on neighbour lists as
// CMesh::GetVertexNeighbourConnexions gives them (per vertex, the vertices an edge joins to it).

#include "objectmodel/ValueTypes.h"

#include <cstdint>
#include <set>
#include <vector>

class CMeshFn {
 public:
  using NeighbourLists = std::vector<std::vector<uint32_t>>;

  // Walks from `from` away from `awayFrom`, each step to the neighbour that continues the
  // direction most straightly (positions compared in x, y, z), appending every vertex reached to
  // `ring`, until the walk reaches `closeOn`: true. False when the walk meets a dead end (no
  // neighbour ahead, within 90 degrees of the direction), comes back to a vertex of `ring` other
  // than `closeOn`, or names a vertex without position; `ring` then holds the vertices walked.
  static bool GetRing(uint32_t from, uint32_t awayFrom, uint32_t closeOn, const std::vector<Vec4f>& positions,
                      const NeighbourLists& neighbours, std::vector<uint32_t>& ring);

  // Appends to `groups` the connected groups (over the neighbour lists) of the vertices that
  // neighbour `set` and are neither in `set` nor in `excluded`, ordered by their smallest vertex.
  static void GetVerticesNeighbourGroup(const std::set<uint32_t>& set, const NeighbourLists& neighbours,
                                        std::vector<std::set<uint32_t>>& groups,
                                        const std::set<uint32_t>& excluded);

  // The vertices not in `selected` that the edges connect to a vertex of `selected`: the
  // selection flooded over the pieces it touches. One breadth-first walk from every selected
  // vertex. Neighbours beyond `selected`'s size are ignored.
  static std::vector<bool> FloodMarks(const std::vector<bool>& selected, const NeighbourLists& neighbours);
};
