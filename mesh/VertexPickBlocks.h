#pragma once
// The prefilter of front-and-back vertex picking: a mesh's vertices in blocks of nearby vertices
// (bind positions in Morton order), each with the bounds of its bind positions, the joints that
// move it and the range of each joint's share of the weight. A deformed vertex is the weighted
// average of its bind position moved by each of its joints; with weights of one sign it lies
// within the box's image under the average of the joints at the middle of their ranges, widened by
// what the ranges allow the other joints to pull. Projected, that box bounds every vertex of the
// block on screen: a block wholly outside the pick's region is skipped, one wholly inside is taken
// whole, and only the others are deformed and projected vertex by vertex. Built from the mesh alone.

#include "mesh/VertexPick.h"
#include "mesh/VertexWeightArray.h"
#include "objectmodel/ValueTypes.h"

#include <cstdint>
#include <utility>
#include <vector>

class CMesh;

namespace vertexpick {

struct VertexBlocks {
  struct Block {
    Vec3f low{0.f}, high{0.f};      // bounds of the bind positions
    uint32_t first = 0, count = 0;  // its vertices: order[first, first + count)
    // Its joints: joints[firstJoint, firstJoint + jointCount), with the least and greatest share
    // of the vertices' weight each takes (0 for a vertex it does not move).
    uint32_t firstJoint = 0, jointCount = 0;
    // Tested vertex by vertex only: a negative weight, a vertex left unskinned (no weight, or past
    // the weights), a fourth component other than 1, a coordinate that is not finite.
    bool exact = false;
    // Its smaller blocks, blocks[firstChild, firstChild + childCount), which share its vertices
    // among them; none for the smallest.
    uint32_t firstChild = 0, childCount = 0;
    // Its vertices' indices as runs of consecutive indices, runs[firstRun, firstRun + runCount):
    // a block taken whole sets its bits run by run. The smallest blocks' runs, in increasing
    // order within each, follow one another as the blocks do; a larger block's are its children's.
    uint32_t firstRun = 0, runCount = 0;
  };
  // Every block, the smallest first; the largest, which together hold every vertex, from
  // firstLargest on.
  std::vector<Block> blocks;
  uint32_t firstLargest = 0;
  std::vector<uint32_t> order;
  std::vector<std::pair<uint32_t, uint32_t>> runs;  // (first index, length)
  // The vertices' bind positions and influences in `order`, so that the blocks tested vertex by
  // vertex read them in sequence: the influences of order[k] are influences[influenceFirst[k],
  // influenceFirst[k + 1]); weighted[k] is 0 for a vertex past the weights (or without weights).
  std::vector<Vec4f> positions;
  std::vector<uint32_t> influenceFirst;
  std::vector<CVertexWeight> influences;
  std::vector<uint8_t> weighted;
  std::vector<uint32_t> joints;
  std::vector<float> shareLow, shareHigh;
};

// Blocks of at most `blockSize` vertices of `vertices`, weighted by `weights` (null: not skinned),
// grouped `fanOut` at a time into larger blocks, level after level, until at most `fanOut` remain.
VertexBlocks BuildVertexBlocks(const std::vector<Vec4f>& vertices,
                               const std::vector<CVertexWeightArray>* weights, uint32_t blockSize = 16,
                               uint32_t fanOut = 16);

// PickFrontAndBack over the deformed positions of `mesh` (its transform, hidden-vertex data and
// blendshape influences brought up to date by the caller) projected by `screen` with the pixel
// offset (left, top): same bits and same `nearest`, without deforming the vertices of blocks that
// lie wholly in or out of the region.
bool PickMeshFrontAndBack(CMesh& mesh, const glm::mat4& screen, int left, int top, const Region& region,
                          const CLassoRows* lasso, float& nearest, std::vector<bool>& bits);

}  // namespace vertexpick
