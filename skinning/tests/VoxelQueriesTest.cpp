// The voxel grid's queries on voxelised blocks and bars: clamped lookups, radius floods (shell,
// direction), lines, the nearest non-useless cell and its order, local maxima along a bar, means,
// closest and farthest choices and the local-farthest filter.
#include "mesh/Mesh.h"
#include "mesh/tests/MeshTestSupport.h"
#include "objectmodel/AccessorBase.h"
#include "skinning/VoxelManager.h"
#include "skinning/tests/VoxelTestSupport.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>

namespace {

// Each test calls Voxelise once and then queries the shared manager it returns. The cells belong
// to that manager, so the Voxel pointers a test holds are good until TearDown releases it.
class VoxelQueriesTest : public meshtest::MeshFixture {
 protected:
  // The manager goes first, while the mesh it was computed from still exists, and the next test
  // starts from a fresh grid.
  void TearDown() override {
    VoxelManager::Release();
    meshtest::MeshFixture::TearDown();
  }
  // Voxelises the unit cubes `cubes` scaled by `size` at about `resolution` cells.
  // Stray points widen the grid beyond the block, leaving useless cells around it.
  VoxelManager* Voxelise(const std::set<std::array<int, 3>>& cubes, float size, int32_t resolution,
                         bool strays = false) {
    const voxeltest::QuadMesh quads = voxeltest::CubeFaces(cubes, size);
    std::vector<Vec4f> positions = quads.positions;
    if (strays) {
      // The strays come after the quad corners and belong to no polygon, so the polygon indices
      // stay valid. They scale with `size` but not with the number of cubes: they surround a
      // single cube, whereas a longer block would reach past 1.67 * size.
      positions.emplace_back(-0.73f * size, -0.61f * size, -0.52f * size, 1.f);
      positions.emplace_back(1.67f * size, 1.58f * size, 1.49f * size, 1.f);
    }
    CMesh* mesh = NewMesh("Block", static_cast<uint32_t>(positions.size()), quads.polygons);
    SetMemberValue(mesh, CMesh::__VertexArray, positions);
    Finalize("Place");
    VoxelManager* manager = VoxelManager::Get();
    uint32_t x = 0, y = 0, z = 0;
    std::vector<Vec4f> vertices;
    // The counts and vertices written here are dropped. The resolution is just a target, so the
    // tests ask the manager for the real cell counts instead of assuming them.
    manager->ComputeVoxels(*mesh, 100.f, x, y, z, vertices, resolution);
    return manager;
  }
  // Gives n * n * n cubes. Faces shared by two cubes are left out later by CubeFaces, so Block(1)
  // ends as 6 quads and Block(2) as 24, not 48.
  static std::set<std::array<int, 3>> Block(int n) {
    std::set<std::array<int, 3>> cubes;
    for (int x = 0; x < n; ++x)
      for (int y = 0; y < n; ++y)
        for (int z = 0; z < n; ++z) cubes.insert({x, y, z});
    return cubes;
  }
  // The middle cell of the grid.
  static const Voxel* Middle(const VoxelManager* m) {
    // Integer division picks the upper of the two middle cells when a count is even: 20 cells give
    // index 10.
    return m->GetVoxel(static_cast<int32_t>(m->GetNbVoxelX() / 2), static_cast<int32_t>(m->GetNbVoxelY() / 2),
                       static_cast<int32_t>(m->GetNbVoxelZ() / 2));
  }
};

TEST_F(VoxelQueriesTest, ClampedLookupsStayInTheGridAndCentresMatchTheirCells) {
  const VoxelManager* m = Voxelise(Block(1), 1.f, 8000);
  const Vec3f origin = m->GetOrigin();
  EXPECT_EQ(m->GetVoxelFromPosition(origin - Vec3f(5.f), true), m->GetVoxel(0, 0, 0));
  const Voxel* far = m->GetVoxelFromPosition(Vec3f(50.f, 0.5f, 0.5f), true);
  // Accepts the last column or the one before it: with 22 columns, x may be 20 or 21.
  EXPECT_GE(far->x + 2, static_cast<int32_t>(m->GetNbVoxelX()));
  // A cell's approximate position must lead back to the same cell without clamping, at the grid's
  // corner as well as inside.
  for (const Voxel* cell : {m->GetVoxel(0, 0, 0), Middle(m), m->GetVoxel(1, 2, 3)}) {
    EXPECT_EQ(m->GetVoxelFromPosition(m->GetApproximatePosition(cell), false), cell);
    EXPECT_FLOAT_EQ(m->GetEuclideanDistanceToPosition(cell, m->GetApproximatePosition(cell)), 0.f);
  }
}

TEST_F(VoxelQueriesTest, RadiusFloodsGiveTheCentreTheShellAndOnlyForwardCells) {
  const VoxelManager* m = Voxelise(Block(1), 1.f, 8000);
  const Voxel* center = Middle(m);
  ASSERT_EQ(center->state, Voxel::Interior);
  const float L = m->GetLength();
  VoxelManager::VoxelSet only;
  // A radius of 0 still yields the centre itself, so callers get a non-empty set from a
  // non-useless centre.
  m->GetNonUselessVoxelsInRadius(only, center, 0.f, false, false, nullptr);
  EXPECT_EQ(only, VoxelManager::VoxelSet{center});

  VoxelManager::VoxelSet shell;
  m->GetNonUselessVoxelsInRadius(shell, center, 2.f * L, true, false, nullptr);
  ASSERT_FALSE(shell.empty());
  for (const Voxel* cell : shell) {
    // Dividing by the cell length measures the distance in cells. A shell of radius 2 takes 1.5 to
    // 2.5: the offset (1, 1, 1) at 1.73 fits, while (1, 1, 0) at 1.41 and (2, 2, 0) at 2.83 do
    // not. The small tolerance absorbs float rounding.
    const float d = glm::length(m->GetApproximatePosition(cell) - m->GetApproximatePosition(center)) / L;
    EXPECT_GE(d, 1.5f - 1e-4f);
    EXPECT_LT(d, 2.5f + 1e-4f);
  }

  VoxelManager::VoxelSet ahead;
  const Vec3f up(0.f, 1.f, 0.f);
  m->GetNonUselessVoxelsInRadius(ahead, center, 3.f * L, false, true, &up);
  // More than the centre must come back, or the loop below would prove nothing about direction.
  // Cells level with the centre count as forward, hence GE.
  ASSERT_GT(ahead.size(), 1u);
  for (const Voxel* cell : ahead) EXPECT_GE(cell->y, center->y);
}

TEST_F(VoxelQueriesTest, ALineWithNothingBeforeLeavesTheStartOutAndRunsToItsEnd) {
  const VoxelManager* m = Voxelise(Block(1), 1.f, 8000);
  const Voxel* start = Middle(m);
  const float L = m->GetLength();
  VoxelManager::VoxelSet line;
  // Nothing before the start and 3.2 cells after it: three whole steps fit, and the extra 0.2
  // keeps rounding from losing the third. The size together with the bounds below pins the result
  // to x + 1, x + 2 and x + 3 in the same row.
  m->GetVoxelsInLine(line, start, 'x', 0.f, 3.2f * L, true);
  EXPECT_EQ(line.count(start), 0u);
  EXPECT_EQ(line.size(), 3u);
  for (const Voxel* cell : line) {
    EXPECT_EQ(cell->y, start->y);
    EXPECT_EQ(cell->z, start->z);
    EXPECT_GT(cell->x, start->x);
    EXPECT_LE(cell->x, start->x + 3);
  }
  // Through the whole block: the run stops at the first useless cell.
  VoxelManager::VoxelSet run;
  m->GetVoxelsInLine(run, start, 'x', 100.f, 100.f, true);
  for (const Voxel* cell : run) EXPECT_NE(cell->state, Voxel::Useless);
  // A start that is already non-useless is its own answer.
  EXPECT_EQ(m->GetClosestNonUselessVoxelInLine(*start, 'x'), start);
}

TEST_F(VoxelQueriesTest, TheNearestNonUselessCellIsTheFirstOfItsBlockInXYZOrder) {
  const VoxelManager* m = Voxelise(Block(1), 1.f, 8000, true);
  // Looked up by position because the strays decide where the grid's middle lies, while (0.5, 0.5,
  // 0.5) is the cube's centre in any grid.
  const Voxel* inside = m->GetVoxelFromPosition(Vec3f(0.5f), false);
  ASSERT_NE(inside->state, Voxel::Useless);
  EXPECT_EQ(m->GetClosestNonUselessVoxelInSphere(*inside), inside);
  // Every useless cell next to the surface: the answer is the first non-useless cell of its block.
  int checked = 0;
  for (int32_t x = 0; x < static_cast<int32_t>(m->GetNbVoxelX()); ++x)
    for (int32_t y = 0; y < static_cast<int32_t>(m->GetNbVoxelY()); ++y)
      for (int32_t z = 0; z < static_cast<int32_t>(m->GetNbVoxelZ()); ++z) {
        const Voxel* cell = m->GetVoxel(x, y, z);
        if (cell->state != Voxel::Useless) continue;
        const Voxel* first = nullptr;
        // `!first` in all three conditions ends the whole scan at the first hit, so the lowest x
        // wins, then the lowest y, then z. Distance plays no part within the block: for cell (5,
        // 5, 5), a diagonal neighbour (4, 4, 6) is expected before the adjacent (4, 5, 5). The max
        // and min keep the block inside the grid at its borders.
        for (int32_t i = std::max(x - 1, 0); i <= std::min<int32_t>(x + 1, m->GetNbVoxelX() - 1) && !first;
             ++i)
          for (int32_t j = std::max(y - 1, 0); j <= std::min<int32_t>(y + 1, m->GetNbVoxelY() - 1) && !first;
               ++j)
            for (int32_t k = std::max(z - 1, 0);
                 k <= std::min<int32_t>(z + 1, m->GetNbVoxelZ() - 1) && !first; ++k)
              if (m->GetVoxel(i, j, k)->state != Voxel::Useless) first = m->GetVoxel(i, j, k);
        // With no non-useless cell among the direct neighbours, the answer lies further out and
        // this block cannot predict it.
        if (!first) continue;
        ++checked;
        EXPECT_EQ(m->GetClosestNonUselessVoxelInSphere(*cell), first);
      }
  EXPECT_GT(checked, 0);
}

TEST_F(VoxelQueriesTest, TheLocalMaximumAlongABarIsOnItsFarEnd) {
  std::set<std::array<int, 3>> bar;
  // Eight cubes in a row span x from 0 to 8; their inner faces cancel, leaving one closed bar of
  // 34 quads.
  for (int x = 0; x < 8; ++x) bar.insert({x, 0, 0});
  const VoxelManager* m = Voxelise(bar, 1.f, 20000);
  // The bar's first non-useless cell on the middle line.
  const int32_t y = static_cast<int32_t>(m->GetNbVoxelY() / 2),
                z = static_cast<int32_t>(m->GetNbVoxelZ() / 2);
  // The search begins in column 0 and runs along x, so it enters the bar at its near end and the
  // maximum has the full length to climb.
  const Voxel* start = m->GetClosestNonUselessVoxelInLine(*m->GetVoxel(0, y, z), 'x');
  ASSERT_NE(start->state, Voxel::Useless);
  // The expected column is found independently, by scanning the whole grid for the largest x
  // holding a non-useless cell.
  int32_t last = 0;
  for (int32_t x = 0; x < static_cast<int32_t>(m->GetNbVoxelX()); ++x)
    for (int32_t j = 0; j < static_cast<int32_t>(m->GetNbVoxelY()); ++j)
      for (int32_t k = 0; k < static_cast<int32_t>(m->GetNbVoxelZ()); ++k)
        if (m->GetVoxel(x, j, k)->state != Voxel::Useless) last = std::max(last, x);
  Vec3f tip(0.f);
  m->GetLocalMaximumInADirection(start, Vec3f(1.f, 0.f, 0.f), tip);
  // Only x is compared, since all cells of the end face are equally far along the direction.
  EXPECT_EQ(m->GetVoxelFromPosition(tip, false)->x, last);
}

TEST_F(VoxelQueriesTest, MeansClosestChoicesAndTheFarthestFilterFollowTheirTieRules) {
  const VoxelManager* m = Voxelise(Block(1), 1.f, 8000);
  const Voxel* center = Middle(m);
  VoxelManager::VoxelSet surface;
  for (int32_t x = 0; x < static_cast<int32_t>(m->GetNbVoxelX()); ++x)
    if (m->GetVoxel(x, center->y, center->z)->state == Voxel::Surface)
      surface.insert(m->GetVoxel(x, center->y, center->z));
  ASSERT_FALSE(surface.empty());
  // With true, surface cells do not count, so this set leaves nothing to average and each
  // coordinate is NaN. Callers must test for that before using the mean.
  const Vec3f mean = m->GetMeanPositionFromVoxels(surface, true);
  EXPECT_TRUE(std::isnan(mean.x) && std::isnan(mean.y) && std::isnan(mean.z));
  EXPECT_FALSE(std::isnan(m->GetMeanPositionFromVoxels(surface, false).x));

  // Two cells on either side of the centre: equally far; the first of the list wins both ways.
  const Voxel* left = m->GetVoxel(center->x - 1, center->y, center->z);
  const Voxel* right = m->GetVoxel(center->x + 1, center->y, center->z);
  const Vec3f at = m->GetApproximatePosition(center);
  EXPECT_EQ(m->GetClosestOrFurthestVoxelToPosition({left, right}, at, true), left);
  EXPECT_EQ(m->GetClosestOrFurthestVoxelToPosition({right, left}, at, false), right);
  EXPECT_EQ(m->GetClosestOrFurthestVoxelToPosition({}, at, true), nullptr);
  // The farthest search needs a distance above 0, so a lone candidate lying on the position itself
  // gives null, just like an empty list.
  EXPECT_EQ(m->GetClosestOrFurthestVoxelToPosition({center}, at, false), nullptr);

  // The centre's neighbour is farther from the left cell than the centre: the centre goes.
  VoxelManager::VoxelList list{center};
  // The list is filtered in place. Seen from the left cell, the centre is 1 cell away and the
  // right cell 2, so the centre is not the farthest of its surroundings.
  m->KeepFarthestFromVoxelsInRadiusFromPosition(list, 2.f * m->GetLength(), m->GetApproximatePosition(left));
  EXPECT_TRUE(list.empty());
  // The search covers the cells around the first position and picks the one closest to the second;
  // the right cell is 1 cell from the centre, inside the radius of 2.
  EXPECT_EQ(m->GetClosestVoxelToPositionInRadius(at, m->GetApproximatePosition(right), 2.f * m->GetLength()),
            right);
}

}  // namespace
