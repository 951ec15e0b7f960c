// The block prefilter of front-and-back vertex picks against the plain path it stands in for
// (skin every vertex, project it, test it): the same bits and the same nearest distance for
// rectangles, clicks and lassos, on meshes whose blocks can and cannot be bounded, and after the
// vertices and weights change.

#include "mesh/VertexPickBlocks.h"

#include "mesh/Mesh.h"
#include "mesh/MeshDrawCaches.h"
#include "mesh/tests/MeshTestSupport.h"
#include "objectmodel/AccessorBase.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

namespace {

using namespace vertexpick;

constexpr uint32_t kSide = 40;
constexpr int kWidth = 320, kHeight = 180;

// A grid of kSide x kSide vertices over [-1, 1] x [0, 2], skinned to a root and a tip joint that
// is moved and turned, seen by a perspective camera.
class VertexPickBlocksTest : public meshtest::MeshFixture {
 protected:
  void SetUp() override {
    MeshFixture::SetUp();
    _character = NewCharacter("Rig");
    _root = Joint("Root", _character, Vec3f(0.f));
    _tip = Joint("Tip", _root, Vec3f(0.f, 1.f, 0.f));
    _mesh = NewMesh("Skin", kSide * kSide, {}, _character);
    std::vector<Vec4f> vertices(size_t(kSide) * kSide);
    for (uint32_t y = 0; y < kSide; ++y)
      for (uint32_t x = 0; x < kSide; ++x)
        vertices[size_t(y) * kSide + x] =
            Vec4f(float(x) / (kSide - 1) * 2.f - 1.f, float(y) / (kSide - 1) * 2.f, 0.f, 1.f);
    _mesh->SetVertexArray(vertices);
    std::vector<CVertexWeightArray> weights(vertices.size());
    for (size_t v = 0; v < vertices.size(); ++v) {
      const float w = vertices[v].y / 2.f;
      weights[v].WeightArray = {CVertexWeight(0, 1.f - w), CVertexWeight(1, w)};
    }
    _mesh->SetSkinned(true);
    SetMemberValue(_mesh, CMesh::__SkinWeightArray, weights);
    SetMemberValue(_mesh, CMesh::__BindPose, CCharacterPose::BuildPoseFromRefPoseState(_character));
    Finalize();
    Pose(0.4f);
    Look(glm::vec3(0.f, 1.f, 3.f));
  }

  void Pose(float angle) {
    _root->SetRenderGTM(Mat4f(1.f));
    _tip->SetRenderGTM(glm::translate(Mat4f(1.f), Vec3f(0.3f, 1.f, 0.f)) *
                       glm::rotate(Mat4f(1.f), angle, Vec3f(0.f, 0.f, 1.f)));
    _mesh->ComputeTransform(CMesh::CurrentDrawnFrame);
  }

  void Look(const glm::vec3& eye) {
    const glm::mat4 projection = glm::perspective(0.8f, float(kWidth) / float(kHeight), 0.1f, 100.f);
    const glm::mat4 view = glm::lookAt(eye, glm::vec3(0.f, 1.f, 0.f), glm::vec3(0.f, 1.f, 0.f));
    _screen = ScreenMatrix(kWidth, kHeight, projection, view, _mesh->GetRenderGTM());
  }

  // The pick both ways, with the same starting nearest distance; the bits and the distances agree.
  void ExpectSamePick(const Region& region, const std::vector<QPoint>& lasso, float nearest = INFINITY) {
    const CLassoRows rows(lasso);
    const CLassoRows* lassoRows = lasso.empty() ? nullptr : &rows;
    std::vector<Vec4f> deformed;
    _mesh->ComputeSkinnedVertexArray(deformed);
    std::vector<glm::vec4> projected(deformed.size());
    for (size_t v = 0; v < deformed.size(); ++v) projected[v] = ComputeScreenPosition(deformed[v], _screen, 5, 7);
    float plainNearest = nearest, blockNearest = nearest;
    std::vector<bool> plain, blocks;
    const bool plainAny = PickFrontAndBack(projected, region, lassoRows, plainNearest, plain);
    const bool blockAny = PickMeshFrontAndBack(*_mesh, _screen, 5, 7, region, lassoRows, blockNearest, blocks);
    ASSERT_EQ(blocks, plain);
    EXPECT_EQ(blockAny, plainAny);
    EXPECT_EQ(blockNearest, plainNearest);
    _picked += size_t(std::count(plain.begin(), plain.end(), true));
  }

  // Rectangles, clicks and lassos spread over the view.
  void ExpectSamePicks(uint32_t seed) {
    std::mt19937 random(seed);
    for (int round = 0; round < 60; ++round) {
      SCOPED_TRACE(round);
      const QPoint start(int(random() % (kWidth + 40)) - 20, int(random() % (kHeight + 40)) - 20);
      const QPoint end(int(random() % (kWidth + 40)) - 20, int(random() % (kHeight + 40)) - 20);
      ExpectSamePick(MakeRegion(start, end, {}, 10), {});
      ExpectSamePick(MakeRegion(start, start, {}, 10), {});
      // A click whose nearest distance is already taken by another mesh.
      ExpectSamePick(MakeRegion(start, start, {}, 10), {}, 0.7f);
      std::vector<QPoint> lasso;
      const int corners = 3 + int(random() % 40);
      const double r0 = 10 + random() % 80;
      for (int c = 0; c < corners; ++c) {
        const double a = 6.283185307179586 * c / corners;
        const double r = r0 * (0.5 + double(random() % 100) / 100.0);
        lasso.emplace_back(start.x() + int(r * std::cos(a)), start.y() + int(0.8 * r * std::sin(a)));
      }
      ExpectSamePick(MakeRegion({}, {}, lasso, 10), lasso);
    }
  }

  void SetWeights(const std::vector<CVertexWeightArray>& weights) {
    SetMemberValue(_mesh, CMesh::__SkinWeightArray, weights);
    Finalize();
    _mesh->ComputeTransform(CMesh::CurrentDrawnFrame);
  }

  CCharacter* _character = nullptr;
  CJoint* _root = nullptr;
  CJoint* _tip = nullptr;
  CMesh* _mesh = nullptr;
  glm::mat4 _screen{1.f};
  size_t _picked = 0;
};

TEST_F(VertexPickBlocksTest, PicksTheSameVerticesAsSkinningEveryVertex) {
  ExpectSamePicks(1);
  EXPECT_GT(_picked, 10000u);  // the cases do pick
  // Another pose, and an eye inside the grid's reach: blocks beside and behind the eye.
  Pose(-1.2f);
  Look(glm::vec3(0.2f, 1.f, 0.05f));
  ExpectSamePicks(2);
}

TEST_F(VertexPickBlocksTest, BlocksThatCannotBeBoundedAreTestedVertexByVertex) {
  struct Case {
    const char* name;
    void (*change)(std::vector<CVertexWeightArray>&, std::vector<Vec4f>&);
  } const cases[] = {
      {"a negative weight", [](std::vector<CVertexWeightArray>& w, std::vector<Vec4f>&) {
         for (size_t v = 0; v < w.size(); v += 7) w[v].WeightArray = {CVertexWeight(0, 1.6f), CVertexWeight(1, -0.6f)};
       }},
      {"no weight", [](std::vector<CVertexWeightArray>& w, std::vector<Vec4f>&) {
         for (size_t v = 0; v < w.size(); v += 5) w[v].WeightArray.clear();
       }},
      {"weights of a missing joint", [](std::vector<CVertexWeightArray>& w, std::vector<Vec4f>&) {
         for (size_t v = 0; v < w.size(); v += 3) w[v].WeightArray = {CVertexWeight(9, 1.f)};
       }},
      {"fewer weights than vertices", [](std::vector<CVertexWeightArray>& w, std::vector<Vec4f>&) {
         w.resize(w.size() / 2);
       }},
      {"a fourth component other than 1", [](std::vector<CVertexWeightArray>&, std::vector<Vec4f>& p) {
         for (size_t v = 0; v < p.size(); v += 11) p[v].w = 1.5f;
       }},
      {"moved vertices", [](std::vector<CVertexWeightArray>&, std::vector<Vec4f>& p) {
         for (Vec4f& v : p) v.z += 0.5f * v.x;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CVertexWeightArray> weights = _mesh->GetSkinWeightArray();
    std::vector<Vec4f> vertices = _mesh->GetVertexArray();
    // The blocks of the unchanged mesh are built first: the change must rebuild them.
    ExpectSamePick(MakeRegion({100, 40}, {220, 150}, {}, 10), {});
    c.change(weights, vertices);
    _mesh->SetVertexArray(vertices);
    SetWeights(weights);
    ExpectSamePicks(3);
  }
}

TEST_F(VertexPickBlocksTest, BlocksTakenWholeSetTheBitsOfTheirVerticesWhateverTheirIndices) {
  // The grid's vertices renumbered: shuffled, so that a block's indices lie far apart, and in the
  // blocks' own order, so that each block's indices follow one another across words of bits.
  const std::vector<Vec4f> vertices = _mesh->GetVertexArray();
  const std::vector<CVertexWeightArray> weights = _mesh->GetSkinWeightArray();
  std::vector<uint32_t> shuffled(vertices.size());
  std::iota(shuffled.begin(), shuffled.end(), 0u);
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(6));
  const std::vector<uint32_t> blockOrder = _mesh->DrawCaches().PickBlocks().order;
  const struct {
    const char* name;
    const std::vector<uint32_t>& from;  // new vertex i is old vertex from[i]
    bool oneRunPerBlock;
  } cases[] = {{"shuffled", shuffled, false}, {"in block order", blockOrder, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Vec4f> renumbered(vertices.size());
    std::vector<CVertexWeightArray> renumberedWeights(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
      renumbered[i] = vertices[c.from[i]];
      renumberedWeights[i] = weights[c.from[i]];
    }
    _mesh->SetVertexArray(renumbered);
    SetWeights(renumberedWeights);
    const VertexBlocks& blocks = _mesh->DrawCaches().PickBlocks();
    for (const VertexBlocks::Block& block : blocks.blocks)
      if (block.childCount == 0) {
        ASSERT_EQ(block.runCount == 1, c.oneRunPerBlock || block.count == 1);
      }
    // The whole view, then a middle part of it: whole blocks and blocks tested vertex by vertex.
    _picked = 0;
    ExpectSamePick(MakeRegion({-50, -50}, {kWidth + 50, kHeight + 50}, {}, 10), {});
    EXPECT_EQ(_picked, vertices.size());
    ExpectSamePick(MakeRegion({90, 30}, {230, 160}, {}, 10), {});
    ExpectSamePicks(5);
  }
}

TEST_F(VertexPickBlocksTest, AnUnskinnedMeshIsPickedWhereItsVerticesAre) {
  _mesh->SetSkinned(false);
  Finalize();
  _mesh->ComputeTransform(CMesh::CurrentDrawnFrame);
  ExpectSamePicks(4);
}

TEST(VertexPickBlocksBuildTest, BlocksCoverEveryVertexOnceWithItsJoints) {
  std::vector<Vec4f> vertices;
  std::vector<CVertexWeightArray> weights;
  for (int i = 0; i < 1000; ++i) {
    vertices.emplace_back(float(i % 10), float(i / 10 % 10), float(i / 100), 1.f);
    CVertexWeightArray w;
    w.WeightArray = {CVertexWeight(uint32_t(i % 4), 1.f)};
    weights.push_back(w);
  }
  const VertexBlocks blocks = BuildVertexBlocks(vertices, &weights, 64);
  ASSERT_EQ(blocks.blocks.size(), 16u);
  std::vector<int> seen(vertices.size(), 0);
  for (const VertexBlocks::Block& block : blocks.blocks) {
    const std::vector<uint32_t> joints(blocks.joints.begin() + block.firstJoint,
                                       blocks.joints.begin() + block.firstJoint + block.jointCount);
    for (uint32_t k = 0; k < block.count; ++k) {
      const uint32_t v = blocks.order[block.first + k];
      ++seen[v];
      for (int axis = 0; axis < 3; ++axis) {
        EXPECT_GE(vertices[v][axis], block.low[axis]);
        EXPECT_LE(vertices[v][axis], block.high[axis]);
      }
      EXPECT_NE(std::find(joints.begin(), joints.end(), weights[v].WeightArray[0].BoneIndex), joints.end());
    }
    EXPECT_FALSE(block.exact);
    EXPECT_EQ(block.childCount, 0u);
  }
  EXPECT_EQ(seen, std::vector<int>(vertices.size(), 1));
  // The copies in block order: each place holds its vertex's position and influences.
  ASSERT_EQ(blocks.positions.size(), vertices.size());
  ASSERT_EQ(blocks.influenceFirst.size(), vertices.size() + 1);
  for (uint32_t k = 0; k < blocks.order.size(); ++k) {
    const uint32_t v = blocks.order[k];
    EXPECT_EQ(blocks.positions[k], vertices[v]);
    EXPECT_EQ(blocks.weighted[k], 1);
    ASSERT_EQ(blocks.influenceFirst[k + 1] - blocks.influenceFirst[k], 1u);
    EXPECT_EQ(blocks.influences[blocks.influenceFirst[k]].BoneIndex, weights[v].WeightArray[0].BoneIndex);
  }
  EXPECT_EQ(blocks.firstLargest, 0u);
  // Blocks of nearby vertices: the first lies in the lattice's lowest corner.
  const VertexBlocks::Block& first = blocks.blocks.front();
  for (int axis = 0; axis < 3; ++axis) EXPECT_LE(first.high[axis], 4.f);
  // Smaller blocks under larger ones: every vertex still in one block of each level.
  const VertexBlocks nested = BuildVertexBlocks(vertices, &weights, 16, 4);
  ASSERT_GT(nested.firstLargest, 0u);
  uint32_t covered = 0;
  for (uint32_t b = nested.firstLargest; b < nested.blocks.size(); ++b) {
    const VertexBlocks::Block& block = nested.blocks[b];
    EXPECT_EQ(block.first, covered);
    covered += block.count;
  }
  EXPECT_EQ(covered, 1000u);
  // Each block's runs of indices, at every level, are its vertices.
  for (const VertexBlocks* built : {&blocks, &nested})
    for (const VertexBlocks::Block& block : built->blocks) {
      std::vector<uint32_t> fromRuns,
          fromOrder(built->order.begin() + block.first, built->order.begin() + block.first + block.count);
      for (uint32_t r = block.firstRun; r < block.firstRun + block.runCount; ++r)
        for (uint32_t k = 0; k < built->runs[r].second; ++k) fromRuns.push_back(built->runs[r].first + k);
      std::sort(fromRuns.begin(), fromRuns.end());
      std::sort(fromOrder.begin(), fromOrder.end());
      EXPECT_EQ(fromRuns, fromOrder);
    }
}

}  // namespace
