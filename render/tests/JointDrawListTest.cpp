// Joints' drawing plans gathered into the draw groups of a pass, computed without a context.

#include "render/JointDrawList.h"
#include "render/JointDrawPlan.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <vector>

namespace {

using namespace jointdraw;

const int kViewport[4] = {0, 0, 400, 300};

glm::mat4 Projection() {
  return glm::perspective(glm::radians(30.f), 400.f / 300.f, 1.f, 1000.f);
}

// A Light joint at `position` with one child 10 units up, seen from 70 units in front.
Input LightJoint(const glm::vec3& position, uint32_t flags) {
  Input input;
  input.flags = flags;
  input.view = glm::lookAt(glm::vec3(0.f, 0.f, 70.f), glm::vec3(0.f), glm::vec3(0.f, 1.f, 0.f));
  input.baseModelView = input.view;
  input.renderMatrix = glm::translate(glm::mat4(1.f), position);
  input.callerModelView = input.view * input.renderMatrix;
  Child child;
  child.position = glm::vec4(position + glm::vec3(0.f, 10.f, 0.f), 1.f);
  child.reorient = glm::mat4_cast(glm::angleAxis(glm::radians(-90.f), glm::vec3(1.f, 0.f, 0.f)));
  input.children.push_back(child);
  return input;
}

TEST(JointDrawList, PrimitivesBecomeSeparateTrianglesAndSegments) {
  struct Case {
    unsigned mode;
    uint32_t count;
    std::vector<uint32_t> indices;
  } cases[] = {
      {TriangleFan, 5, {10, 11, 12, 10, 12, 13, 10, 13, 14}},
      // Odd triangles of a strip swap their first two points: every triangle keeps the winding.
      {TriangleStrip, 5, {10, 11, 12, 12, 11, 13, 12, 13, 14}},
      {Lines, 5, {10, 11, 12, 13}},
      {LineStrip, 3, {10, 11, 11, 12}},
      {LineLoop, 3, {10, 11, 11, 12, 12, 10}},
      {TriangleFan, 2, {}},
      {TriangleStrip, 2, {}},
      {LineLoop, 2, {10, 11}},
      {LineStrip, 1, {}},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> indices;
    AppendIndices(c.mode, 10, c.count, indices);
    EXPECT_EQ(indices, c.indices) << "mode " << c.mode << " count " << c.count;
  }
}

// The discs (fans of 61 points), bones (strips of 122) and pivots of many joints draw in two
// groups, vertices shared by their triangles, the second joint's indices after the first's.
TEST(JointDrawList, JointsOfAPassShareOneGroupPerProgramAndState) {
  DrawList list;
  const Plan first = PlanRender(LightJoint(glm::vec3(0.f), DisplayJoints | DisplayPivots), 0);
  const Plan second = PlanRender(LightJoint(glm::vec3(5.f, 0.f, 0.f), DisplayJoints | DisplayPivots), 0);
  list.Append(first, Projection(), kViewport);
  list.Append(second, Projection(), kViewport);
  ASSERT_EQ(list.GroupCount(), 2u);
  const DrawGroup& shapes = *list.begin();
  const DrawGroup& pivots = *(list.begin() + 1);
  EXPECT_EQ(shapes.program, FilledShapes);
  EXPECT_EQ(shapes.mode, unsigned(GroupTriangles));
  EXPECT_EQ(shapes.depthTest, 1);
  EXPECT_EQ(shapes.cull, 0);
  // Bone strip, joint disc and the disc at the bone's end: 122 + 61 + 61 points per joint, and
  // 120 + 59 + 59 triangles.
  EXPECT_EQ(shapes.vertices.size(), 2u * 244u);
  EXPECT_EQ(shapes.indices.size(), 2u * 3u * 238u);
  EXPECT_EQ(shapes.indices[3 * 238], 244u);
  EXPECT_EQ(pivots.program, ThickLines);
  EXPECT_EQ(pivots.mode, unsigned(GroupLines));
  EXPECT_EQ(pivots.lineWidth, 2.f);
  EXPECT_EQ(pivots.depthTest, 0);
  EXPECT_EQ(pivots.vertices.size(), 12u);
  EXPECT_EQ(pivots.indices.size(), 12u);
  EXPECT_TRUE(list.HasThickLines());
  EXPECT_EQ(list.FinalDepthTest(), 0);
  EXPECT_EQ(list.FinalCull(), 1);
  EXPECT_EQ(list.VertexCount(), 2u * 244u + 12u);

  // Filled shapes are in eye space and drawn through the projection: the same clip positions.
  const Batch& disc = first.batches[1];
  const glm::vec4 expected = Projection() * disc.modelView * glm::vec4(disc.vertices[7].position, 1.f);
  const glm::vec4 actual = shapes.matrix * glm::vec4(shapes.vertices[122 + 7].position, 1.f);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(expected[i], actual[i], 1e-4f) << i;

  list.Clear();
  EXPECT_TRUE(list.Empty());
  EXPECT_EQ(list.VertexCount(), 0u);
  EXPECT_FALSE(list.HasThickLines());
  EXPECT_EQ(list.FinalDepthTest(), -1);

  // A joint asked to draw nothing still leaves its render states.
  list.Append(PlanLightShapes(LightJoint(glm::vec3(0.f), DisplayJoints), nullptr, true, RGBAi{}),
              Projection(), kViewport);
  EXPECT_EQ(list.GroupCount(), 0u);
  EXPECT_FALSE(list.Empty());
  EXPECT_EQ(list.FinalDepthTest(), 0);
  EXPECT_EQ(list.FinalCull(), 1);
}

// Pick numbers travel with the vertices: each bone's shapes keep the colour of its number.
TEST(JointDrawList, PickColoursStayWithTheirShapes) {
  DrawList list;
  uint32_t next = 1;
  list.Append(PlanPick(LightJoint(glm::vec3(0.f), DisplayJoints), next), Projection(), kViewport);
  list.Append(PlanPick(LightJoint(glm::vec3(5.f, 0.f, 0.f), DisplayJoints), next), Projection(), kViewport);
  EXPECT_EQ(next, 5u);
  ASSERT_EQ(list.GroupCount(), 1u);
  const DrawGroup& group = *list.begin();
  ASSERT_EQ(group.vertices.size(), 2u * 244u);
  EXPECT_EQ(group.vertices[0].color.r, 2u);
  EXPECT_EQ(group.vertices[243].color.r, 2u);
  EXPECT_EQ(group.vertices[244].color.r, 4u);
}

// Thick lines are drawn in pixels: the pixel projection maps them back onto the viewport, and a
// batch reaching behind the eye is left out while the rest of the plan stays.
TEST(JointDrawList, ThickLinesInPixelsAndBehindTheEye) {
  Plan plan;
  Batch line;
  line.mode = LineStrip;
  line.program = ThickLines;
  line.modelView = glm::translate(glm::mat4(1.f), glm::vec3(0.f, 0.f, -70.f));
  line.vertices = {{glm::vec3(0.f), RGBAi{}}, {glm::vec3(10.f, 0.f, 0.f), RGBAi{}}};
  plan.batches.push_back(line);
  Batch behind = line;
  behind.vertices[1].position = glm::vec3(0.f, 0.f, 80.f);
  plan.batches.push_back(behind);
  DrawList list;
  list.Append(plan, Projection(), kViewport);
  ASSERT_EQ(list.GroupCount(), 1u);
  const DrawGroup& group = *list.begin();
  ASSERT_EQ(group.vertices.size(), 2u);
  // The eye-axis point lands in the viewport's centre.
  EXPECT_NEAR(group.vertices[0].position.x, 200.f, 1e-3f);
  EXPECT_NEAR(group.vertices[0].position.y, 150.f, 1e-3f);
  const glm::vec4 clip = group.matrix * glm::vec4(group.vertices[0].position, 1.f);
  EXPECT_NEAR(clip.x, 0.f, 1e-5f);
  EXPECT_NEAR(clip.y, 0.f, 1e-5f);
  EXPECT_EQ(group.indices, (std::vector<uint32_t>{0, 1}));
}

}  // namespace
