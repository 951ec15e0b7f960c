// The voxeliser: surface, inside and outside cells of closed, inverted and open cubes against the
// geometry, the grid's size for each accuracy and for flat meshes, its progress, the bone cells,
// the geodesic nearest joints against a Python Dijkstra and the inside cells against Blender's ray
// parity, and the same grid and nearest joints from one thread and from several.
#include "app/preferences/Preferences.h"
#include "app/preferences/SkinWorkshopPreferences.h"
#include "app/services/LogProgressManager.h"
#include "mesh/tests/MeshTestSupport.h"
#include "objectmodel/AccessorBase.h"
#include "skinning/ActionBindSkinEx.h"
#include "skinning/VoxelManager.h"
#include "skinning/tests/VoxelTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <set>
#include <cmath>
#include <limits>

namespace {

using voxeltest::CubeFaces;
using voxeltest::QuadMesh;

// Voxelises small meshes made of cubes and checks the cells, the grid's measures and the nearest
// joints, partly by plain geometry and partly against outside programs. MeshOf makes the mesh,
// Voxelise fills the one shared VoxelManager, and the tests read cells from it by x, y and z. The
// nearest-joint tests go on from there: SearchSegmentVoxels finds the cells of each bone, and
// PropagateNearest spreads from them over the grid. Bone cells belong to the grid they were found
// in, so a new grid needs a new search.
class VoxelManagerTest : public meshtest::MeshFixture {
 protected:
  void TearDown() override {
    // The manager is shared by all tests, so its grid is dropped here, before the base fixture
    // clears up.
    VoxelManager::Release();
    meshtest::MeshFixture::TearDown();
  }
  // The strays are added as vertices that no polygon uses. They widen the box the grid is laid
  // over without adding any surface.
  CMesh* MeshOf(const QuadMesh& quads, const std::vector<Vec4f>& strays = {}) {
    std::vector<Vec4f> positions = quads.positions;
    positions.insert(positions.end(), strays.begin(), strays.end());
    CMesh* mesh = NewMesh("Body", static_cast<uint32_t>(positions.size()), quads.polygons);
    SetMemberValue(mesh, CMesh::__VertexArray, positions);
    Finalize("Place");
    return mesh;
  }
  // The resolution is the number of cells asked for in the whole grid, not along one side. The
  // vertices come back one for each vertex of the mesh, strays included. The pointer returned is
  // the shared manager, so the next call changes what it shows.
  VoxelManager* Voxelise(const CMesh* mesh, int32_t resolution, float progressEnd = 100.f) {
    VoxelManager* manager = VoxelManager::Get();
    uint32_t x = 0, y = 0, z = 0;
    std::vector<Vec4f> vertices;
    manager->ComputeVoxels(*mesh, progressEnd, x, y, z, vertices, resolution);
    EXPECT_EQ(x, manager->GetNbVoxelX());
    EXPECT_EQ(vertices.size(), mesh->GetVertexArray().size());
    return manager;
  }
};

// Stray points around the cube [0, 1]^3 that put the grid's cell walls away from its faces.
const std::vector<Vec4f> kStrays = {Vec4f(-0.73f, -0.61f, -0.52f, 1.f), Vec4f(1.67f, 1.58f, 1.49f, 1.f)};

// What a cell of the unit cube's grid must be: 1 when its closed box meets the cube's surface, 2
// when it lies strictly inside, 0 outside; -1 when a wall lies too close to a face to say.
int ExpectedState(const VoxelManager& m, uint32_t x, uint32_t y, uint32_t z) {
  const uint32_t index[3] = {x, y, z};
  // Both start true and are narrowed axis by axis, because a box meets or lies inside the cube if
  // it does so on all three axes.
  bool meets = true, inside = true;
  for (int a = 0; a < 3; ++a) {
    const float low = m.GetOrigin()[a] + float(index[a]) * m.GetLength();
    const float high = low + m.GetLength();
    // Rounding could put a wall this close to a face on either side, so the cell is left
    // undecided.
    for (float wall : {low, high})
      for (float face : {0.f, 1.f})
        if (std::fabs(wall - face) < 1e-4f) return -1;
    meets = meets && low <= 1.f && high >= 0.f;
    inside = inside && low > 0.f && high < 1.f;
  }
  // Inside is asked first, since an inside cell meets the solid cube as well. A cell that meets
  // the cube without lying inside must touch its surface. With cells of 0.1, one from 0.35 to 0.45
  // on all axes gives 2, and one from -0.05 to 0.05 on x gives 1.
  return inside ? 2 : meets ? 1 : 0;
}

// A grid made where a larger one was (its storage kept) holds exactly the cells, indices and states
// that the same grid made by a fresh voxeliser holds: nothing of the former grid shows through.
TEST_F(VoxelManagerTest, AGridMadeAfterALargerOneEqualsTheSameGridMadeAfresh) {
  CMesh* large = MeshOf(CubeFaces({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 1.f), kStrays);
  CMesh* small = MeshOf(CubeFaces({{0, 0, 0}}, 1.f), kStrays);
  struct Case {
    const char* name;
    int32_t first, second;
  };
  // The first case shrinks the grid from 60000 to 8000 cells. The second makes the same grid
  // twice, where leftovers would fall on exactly the same cells.
  for (const Case& c : {Case{"larger grid first", 60000, 8000}, Case{"equal sizes", 8000, 8000}}) {
    SCOPED_TRACE(c.name);
    // Released first, so that the reference grid is made by a manager without any storage from
    // before.
    VoxelManager::Release();
    Voxelise(small, c.second);
    // The cells are copied by value, because the manager they come from is released below.
    std::vector<Voxel> fresh;
    VoxelManager* m = VoxelManager::Get();
    for (uint32_t x = 0; x < m->GetNbVoxelX(); ++x)
      for (uint32_t y = 0; y < m->GetNbVoxelY(); ++y)
        for (uint32_t z = 0; z < m->GetNbVoxelZ(); ++z) fresh.push_back(m->At(x, y, z));
    const uint32_t counts[3] = {m->GetNbVoxelX(), m->GetNbVoxelY(), m->GetNbVoxelZ()};

    VoxelManager::Release();
    Voxelise(c.first == c.second ? small : large, c.first);
    // No Release stands between these two calls, which is the point: the second grid is made in
    // the storage of the first.
    m = Voxelise(small, c.second);
    ASSERT_EQ(m->GetNbVoxelX(), counts[0]);
    ASSERT_EQ(m->GetNbVoxelY(), counts[1]);
    ASSERT_EQ(m->GetNbVoxelZ(), counts[2]);
    // i runs along with the loops in the order in which fresh was filled, so both sides name the
    // same cell.
    size_t i = 0, mismatches = 0;
    for (uint32_t x = 0; x < counts[0]; ++x)
      for (uint32_t y = 0; y < counts[1]; ++y)
        for (uint32_t z = 0; z < counts[2]; ++z, ++i) {
          const Voxel& cell = m->At(x, y, z);
          // State and indices are compared besides ==, so the check does not rest on which members
          // that operator looks at.
          if (!(cell == fresh[i]) || cell.state != fresh[i].state || cell.x != int32_t(x) ||
              cell.y != int32_t(y) || cell.z != int32_t(z))
            ++mismatches;
        }
    EXPECT_EQ(mismatches, 0u);
    // Two grids without any inside would match too easily, so some interior cells must exist.
    EXPECT_GT(
        std::count_if(fresh.begin(), fresh.end(), [](const Voxel& v) { return v.state == Voxel::Interior; }),
        0);
  }
}

TEST_F(VoxelManagerTest, AClosedCubeHasItsFacesOnTheSurfaceItsInsideFilledAndNothingElse) {
  VoxelManager* m = Voxelise(MeshOf(CubeFaces({{0, 0, 0}}, 1.f), kStrays), 20000);
  ASSERT_FALSE(m->IsEmpty());
  int counts[3] = {0, 0, 0}, compared = 0;
  for (uint32_t x = 0; x < m->GetNbVoxelX(); ++x)
    for (uint32_t y = 0; y < m->GetNbVoxelY(); ++y)
      for (uint32_t z = 0; z < m->GetNbVoxelZ(); ++z) {
        const Voxel& cell = m->At(x, y, z);
        ASSERT_EQ(cell.x, int32_t(x));
        ASSERT_EQ(cell.z, int32_t(z));
        // The state itself serves as the index: 0 for outside, 1 for surface, 2 for interior.
        ++counts[cell.state];
        const int expected = ExpectedState(*m, x, y, z);
        // A wall too close to a face leaves the cell undecided. It is still counted above but not
        // compared.
        if (expected < 0) continue;
        ++compared;
        ASSERT_EQ(cell.state, expected) << x << " " << y << " " << z;
      }
  // Guards against a test that skips nearly everything: of about 20000 cells more than 15000 must
  // have been compared.
  EXPECT_GT(compared, 15000);
  EXPECT_GT(counts[2], 200);
  EXPECT_GT(counts[1], 300);
}

TEST_F(VoxelManagerTest, ACubeWoundInwardsHasNoInside) {
  // The third argument turns the faces inwards. The surface does not depend on that and must still
  // be found, but no cell may count as inside.
  VoxelManager* m = Voxelise(MeshOf(CubeFaces({{0, 0, 0}}, 1.f, true), kStrays), 20000);
  int surface = 0;
  for (uint32_t x = 0; x < m->GetNbVoxelX(); ++x)
    for (uint32_t y = 0; y < m->GetNbVoxelY(); ++y)
      for (uint32_t z = 0; z < m->GetNbVoxelZ(); ++z) {
        ASSERT_NE(m->At(x, y, z).state, Voxel::Interior);
        surface += m->At(x, y, z).state == Voxel::Surface;
      }
  EXPECT_GT(surface, 300);
}

TEST_F(VoxelManagerTest, ACubeWithoutItsPlusXFaceIsFilledByTheOtherAxes) {
  VoxelManager* m = Voxelise(MeshOf(CubeFaces({{0, 0, 0}}, 1.f, false, true), kStrays), 20000);
  int filled = 0;
  for (uint32_t x = 0; x < m->GetNbVoxelX(); ++x)
    for (uint32_t y = 0; y < m->GetNbVoxelY(); ++y)
      for (uint32_t z = 0; z < m->GetNbVoxelZ(); ++z) {
        const int state = m->At(x, y, z).state;
        const float low = m->GetOrigin().x + float(x) * m->GetLength();
        // Nothing beyond where the missing face was.
        if (low > 1.f) {
          ASSERT_EQ(state, Voxel::Useless) << x << " " << y << " " << z;
        }
        // Cells at the missing face are left out, because ExpectedState still takes that face for
        // surface. Cells strictly inside must be filled as if the cube were closed.
        if (ExpectedState(*m, x, y, z) == 2) {
          ASSERT_EQ(state, Voxel::Interior) << x << " " << y << " " << z;
          ++filled;
        }
      }
  EXPECT_GT(filled, 200);
}

TEST_F(VoxelManagerTest, EachAccuracyAsksForItsCellCountAndAFlatMeshStaysWithinIt) {
  CSkinWorkshopPreferences* preferences = CSkinWorkshopPreferences::Find();
  ASSERT_NE(preferences, nullptr);
  // The first three are the settings with counts of their own. 5 is not among them and gets the 7
  // million cells of accuracy 0.
  const struct {
    int32_t accuracy;
    double cells;
  } cases[] = {{0, 7e6}, {1, 15e6}, {2, 30e6}, {5, 7e6}};
  const std::vector<Vec4f> cube = {Vec4f(0, 0, 0, 1), Vec4f(1, 1, 1, 1)};
  // Has no height along z, so its volume is zero and a cell length cannot be had from volume
  // divided by count.
  const std::vector<Vec4f> plane = {Vec4f(0, 0, 0, 1), Vec4f(1, 1, 0, 1)};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.accuracy);
    SetMemberValue(preferences, CSkinWorkshopPreferences::__VoxelAccuracy, c.accuracy);
    const int32_t resolution = VoxelManager::PreferredResolution();
    EXPECT_EQ(resolution, int32_t(c.cells));
    for (const std::vector<Vec4f>* box : {&cube, &plane}) {
      float ox, oy, oz, length;
      uint32_t x, y, z;
      VoxelManager::Get()->ComputeVoxelSize(*box, uint32_t(resolution), ox, oy, oz, x, y, z, length);
      // The first factor is made a double, so the whole product is computed without 32-bit
      // overflow.
      const double product = double(x) * y * z;
      EXPECT_LE(product, c.cells);
      // The count must use nearly all that was asked, at least 98 percent, and may not go over it.
      EXPECT_GT(product, 0.98 * c.cells);
      // The origin lies a little below the box's smallest z, which is 0, so a vertex there falls
      // inside the first cell and not on its wall.
      EXPECT_FLOAT_EQ(oz, -1e-5f);
      if (box == &plane) {
        // The flat mesh gets one layer of cells along z, and the cells asked for go into x and y.
        EXPECT_EQ(z, 1u);
      }
    }
  }
}

// Records every progress value the manager shows.
class ProgressRecorder : public CLogProgressObserver {
 public:
  int GetProgressFilledWidth() const override { return 1 << 30; }
  // The call carries no value, so it is read from the progress manager at that moment.
  void OnUpdateProgress() override { values.push_back(CLogProgressManager::Get()->GetProgress()); }
  std::vector<float> values;
};

TEST_F(VoxelManagerTest, ProgressNeverFallsAndEndsAtItsEnd) {
  const CMesh* mesh = MeshOf(CubeFaces({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 1.f), kStrays);
  ProgressRecorder recorder;
  // Reset before the observer is set, so that neither a value left by earlier work nor this zero
  // is recorded.
  CLogProgressManager::Get()->UpdateProgress(0.f);
  CLogProgressManager::Get()->SetProgressObserver(&recorder);
  Voxelise(mesh, 5000, 20.f);
  // The recorder lives on this function's stack, so the manager must let go of it before the test
  // ends.
  CLogProgressManager::Get()->SetProgressObserver(nullptr);
  // The loop below would pass with no values at all, and back() needs at least one.
  ASSERT_GE(recorder.values.size(), 3u);
  for (size_t i = 1; i < recorder.values.size(); ++i)
    EXPECT_GE(recorder.values[i], recorder.values[i - 1]) << i;
  // Progress stops at the end handed to Voxelise, 20 here and not 100, so the caller can use the
  // rest for its own steps.
  EXPECT_FLOAT_EQ(recorder.values.back(), 20.f);
}

TEST_F(VoxelManagerTest, BonesCoverTheCellsTheyCrossFromTheirStart) {
  // The direction counts: from x = -1 to 2 the bone covers the unit box, from -1 to 0.5 it does
  // not, yet a bone that starts at 0.5 does. Start and end therefore cannot be swapped. A bone of
  // no length is a point, and the box's border belongs to the box.
  const struct {
    Vec4f start, end;
    Vec3f boxMin, boxMax;
    bool covered;
  } cases[] = {
      {Vec4f(0.5f, 0.5f, 0.5f, 1), Vec4f(9, 9, 9, 1), Vec3f(0), Vec3f(1), true},          // starts inside
      {Vec4f(-1, 0.5f, 0.5f, 1), Vec4f(2, 0.5f, 0.5f, 1), Vec3f(0), Vec3f(1), true},      // crosses
      {Vec4f(-1, 0.5f, 0.5f, 1), Vec4f(0.5f, 0.5f, 0.5f, 1), Vec3f(0), Vec3f(1), false},  // ends inside
      {Vec4f(-1, 5, 0.5f, 1), Vec4f(2, 5, 0.5f, 1), Vec3f(0), Vec3f(1), false},           // passes by
      {Vec4f(1, 1, 1, 1), Vec4f(1, 1, 1, 1), Vec3f(0), Vec3f(1), true},   // a point on a corner
      {Vec4f(2, 2, 2, 1), Vec4f(2, 2, 2, 1), Vec3f(0), Vec3f(1), false},  // a point outside
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start.x << " " << c.end.x);
    EXPECT_EQ(VoxelManager::IsBoneInAABB(c.start, c.end, c.boxMin, c.boxMax), c.covered);
  }
}

// A block of cubes with a notch, voxelised and flooded from three bones on one thread and on four:
// the same states and the same nearest joints, bit for bit. Its cross-section of thousands of cells
// makes wavefronts large enough for the threads to share them.
TEST_F(VoxelManagerTest, ThreadedAndSingleThreadedRunsGiveTheSameGridAndNearestJoints) {
  // 27 places less the three with x = 1 and y = 2 leave 24 cubes. The notch runs through the whole
  // depth, so a path between the two arms beside it has to go round.
  std::set<std::array<int, 3>> cubes;
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 3; ++y)
      for (int z = 0; z < 3; ++z)
        if (!(x == 1 && y == 2)) cubes.insert({x, y, z});
  const CMesh* block = MeshOf(CubeFaces(cubes, 1.f));
  // The bones run between centres of cubes and stay in the solid, clear of the notch, so each one
  // has cells to spread from.
  const Vec4f starts[3] = {Vec4f(0.5f, 0.5f, 0.5f, 1), Vec4f(2.5f, 2.5f, 1.5f, 1), Vec4f(0.5f, 2.5f, 2.5f, 1)};
  const Vec4f ends[3] = {Vec4f(2.5f, 0.5f, 0.5f, 1), Vec4f(2.5f, 0.5f, 2.5f, 1), Vec4f(0.5f, 1.5f, 2.5f, 1)};
  std::vector<std::vector<uint8_t>> states;
  std::vector<VoxelManager::NearestGrid> nearest;
  for (unsigned threads : {1u, 4u}) {
    // The count is set on the binding command but also governs the voxeliser, so it must be set
    // before the grid is made.
    CActionBindSkinEx::SetThreadCount(threads);
    VoxelManager* m = Voxelise(block, 400000);
    states.emplace_back();
    for (uint32_t x = 0; x < m->GetNbVoxelX(); ++x)
      for (uint32_t y = 0; y < m->GetNbVoxelY(); ++y)
        for (uint32_t z = 0; z < m->GetNbVoxelZ(); ++z) states.back().push_back(uint8_t(m->At(x, y, z).state));
    std::vector<std::pair<uint16_t, std::vector<Voxel>>> bones(3);
    for (int b = 0; b < 3; ++b) {
      bones[size_t(b)].first = uint16_t(b);
      // Searched again in each round, since the bone's cells must come from the grid just made.
      m->SearchSegmentVoxels(starts[b], {ends[b]}, bones[size_t(b)].second);
    }
    nearest.push_back(m->NewNearestGrid());
    m->PropagateNearest(bones, nearest.back(), 0.f, 10.f);
  }
  // The count is a static setting that would outlast this test. It goes back to 0 ahead of the
  // ASSERT below, which could leave the function early.
  CActionBindSkinEx::SetThreadCount(0);
  ASSERT_GT(std::count(states[0].begin(), states[0].end(), uint8_t(Voxel::Interior)), 100000);
  EXPECT_TRUE(states[0] == states[1]);
  size_t reached = 0, differing = 0;
  for (size_t at = 0; at < nearest[0].size(); ++at) {
    // A joint of 0xFFFF marks a cell that no bone reached.
    reached += nearest[0][at].joint != 0xFFFF;
    // Differences are added up and checked once, so a failure gives one number and not thousands
    // of messages.
    differing += !(nearest[0][at] == nearest[1][at]);
  }
  EXPECT_GT(reached, 100000u);
  EXPECT_EQ(differing, 0u);
}

// The grid's states, the joints' bone cells and the search's result, against a Python Dijkstra.
TEST_F(VoxelManagerTest, NearestJointsEqualAPythonDijkstra) {
  // A 20-cell cube of cells: a 2 x 1 x 1 block of cubes in a widened box.
  VoxelManager* m = Voxelise(MeshOf(CubeFaces({{0, 0, 0}, {1, 0, 0}}, 1.f),
                                    {Vec4f(-0.4f, -0.9f, -0.95f, 1), Vec4f(2.4f, 1.9f, 1.85f, 1)}),
                             8000);
  // The strays stretch the box to 2.8 along each axis, for example from -0.4 to 2.4 on x. A
  // request for 8000 cells then comes out as exactly 20 by 20 by 20.
  ASSERT_EQ(m->GetNbVoxelX() * m->GetNbVoxelY() * m->GetNbVoxelZ(), 8000u);
  const uint32_t nx = m->GetNbVoxelX(), ny = m->GetNbVoxelY(), nz = m->GetNbVoxelZ();
  std::vector<std::pair<uint16_t, std::vector<Voxel>>> bones(3);
  // The third bone is a point outside the cubes, more than one cell away from them. Its own cell
  // is reached at distance 0, but its neighbours are outside cells, which the search does not
  // enter.
  const Vec4f starts[3] = {Vec4f(0.2f, 0.2f, 0.5f, 1), Vec4f(1.8f, 0.5f, 0.2f, 1),
                           Vec4f(-0.3f, 1.5f, 1.5f, 1)};
  const Vec4f ends[3] = {Vec4f(0.2f, 0.8f, 0.5f, 1), Vec4f(1.8f, 0.5f, 0.8f, 1), Vec4f(-0.3f, 1.5f, 1.5f, 1)};
  // Neither in order nor equal to the bones' places in the list, so a mix-up of joint and place
  // would show.
  const uint16_t ids[3] = {4, 1, 7};
  for (int b = 0; b < 3; ++b) {
    bones[size_t(b)].first = ids[b];
    m->SearchSegmentVoxels(starts[b], {ends[b]}, bones[size_t(b)].second);
    ASSERT_FALSE(bones[size_t(b)].second.empty()) << b;
  }
  // What a cell holds before it is reached. The largest float lets the first real distance win,
  // and the cell keeps this pair if none comes.
  const VoxelManager::NearestJoint initial(0xFFFF, std::numeric_limits<float>::max());
  VoxelManager::NearestGrid nearest = m->NewNearestGrid();
  ASSERT_EQ(nearest.size(), size_t(nx) * ny * nz);
  for (const VoxelManager::NearestJoint& cell : nearest) ASSERT_EQ(cell, initial);
  // Copied before the first run, so both runs start alike. The second must not be changed by
  // anything the first left in the manager.
  VoxelManager::NearestGrid again = nearest;
  m->PropagateNearest(bones, nearest, 0.f, 10.f);
  m->PropagateNearest(bones, again, 0.f, 10.f);
  EXPECT_EQ(nearest, again);

  QTemporaryFile input;
  ASSERT_TRUE(input.open());
  {
    QTextStream out(&input);
    out << nx << ' ' << ny << ' ' << nz << '\n';
    // One line of text for each pair of x and y, holding the cells along z. Read in this order,
    // cell x, y, z has the number (x * ny + y) * nz + z, which the script and the comparison below
    // both use.
    for (uint32_t x = 0; x < nx; ++x)
      for (uint32_t y = 0; y < ny; ++y)
        for (uint32_t z = 0; z < nz; ++z) out << m->At(x, y, z).state << (z + 1 == nz ? '\n' : ' ');
    // After the cells comes one line for each bone: the joint, then three indices for each of its
    // cells.
    for (const auto& bone : bones) {
      out << bone.first;
      for (const Voxel& cell : bone.second) out << ' ' << cell.x << ' ' << cell.y << ' ' << cell.z;
      out << '\n';
    }
  }
  // The text stream's scope has ended above, which wrote out what it still held. Closing while it
  // was alive could leave the script a cut file.
  input.close();
  // Runs one search for each joint over the 26 neighbours of a cell, leaving out cells of state 0.
  // A step costs 1, the root of 2 or the root of 3, so distances count cells and not scene units.
  // For each cell it prints the nearest joint, its distance and the gap to the second, or 99 if no
  // other joint got there.
  const char* script =
      "import sys, heapq, math\n"
      "lines = open(sys.argv[1]).read().split('\\n')\n"
      "nx, ny, nz = map(int, lines[0].split())\n"
      "state = [int(v) for l in lines[1:1 + nx * ny] for v in l.split()]\n"
      "idx = lambda x, y, z: (x * ny + y) * nz + z\n"
      "best = [None] * len(state)\n"
      "for l in lines[1 + nx * ny:]:\n"
      "    if not l.strip(): continue\n"
      "    v = list(map(int, l.split())); j = v[0]\n"
      "    seeds = [tuple(v[i:i + 3]) for i in range(1, len(v), 3)]\n"
      "    dist = {}\n"
      "    heap = [(0.0, s) for s in seeds]\n"
      "    for s in seeds: dist[s] = 0.0\n"
      "    while heap:\n"
      "        d, c = heapq.heappop(heap)\n"
      "        if d > dist[c]: continue\n"
      "        for dx in (-1, 0, 1):\n"
      "            for dy in (-1, 0, 1):\n"
      "                for dz in (-1, 0, 1):\n"
      "                    n = (c[0] + dx, c[1] + dy, c[2] + dz)\n"
      "                    if not (0 <= n[0] < nx and 0 <= n[1] < ny and 0 <= n[2] < nz): continue\n"
      "                    if state[idx(*n)] == 0: continue\n"
      "                    nd = d + math.sqrt(abs(dx) + abs(dy) + abs(dz))\n"
      "                    if nd < dist.get(n, math.inf):\n"
      "                        dist[n] = nd; heapq.heappush(heap, (nd, n))\n"
      "    for c, d in dist.items():\n"
      "        i = idx(*c)\n"
      "        best[i] = (best[i] or []) + [(d, j)]\n"
      "for b in best:\n"
      "    if b is None: print('none'); continue\n"
      "    b.sort(key=lambda t: t[0])\n"
      "    gap = b[1][0] - b[0][0] if len(b) > 1 else 99.0\n"
      "    print(b[0][1], '%.9g' % b[0][0], '%.9g' % gap)\n";
  const QString python = QStringLiteral("/usr/bin/python3");
  ASSERT_TRUE(QFileInfo(python).isExecutable()) << "Debian's python3 is missing (Debian package \"python3\")";
  QProcess process;
  process.start(python, {"-c", script, input.fileName()});
  ASSERT_TRUE(process.waitForFinished(120000));
  ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  const QStringList lines =
      QString::fromLatin1(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  // One answer for each cell is needed, since the answers are matched to cells by line number
  // alone.
  ASSERT_EQ(lines.size(), int(nx * ny * nz));
  int reached = 0, decided = 0;
  for (uint32_t x = 0; x < nx; ++x)
    for (uint32_t y = 0; y < ny; ++y)
      for (uint32_t z = 0; z < nz; ++z) {
        const QStringList fields = lines[int((x * ny + y) * nz + z)].split(' ');
        // The manager's own index is used here, so the check does not depend on its order being
        // that of the text file.
        const VoxelManager::NearestJoint& got = nearest[m->IndexOf(m->At(x, y, z))];
        if (fields[0] == "none") {
          ASSERT_EQ(got, initial) << x << " " << y << " " << z;
          continue;
        }
        ++reached;
        ASSERT_NEAR(got.distance, fields[1].toDouble(), 1e-4) << x << " " << y << " " << z;
        // When two joints are almost equally near, rounding decides which one wins, so the joint
        // is compared only if the gap is clear. The distance is checked in either case.
        if (fields[2].toDouble() > 1e-3) {
          ++decided;
          ASSERT_EQ(got.joint, fields[0].toUInt()) << x << " " << y << " " << z;
        }
      }
  EXPECT_GT(reached, 1000);
  // Makes sure that ties are the exception and the joint itself was compared on more than half of
  // the reached cells.
  EXPECT_GT(decided, reached / 2);
}

// Cells inside by the voxeliser against the parity of ray hits in Blender's BVH tree.
TEST_F(VoxelManagerTest, InsideCellsEqualBlendersRayParity) {
  // An L of cubes with a step: not convex, closed.
  const QuadMesh quads =
      CubeFaces({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 0, 1}, {2, 0, 1}}, 0.5f);
  VoxelManager* m = Voxelise(MeshOf(quads), 50000);
  const uint32_t nx = m->GetNbVoxelX(), ny = m->GetNbVoxelY(), nz = m->GetNbVoxelZ();
  QTemporaryFile input;
  ASSERT_TRUE(input.open());
  std::vector<std::array<uint32_t, 3>> asked;
  {
    QTextStream out(&input);
    // Nine significant digits are enough to bring a float back exactly, so Blender works on the
    // same positions.
    out.setRealNumberPrecision(9);
    out << quads.positions.size() << ' ' << quads.polygons.size() << '\n';
    for (const Vec4f& p : quads.positions) out << p.x << ' ' << p.y << ' ' << p.z << '\n';
    for (const auto& polygon : quads.polygons)
      out << polygon[0] << ' ' << polygon[1] << ' ' << polygon[2] << ' ' << polygon[3] << '\n';
    for (uint32_t x = 0; x < nx; ++x)
      for (uint32_t y = 0; y < ny; ++y)
        for (uint32_t z = 0; z < nz; ++z) {
          if (m->At(x, y, z).state == Voxel::Surface) continue;  // cells on the surface straddle it
          // An index names the cell's low corner, so half a cell is added: with origin 0 and
          // length 0.1, index 3 gives 0.35.
          const Vec3f centre = m->GetOrigin() + (Vec3f(x, y, z) + 0.5f) * m->GetLength();
          out << centre.x << ' ' << centre.y << ' ' << centre.z << '\n';
          // Kept in the order of writing, as the script answers with a bare list of digits in that
          // order.
          asked.push_back({x, y, z});
        }
  }
  input.close();
  // Blender takes the script as a file, so it is written out and not passed as text as with
  // Python.
  QTemporaryFile script;
  ASSERT_TRUE(script.open());
  // A ray along +x crosses a closed surface an odd number of times from inside and an even number
  // from outside. After each hit it starts again 1e-5 further on, or it would find the same face
  // over and over.
  script.write(
      "import sys\n"
      "from mathutils import Vector\n"
      "from mathutils.bvhtree import BVHTree\n"
      "lines = open(sys.argv[sys.argv.index('--') + 1]).read().split('\\n')\n"
      "nv, np_ = map(int, lines[0].split())\n"
      "verts = [tuple(map(float, l.split())) for l in lines[1:1 + nv]]\n"
      "polys = [tuple(map(int, l.split())) for l in lines[1 + nv:1 + nv + np_]]\n"
      "tree = BVHTree.FromPolygons(verts, polys, all_triangles=False)\n"
      "d = Vector((1.0, 0.0, 0.0))\n"
      "out = []\n"
      "for l in lines[1 + nv + np_:]:\n"
      "    if not l.strip(): continue\n"
      "    o = Vector(tuple(map(float, l.split())))\n"
      "    hits = 0\n"
      "    while True:\n"
      "        loc, n, i, dist = tree.ray_cast(o, d)\n"
      "        if loc is None: break\n"
      "        hits += 1\n"
      "        o = loc + d * 1e-5\n"
      "    out.append(str(hits % 2))\n"
      "print('PARITY', ' '.join(out))\n");
  // Closing writes out the buffered text. The file itself stays until the object goes, so Blender
  // can still open it.
  script.close();
  const QString blender = QStringLiteral("/usr/bin/blender");
  ASSERT_TRUE(QFileInfo(blender).isExecutable()) << "Blender is missing (Debian package \"blender\")";
  QProcess process;
  // Runs without a window and with factory settings, so the user's own setup has no influence.
  // Blender leaves what follows "--" to the script, which looks for that mark.
  process.start(blender, {"-b", "--factory-startup", "--python", script.fileName(), "--", input.fileName()});
  ASSERT_TRUE(process.waitForFinished(300000));
  const QString output = QString::fromLatin1(process.readAllStandardOutput());
  // Blender prints lines of its own too, so the answer is found by its mark. The 7 below is the
  // length of that mark with its space.
  const int at = output.indexOf("PARITY ");
  ASSERT_GE(at, 0) << output.toStdString() << process.readAllStandardError().toStdString();
  const QStringList parity = output.mid(at + 7).section('\n', 0, 0).split(' ', Qt::SkipEmptyParts);
  // Checked before the loop, which uses one index for both lists.
  ASSERT_EQ(parity.size(), int(asked.size()));
  int inside = 0;
  for (size_t i = 0; i < asked.size(); ++i) {
    const auto& c = asked[i];
    const bool interior = m->At(c[0], c[1], c[2]).state == Voxel::Interior;
    ASSERT_EQ(interior, parity[int(i)] == "1") << c[0] << " " << c[1] << " " << c[2];
    inside += interior;
  }
  // Two results without any inside would agree as well, so a good number of interior cells is
  // required.
  EXPECT_GT(inside, 1000);
}

}  // namespace
