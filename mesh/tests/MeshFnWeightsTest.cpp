// Weight post-processes: averages, the sweep and its warning, same weights for nearby vertices and
// the smoothing over the two-ring, written through the mesh's weight accessor.
#include "app/services/LogProgressManager.h"
#include "mesh/MeshFn.h"
#include "mesh/tests/MeshTestSupport.h"
#include "objectmodel/AccessorBase.h"

#include <gtest/gtest.h>

namespace {

using Weights = std::vector<CVertexWeight>;

// Compares position by position, so the order of the influences counts as well as their values.
// The size check returns from this helper alone, which keeps the indexing inside both lists; the
// calling test goes on after such a failure.
void ExpectWeights(const Weights& actual, const Weights& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    EXPECT_EQ(actual[i].BoneIndex, expected[i].BoneIndex) << i;
    EXPECT_NEAR(actual[i].Weight, expected[i].Weight, 1e-6f) << i;
  }
}

CVertexWeightArray List(const Weights& weights) {
  CVertexWeightArray list;
  list.WeightArray = weights;
  return list;
}

class MeshFnWeightsTest : public meshtest::MeshFixture {
 protected:
  // Makes one vertex per weight list and no polygons. Finalize closes this setup as its own step,
  // "Weights", before a test opens its accessor on the same member.
  CMesh* WithWeights(const std::vector<CVertexWeightArray>& weights) {
    CMesh* mesh = NewMesh("Skin", static_cast<uint32_t>(weights.size()), {});
    SetMemberValue(mesh, CMesh::__SkinWeightArray, weights);
    Finalize("Weights");
    return mesh;
  }
};

TEST_F(MeshFnWeightsTest, AveragesKeepTheHeaviestBonesNormalised) {
  const std::vector<CVertexWeightArray> weights = {List({{0, 1.f}}), List({{0, .5f}, {1, .5f}})};
  const struct {
    uint32_t maximum;
    Weights expected;
  } cases[] = {{4, {{0, .75f}, {1, .25f}}}, {1, {{0, 1.f}}}};
  // Bone 0 averages (1 + 0.5) / 2 = 0.75 and bone 1 (0 + 0.5) / 2 = 0.25. With a maximum of 1 only
  // bone 0 remains, and its 0.75 is scaled back to 1.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.maximum);
    Weights average;
    CMeshFn::ComputeAverageWeightValue({0, 1}, weights, c.maximum, average);
    ExpectWeights(average, c.expected);
  }
  Weights none;
  CMeshFn::ComputeAverageWeightValue({}, weights, 4, none);
  EXPECT_TRUE(none.empty());
}

TEST_F(MeshFnWeightsTest, TheSweepKeepsWeightsAtTheThresholdAndWarnsAboutVerticesItCannotSweep) {
  CMesh* mesh =
      WithWeights({List({{0, .5f}, {1, .3f}, {2, .2f}}), List({{3, .1f}, {4, .1f}}), List({{5, 1.f}})});
  uint32_t left = 0;
  {
    CArrayAccessor<CVertexWeightArray> out(mesh, CMesh::__SkinWeightArray);
    // Vertex 0 loses its 0.2, keeps the 0.3 that equals the threshold, and is rescaled by the 0.8
    // left: 0.5 / 0.8 = 0.625 and 0.3 / 0.8 = 0.375. Both weights of vertex 1 are below 0.3, so
    // sweeping would leave it empty; it stays as it was and is the one counted in the result.
    // Vertex 2 is not flagged.
    left = CMeshFn::SweepPostProcess({1, 1, 0}, 0.3f, out);
  }
  Finalize("Sweep");
  EXPECT_EQ(left, 1u);
  ExpectWeights(mesh->GetSkinWeightArray()[0].WeightArray, {{0, .625f}, {1, .375f}});
  ExpectWeights(mesh->GetSkinWeightArray()[1].WeightArray, {{3, .1f}, {4, .1f}});
  // The log is flushed before its messages are read. The warning has to be the last message, and
  // its number is the same count the sweep returned.
  CLogProgressManager::Get()->Flush();
  ASSERT_FALSE(CLogProgressManager::Get()->GetMessages().empty());
  EXPECT_TRUE(CLogProgressManager::Get()->GetMessages().back().contains("1 vertices have not been sweeped"));
}

TEST_F(MeshFnWeightsTest, HalfAnIterationGoesHalfwayAndUnflaggedVerticesAreNeverWritten) {
  // A path 0 - 1 - 2: vertex 0's two-ring is {0, 1, 2}.
  CMesh* mesh = WithWeights({List({{0, 1.f}}), List({{1, 1.f}}), List({{2, 1.f}})});
  // Only direct neighbours are listed; vertex 2 enters the ring of vertex 0 through vertex 1.
  const CMeshFn::NeighbourLists neighbours = {{1}, {0, 2}, {1}};
  {
    CArrayAccessor<CVertexWeightArray> out(mesh, CMesh::__SkinWeightArray);
    CMeshFn::SmoothPostProcess({1, 0, 0}, neighbours, 4, 0.5f, out);
  }
  Finalize("Smooth");
  // Half the ring's average (a third each) plus half of its own weight.
  ExpectWeights(mesh->GetSkinWeightArray()[0].WeightArray, {{0, 2.f / 3.f}, {1, 1.f / 6.f}, {2, 1.f / 6.f}});
  // Vertices 1 and 2 were read for the average of vertex 0, but their zero flags keep their own
  // lists as they were.
  ExpectWeights(mesh->GetSkinWeightArray()[1].WeightArray, {{1, 1.f}});
  ExpectWeights(mesh->GetSkinWeightArray()[2].WeightArray, {{2, 1.f}});
}

TEST_F(MeshFnWeightsTest, NearbyVerticesOfOneBoneShareWeightsAndOtherBonesKeepTheirs) {
  // Vertices 0 and 1 coincide on bone 0, vertex 2 coincides with them on bone 1; vertex 3 is far.
  const std::vector<CVertexWeightArray> weights = {List({{0, 1.f}}), List({{0, .5f}, {1, .5f}}),
                                                   List({{1, 1.f}}), List({{0, 1.f}})};
  CMesh* mesh = WithWeights(weights);
  const std::vector<Vec4f> positions = {Vec4f(0, 0, 0, 1), Vec4f(0, 0, 0, 1), Vec4f(0, 0, 0, 1),
                                        Vec4f(1, 0, 0, 1)};
  const CMeshFn::NeighbourLists neighbours = {{3}, {3}, {3}, {0, 1, 2}};
  {
    CArrayAccessor<CVertexWeightArray> out(mesh, CMesh::__SkinWeightArray);
    // The flag list is empty, yet vertices 0 and 1 are still written. Their average is (1 + 0.5) /
    // 2 = 0.75 for bone 0 and 0.25 for bone 1. Vertex 1 is split evenly between the two bones and
    // counts with bone 0, the first in its list.
    CMeshFn::SameWeightPostProcess({}, positions, 0.5f, 4, weights, weights, neighbours, out);
  }
  Finalize("Same");
  ExpectWeights(mesh->GetSkinWeightArray()[0].WeightArray, {{0, .75f}, {1, .25f}});
  ExpectWeights(mesh->GetSkinWeightArray()[1].WeightArray, {{0, .75f}, {1, .25f}});
  ExpectWeights(mesh->GetSkinWeightArray()[2].WeightArray, {{1, 1.f}});
  ExpectWeights(mesh->GetSkinWeightArray()[3].WeightArray, {{0, 1.f}});
}

TEST_F(MeshFnWeightsTest, SettingAValueWritesOnlyTheFlaggedVerticesOfTheSet) {
  CMesh* mesh = WithWeights({List({{0, 1.f}}), List({{0, 1.f}}), List({{0, 1.f}})});
  {
    CArrayAccessor<CVertexWeightArray> out(mesh, CMesh::__SkinWeightArray);
    // A vertex needs both its place in the set and its flag: vertex 0 has both, vertex 1 is in the
    // set without a flag, and vertex 2 is flagged outside the set.
    CMeshFn::SetWeightAtValue({0, 1}, {{7, 1.f}}, {1, 0, 1}, out);
  }
  Finalize("Set");
  EXPECT_EQ(mesh->GetSkinWeightArray()[0].WeightArray[0].BoneIndex, 7u);
  EXPECT_EQ(mesh->GetSkinWeightArray()[1].WeightArray[0].BoneIndex, 0u);
  EXPECT_EQ(mesh->GetSkinWeightArray()[2].WeightArray[0].BoneIndex, 0u);
}

}  // namespace
