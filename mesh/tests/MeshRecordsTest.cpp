/*
 * Checks the small records a mesh is made of: the weight list of a vertex, the edge and the
 * polygon. The weight list is tested through Sort, which orders, cuts and rescales in place, and
 * through the reading and writing of single joints. Edges and polygons are tested for their start
 * values, and edges for their order as well.
 */
#include "mesh/Edge.h"
#include "mesh/Polygon.h"
#include "mesh/VertexWeightArray.h"
#include "objectmodel/SmartStructReg.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

CVertexWeightArray List(std::initializer_list<CVertexWeight> influences) {
  CVertexWeightArray list;
  list.WeightArray = influences;
  return list;
}

TEST(MeshRecordsTest, SortOrdersPrunesAndNormalises) {
  struct Case {
    const char* what;
    CVertexWeightArray in;
    std::vector<CVertexWeight> out;
  };
  // Sort puts the heaviest influence first, drops those under 1e-5, and divides the rest by their
  // sum unless that is already within 1e-5 of one. In the second case 0.6 and 0.3 remain and are
  // divided by 0.9.
  const Case cases[] = {
      {"empty", List({}), {}},
      {"tiny third influence dropped, rest rescaled",
       List({{0, 0.6f}, {1, 0.3f}, {2, 0.000005f}}),
       {{0, 0.6f / 0.9f}, {1, 0.3f / 0.9f}}},
      {"sum within 1e-5 of one: only reordered",
       List({{3, 0.499995f}, {7, 0.5f}}),
       {{7, 0.5f}, {3, 0.499995f}}},
      {"exactly 1e-5 stays", List({{0, 0.99999f}, {1, 0.00001f}}), {{0, 0.99999f}, {1, 0.00001f}}},
      {"all below 1e-5: emptied", List({{0, 0.000001f}, {1, 0.f}}), {}},
      {"a negative weight goes with everything behind it",
       List({{0, -0.2f}, {1, 0.5f}, {2, 0.5f}}),
       {{1, 0.5f}, {2, 0.5f}}},
      {"a zero weight before Sort, gone after", List({{4, 0.f}, {5, 1.f}}), {{5, 1.f}}},
      {"duplicates of one joint kept", List({{2, 0.25f}, {2, 0.75f}}), {{2, 0.75f}, {2, 0.25f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Sort changes the list it is called on and the cases are constant, so it works on a copy.
    CVertexWeightArray list = c.in;
    list.Sort();
    ASSERT_EQ(list.WeightArray.size(), c.out.size());
    for (size_t i = 0; i < c.out.size(); ++i) {
      EXPECT_EQ(list.WeightArray[i].BoneIndex, c.out[i].BoneIndex);
      EXPECT_FLOAT_EQ(list.WeightArray[i].Weight, c.out[i].Weight);
    }
  }
}

TEST(MeshRecordsTest, GetAndSetWeightFindTheFirstInfluenceOfAJoint) {
  CVertexWeightArray list;
  EXPECT_EQ(list.GetWeight(3), 0.f);
  list.SetWeight(3, 0.2f);
  // Joint 3 is already listed, so its weight is replaced; joint 1 is new and goes to the end,
  // giving two entries. Setting neither sorts nor rescales: 0.7 and 0.9 stay as given.
  list.SetWeight(3, 0.7f);
  list.SetWeight(1, 0.9f);
  ASSERT_EQ(list.WeightArray.size(), 2u);
  EXPECT_EQ(list.GetWeight(3), 0.7f);
  EXPECT_EQ(list.WeightArray.back().BoneIndex, 1u);
  EXPECT_EQ(list.GetWeight(8), 0.f);
}

TEST(MeshRecordsTest, RecordsMadeByTheirRegistrationHoldTheirStartValues) {
  const CEdge edge;
  EXPECT_EQ(edge.Vertex1, 0xFFFFFFFFu);
  EXPECT_EQ(edge.Vertex2, 0xFFFFFFFFu);
  const CPolygon polygon;
  EXPECT_TRUE(polygon.IndexArray.empty());
  EXPECT_EQ(polygon.MatIndex, 0u);
  // Unsigned order: the all-ones vertex sorts last.
  EXPECT_LT(CEdge(0, 0xFFFFFFF0u), CEdge(1, 0));
  EXPECT_LT(CEdge(1, 2), CEdge(1, 0xFFFFFFFFu));
}

}  // namespace
