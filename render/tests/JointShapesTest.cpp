// Joint shapes and drawing plans, computed without a context.

#include "render/JointDrawPlan.h"
#include "render/JointShapes.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include <cmath>
#include <string>

namespace {

using namespace jointdraw;

// Checks the geometry of joint shapes and the drawing plans built from them, using plain matrix
// maths. Most plan tests take the Input of ChainMiddle, change its style, flags, children or
// matrices, and pass it to PlanRender or PlanPick. Shapes folds the resulting batches into one
// short text, so a whole sequence of shapes can be compared at once before single batches are
// examined for positions, colours, frames and states. PlanPick also advances the number given to
// it by reference, so each test sets a start value first.
constexpr float kTolerance = 1e-5f;

// The tolerance applies to each component separately, not to the distance between the points, and
// a failure shows which axis is off.
void ExpectNear(const glm::vec3& expected, const glm::vec3& actual, float tolerance = kTolerance) {
  EXPECT_NEAR(expected.x, actual.x, tolerance);
  EXPECT_NEAR(expected.y, actual.y, tolerance);
  EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// glm stores matrices by column, so the first index is the column. The default tolerance is looser
// than for points because these matrices are products of several others.
void ExpectNearMatrix(const glm::mat4& expected, const glm::mat4& actual, float tolerance = 1e-4f) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      EXPECT_NEAR(expected[c][r], actual[c][r], tolerance) << "column " << c << " row " << r;
}

bool SameBytes(const RGBAi& a, const RGBAi& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// "mode:count" of every batch, in order.
std::string Shapes(const Plan& plan) {
  std::string out;
  for (const Batch& batch : plan.batches) {
    // The space goes in front of every batch but the first, so an empty plan gives an empty
    // string. The modes print as OpenGL's numbers: 1 separate lines, 2 line loop, 3 line strip, 5
    // triangle strip, 6 triangle fan.
    if (!out.empty()) out += ' ';
    out += std::to_string(batch.mode) + ':' + std::to_string(batch.vertices.size());
  }
  return out;
}

// A joint at (0, 10, 0) turned a quarter about Z, seen from +Z at distance 100, with one child
// 20 further along world +Y.
Input ChainMiddle() {
  Input input;
  input.rotation = glm::angleAxis(glm::half_pi<float>(), glm::vec3(0.f, 0.f, 1.f));
  // The turn applies first and the move second, which keeps the joint at (0, 10, 0). In the other
  // order the quarter turn would carry it to (-10, 0, 0).
  input.renderMatrix =
      glm::translate(glm::mat4(1.f), glm::vec3(0.f, 10.f, 0.f)) * glm::mat4_cast(input.rotation);
  input.view = glm::lookAt(glm::vec3(0.f, 0.f, 100.f), glm::vec3(0.f), glm::vec3(0.f, 1.f, 0.f));
  input.baseModelView = input.view;
  // Derived from the two matrices above and not updated by itself: a test that changes
  // renderMatrix must compute it again.
  input.callerModelView = input.view * input.renderMatrix;
  Child child;
  // A position in world space, not relative to the joint: 10 for the joint plus 20 of distance.
  child.position = glm::vec4(0.f, 30.f, 0.f, 1.f);
  // +Z of the joint's frame toward local +X, which the quarter turn points along world +Y.
  child.reorient = glm::mat4_cast(glm::rotation(glm::vec3(0.f, 0.f, 1.f), glm::vec3(1.f, 0.f, 0.f)));
  input.children.push_back(child);
  return input;
}

TEST(JointShapes, CirclesAndCylindersHaveTheirPointCounts) {
  // 60 steps of 6 degrees plus the first point again, which closes the outline.
  const std::vector<glm::vec3> disc = jointshapes::Disc(3.f);
  ASSERT_EQ(disc.size(), 61u);
  ExpectNear(disc.front(), disc.back());
  for (const glm::vec3& p : disc) {
    EXPECT_NEAR(glm::length(p), 3.f, kTolerance);
    EXPECT_EQ(p.z, 0.f);
  }
  const std::vector<glm::vec3> centred = jointshapes::CentredDisc(3.f);
  ASSERT_EQ(centred.size(), 62u);
  EXPECT_EQ(centred.front(), glm::vec3(0.f));
  // The centre comes first in the second shape, so each rim point sits one index later than in the
  // plain disc.
  ExpectNear(disc[7], centred[8]);

  for (bool cone : {false, true}) {
    SCOPED_TRACE(cone ? "cone" : "cylinder");
    const std::vector<glm::vec3> strip = jointshapes::Cylinder(8.f, 5.f, cone);
    // 61 pairs of points. Pairs 0 and 60, at indices 0 and 120, coincide and close the surface.
    ASSERT_EQ(strip.size(), 122u);
    // The strip starts one step before angle 0 and ends one step before a full turn: closed.
    ExpectNear(strip[0], strip[120]);
    // One step of 6 degrees backwards, where the first pair lies.
    const float angle = -2.f * glm::pi<float>() / 60.f;
    ExpectNear(glm::vec3(std::cos(angle), std::sin(angle), 5.f), strip[0]);
    // Even points form the end at height 5 with radius 1, an eighth of the size 8. Odd points form
    // the end at height 0, with the same radius for a cylinder and with 4, half the size, for a
    // cone.
    for (size_t i = 0; i < strip.size(); i += 2) {
      EXPECT_NEAR(glm::length(glm::vec2(strip[i])), 1.f, kTolerance);
      EXPECT_EQ(strip[i].z, 5.f);
      EXPECT_NEAR(glm::length(glm::vec2(strip[i + 1])), cone ? 4.f : 1.f, kTolerance);
      EXPECT_EQ(strip[i + 1].z, 0.f);
    }
  }
}

TEST(JointShapes, PyramidCornersLieAroundTheBoneAxis) {
  const auto corners = jointshapes::PyramidCorners(2.f);
  ExpectNear(glm::vec3(0.f, 2.8f, 2.f), corners[0]);
  for (const glm::vec3& c : corners) {
    EXPECT_NEAR(glm::length(glm::vec2(c)), 2.8f, kTolerance);
    EXPECT_EQ(c.z, 2.f);
  }
  // The apex stays short of the full length by the second argument: 10 - 2 = 8.
  ExpectNear(glm::vec3(0.f, 0.f, 8.f), jointshapes::PyramidApex(10.f, 2.f));
}

TEST(JointShapes, BillboardFacesTheViewerWhateverTheJointsTurn) {
  const glm::mat4 view =
      glm::lookAt(glm::vec3(30.f, 40.f, 50.f), glm::vec3(0.f, 5.f, 0.f), glm::vec3(0.f, 1.f, 0.f));
  const glm::quat rotation = glm::normalize(glm::quat(0.8f, 0.3f, -0.4f, 0.2f));
  const glm::mat4 eye = jointshapes::EyeToObjectDirection(rotation, view);
  // In eye space the disc's frame has no rotation left: its XY plane faces the camera.
  const glm::mat3 seen = glm::mat3(view) * glm::mat3(glm::mat4_cast(rotation)) * glm::mat3(eye);
  ExpectNearMatrix(glm::mat4(1.f), glm::mat4(seen));
  // The frame must turn only; an offset in its last column would shift the disc away from the
  // joint.
  EXPECT_EQ(eye[3], glm::vec4(0.f, 0.f, 0.f, 1.f));
}

TEST(JointShapes, TurnsOfZOntoADirection) {
  const glm::quat rotation = glm::normalize(glm::quat(0.9f, 0.1f, 0.3f, -0.2f));
  for (const glm::vec4& delta :
       {glm::vec4(3.f, 4.f, 0.f, 0.f), glm::vec4(0.f, 0.f, -2.f, 0.f), glm::vec4(1.f, -1.f, 5.f, 0.f)}) {
    // The frame is relative to the turned joint, so it is multiplied by the joint's rotation to
    // compare in world space. The delta need not have unit length: (3, 4, 0) is expected as (0.6,
    // 0.8, 0).
    const glm::mat4 bone = glm::mat4_cast(rotation) * jointshapes::ClassicBoneFrame(rotation, delta);
    ExpectNear(glm::normalize(glm::vec3(delta)), glm::vec3(bone * glm::vec4(0.f, 0.f, 1.f, 0.f)), 1e-4f);
  }
  // Straight backwards: the half turn about Y; no direction: no turn.
  const glm::quat back = jointshapes::TurnZOnto(glm::vec3(0.f, 0.f, -1.f));
  // The constructor takes w first, so this is a half turn about Y. Opposite directions have a zero
  // cross product and give no axis of their own, so one has to be fixed.
  EXPECT_EQ(back, glm::quat(0.f, 0.f, 1.f, 0.f));
  EXPECT_EQ(jointshapes::TurnZOnto(glm::vec3(0.f)), glm::quat(1.f, 0.f, 0.f, 0.f));

  const glm::mat4 view = glm::lookAt(glm::vec3(-20.f, 10.f, 5.f), glm::vec3(0.f), glm::vec3(0.f, 1.f, 0.f));
  const glm::vec3 cameraZ = jointshapes::CameraZOfView(view);
  // A view looks along its own -Z, so its +Z points from the target back to the eye.
  ExpectNear(glm::normalize(glm::vec3(-20.f, 10.f, 5.f)), cameraZ, 1e-4f);
  const glm::mat4 facing = glm::mat4_cast(rotation) * jointshapes::CameraFacingFrame(rotation, cameraZ);
  ExpectNear(cameraZ, glm::vec3(facing * glm::vec4(0.f, 0.f, 1.f, 0.f)), 1e-4f);
}

TEST(JointDrawPlan, PickColourBytesAreTheNumbersLowestFirst) {
  // The lowest byte goes into red: 0x04030201 splits into 1, 2, 3 and 4. Alpha carries the highest
  // byte and is therefore 0 for small numbers.
  EXPECT_TRUE(SameBytes(PickColor(0x04030201u), RGBAi{1, 2, 3, 4}));
  EXPECT_TRUE(SameBytes(PickColor(7u), RGBAi{7, 0, 0, 0}));
}

// Shapes drawn and pick numbers used, per style, flags and shape of the skeleton.
TEST(JointDrawPlan, ShapesAndPickNumbersPerStyleAndFlags) {
  struct Case {
    const char* name;
    int style;
    uint32_t flags;
    bool leaf;
    bool selectedParent;
    const char* render;
    const char* pick;
    // The joint takes one number even when it shows nothing, and a shown bone toward a child takes
    // one more. The shape toward a selected parent takes none of its own.
    uint32_t numbersUsed;
  };
  const Case cases[] = {
      {"light nothing shown", Light, 0, false, false, "", "", 1},
      {"classic nothing shown", Classic, 0, false, false, "", "", 1},
      {"light bone", Light, DisplayJoints, false, false, "5:122 6:61 6:61", "5:122 6:61 6:61", 2},
      {"light leaf", Light, DisplayJoints, true, false, "6:61", "6:61", 1},
      {"light pivots only", Light, DisplayPivots, false, false, "1:6", "", 1},
      {"light joints and pivots", Light, DisplayJoints | DisplayPivots, true, false, "6:61 1:6", "6:61", 1},
      {"light hidden bones", Light, DisplayJoints | HiddenBones, false, false, "6:61", "6:61", 1},
      {"light hidden bones, selected parent", Light, DisplayJoints | HiddenBones, false, true,
       "5:122 6:61 6:61", "5:122 6:61 6:61", 1},
      {"light hidden bones, leaf, selected parent", Light, DisplayJoints | HiddenBones, true, true,
       "5:122 6:61 6:61", "5:122 6:61 6:61", 1},
      {"light leaf, selected parent, bones shown", Light, DisplayJoints, true, true, "6:61", "6:61", 1},
      {"classic bone", Classic, DisplayJoints, false, false, "3:61 2:3 1:6", "6:62 6:5 6:5", 2},
      {"classic leaf", Classic, DisplayJoints, true, false, "3:61", "6:62", 1},
      {"classic pivots", Classic, DisplayPivots, false, false, "1:6", "6:62", 1},
      {"classic all", Classic, DisplayJoints | DisplayPivots, false, false, "1:6 3:61 2:3 1:6",
       "6:62 6:5 6:5", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Input input = ChainMiddle();
    input.style = c.style;
    input.flags = c.flags;
    // Matters only together with hidden bones: the case with bones shown and a selected parent
    // still gives the plain leaf disc.
    input.parentIsSelectedJoint = c.selectedParent;
    if (c.leaf) input.children.clear();
    EXPECT_EQ(Shapes(PlanRender(input, 0)), c.render);
    // Starting at 40 rather than 0 shows that planning advances the caller's number instead of
    // setting it.
    uint32_t number = 40;
    EXPECT_EQ(Shapes(PlanPick(input, number)), c.pick);
    EXPECT_EQ(number, 40 + c.numbersUsed);
  }
}

TEST(JointDrawPlan, OnlyPassesZeroAndThreeDraw) {
  // No style or flags are set, so the defaults of Input apply, which draw like the light bone case
  // above.
  const Input input = ChainMiddle();
  EXPECT_EQ(Shapes(PlanRender(input, 3)), "5:122 6:61 6:61");
  EXPECT_TRUE(PlanRender(input, 1).batches.empty());
  EXPECT_TRUE(PlanRender(input, 2).batches.empty());
}

TEST(JointDrawPlan, LightPickGivesTheJointAndEachBoneTheirOwnNumber) {
  Input input = ChainMiddle();
  Child second = input.children.front();
  second.position = glm::vec4(20.f, 10.f, 0.f, 1.f);
  input.children.push_back(second);
  input.children.clear();
  uint32_t number = 5;
  // A leaf joint's disc carries the joint's own number.
  Plan plan = PlanPick(input, number);
  ASSERT_EQ(plan.batches.size(), 1u);
  EXPECT_TRUE(SameBytes(plan.batches[0].vertices[0].color, PickColor(5)));

  input = ChainMiddle();
  input.children.push_back(second);
  number = 5;
  plan = PlanPick(input, number);
  // The joint takes 5, the two bones take 6 and 7, and 8 is left for the next joint. With children
  // present no batch carries the 5.
  EXPECT_EQ(number, 8u);
  // Three shapes for each of the two children; the joint's disc is repeated with every bone.
  ASSERT_EQ(plan.batches.size(), 6u);
  // Bone, joint disc and end cap of one pass share that bone's number.
  for (size_t i = 0; i < 6; ++i)
    for (const Vertex& v : plan.batches[i].vertices)
      EXPECT_TRUE(SameBytes(v.color, PickColor(i < 3 ? 6 : 7)));
}

TEST(JointDrawPlan, BonesStopShortOfTheChildByBothRadii) {
  struct Case {
    bool jointDense;
    bool childDense;
    // Expected bone length: the distance of 20 less half the size of each joint. Two joints of
    // size 2 take off 1 + 1, two dense ones of size 1 take off 0.5 + 0.5, and a mixed pair 1.5.
    float length;
    // An eighth of the joint's own size, 2 / 8 or 1 / 8; the child's density has no influence on
    // it.
    float boneRadius;
  };
  // Child at distance 20; sizes 2 and 1.
  const Case cases[] = {{false, false, 20.f - 2.f, 0.25f},
                        {true, true, 20.f - 1.f, 0.125f},
                        {false, true, 20.f - 1.5f, 0.25f},
                        {true, false, 20.f - 1.5f, 0.125f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.jointDense) + std::to_string(c.childDense));
    Input input = ChainMiddle();
    input.highDensity = c.jointDense;
    input.children[0].highDensity = c.childDense;
    const Plan plan = PlanRender(input, 0);
    ASSERT_EQ(Shapes(plan), "5:122 6:61 6:61");
    EXPECT_FLOAT_EQ(plan.batches[0].vertices[0].position.z, c.length);
    // The strip's first point lies on the rim of the far end, so taking away the length along Z
    // leaves the radius.
    EXPECT_NEAR(glm::length(plan.batches[0].vertices[0].position - glm::vec3(0.f, 0.f, c.length)),
                c.boneRadius, kTolerance);
    // The joint's disc has half the joint's size as radius, the end cap an eighth.
    EXPECT_NEAR(glm::length(plan.batches[1].vertices[0].position), 4.f * c.boneRadius, kTolerance);
    EXPECT_NEAR(glm::length(plan.batches[2].vertices[0].position), c.boneRadius, kTolerance);
    // The end cap sits where the bone ends, in world space at the joint plus the length along +Y.
    const glm::vec4 cap =
        glm::inverse(input.view) * plan.batches[2].modelView * glm::vec4(0.f, 0.f, 0.f, 1.f);
    // The inverse view takes the cap from eye space back to the world. With two joints of size 2
    // it lands at 10 + 18 = 28, short of the child at 30.
    ExpectNear(glm::vec3(0.f, 10.f + c.length, 0.f), glm::vec3(cap), 1e-3f);
  }
}

TEST(JointDrawPlan, ABoneTowardAJointThatDrawsNoBoneLeavesTheDisc) {
  Input input = ChainMiddle();
  // Only the child's setting changes; the joint still draws itself.
  input.children[0].drawsBone = false;
  EXPECT_EQ(Shapes(PlanRender(input, 0)), "6:61");
  input.flags |= HiddenBones;
  input.parentIsSelectedJoint = true;
  // With hidden bones the first child also decides whether the cone toward the parent shows.
  EXPECT_EQ(Shapes(PlanRender(input, 0)), "6:61");
  // The Classic style draws and picks no pyramid toward it either; the bone keeps its pick number.
  input = ChainMiddle();
  input.children[0].drawsBone = false;
  input.style = Classic;
  EXPECT_EQ(Shapes(PlanRender(input, 0)), "3:61");
  uint32_t number = 1;
  EXPECT_EQ(Shapes(PlanPick(input, number)), "6:62");
  // One number for the joint and one for the bone that was not drawn, so the numbering does not
  // depend on which bones are visible.
  EXPECT_EQ(number, 3u);
}

TEST(JointDrawPlan, ClassicSideLinesNeedTheChildBeyondTheBase) {
  Input input = ChainMiddle();
  input.style = Classic;
  // Half the joint's size is the distance at which the pyramid's base lies.
  const float h = input.jointSize / 2.f;
  for (float distance : {h, h + 0.000005f, h + 0.001f}) {
    SCOPED_TRACE(distance);
    // The matrix's last column is the joint's world position with w = 1, so the added offset must
    // have w = 0.
    input.children[0].position = input.renderMatrix[3] + glm::vec4(0.f, distance, 0.f, 0.f);
    // The first two distances exceed the base by 0 and 0.000005 and stay below the limit; the
    // third exceeds it by 0.001. Without the sides the base is still drawn and picked.
    const bool sides = distance - h > 0.00001f;
    EXPECT_EQ(Shapes(PlanRender(input, 0)), sides ? "3:61 2:3 1:6" : "3:61 2:3");
    uint32_t number = 1;
    EXPECT_EQ(Shapes(PlanPick(input, number)), sides ? "6:62 6:5 6:5" : "6:62 6:5");
  }
}

TEST(JointDrawPlan, AScaledJointDrawsAtTheSameSize) {
  for (int style : {Light, Classic}) {
    SCOPED_TRACE(style);
    Input plain = ChainMiddle();
    plain.style = style;
    plain.flags = DisplayJoints | DisplayPivots;
    Input scaled = plain;
    // Multiplied on the right, the scale works along the joint's own axes. Its three factors
    // differ, so a single axis left scaled would show.
    scaled.renderMatrix = plain.renderMatrix * glm::scale(glm::mat4(1.f), glm::vec3(3.f, 0.5f, 7.f));
    // Without this the scaled input would still carry the unscaled matrix and the comparison would
    // prove less.
    scaled.callerModelView = scaled.view * scaled.renderMatrix;
    const Plan a = PlanRender(plain, 0);
    const Plan b = PlanRender(scaled, 0);
    // Must stop the test on a difference, because the loop below indexes both plans by the first
    // one's count.
    ASSERT_EQ(Shapes(a), Shapes(b));
    for (size_t i = 0; i < a.batches.size(); ++i)
      ExpectNearMatrix(a.batches[i].modelView, b.batches[i].modelView);
    uint32_t n1 = 1, n2 = 1;
    const Plan pa = PlanPick(plain, n1);
    const Plan pb = PlanPick(scaled, n2);
    for (size_t i = 0; i < pa.batches.size(); ++i)
      ExpectNearMatrix(pa.batches[i].modelView, pb.batches[i].modelView);
  }
  // The one exception: a Light tripod without joints stays in the caller's scaled frame.
  Input pivots = ChainMiddle();
  pivots.flags = DisplayPivots;
  pivots.renderMatrix = pivots.renderMatrix * glm::scale(glm::mat4(1.f), glm::vec3(3.f));
  pivots.callerModelView = pivots.view * pivots.renderMatrix;
  const Plan plan = PlanRender(pivots, 0);
  ASSERT_EQ(plan.batches.size(), 1u);
  // For an unselected joint the factor is 2.5 * 0.4 = 1, so the tripod's matrix is the caller's
  // matrix itself, with its scale of 3 intact.
  ExpectNearMatrix(pivots.callerModelView * glm::scale(glm::mat4(1.f), glm::vec3(2.5f * 0.4f)),
                   plan.batches[0].modelView);
}

TEST(JointDrawPlan, DepthTestAndCulling) {
  Input input = ChainMiddle();
  input.flags = DisplayJoints | DisplayPivots;
  Plan light = PlanRender(input, 0);
  // Bone, joint disc, end cap and tripod, in this order.
  ASSERT_EQ(light.batches.size(), 4u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(light.batches[i].depthTest, 1);
    EXPECT_EQ(light.batches[i].cull, 0);
  }
  // The tripod is drawn last and without a depth test, so the shapes before it do not hide it.
  EXPECT_EQ(light.batches[3].depthTest, 0);
  EXPECT_EQ(light.finalDepthTest, 0);
  // Culling is off for the shapes, yet the plan ends with it on; the final states are kept apart
  // from those of the batches.
  EXPECT_EQ(light.finalCull, 1);
  input.style = Classic;
  const Plan classic = PlanRender(input, 0);
  for (const Batch& batch : classic.batches) {
    EXPECT_EQ(batch.depthTest, 0);
    EXPECT_EQ(batch.program, ThickLines);
  }
  // With joints and pivots both shown the Classic plan starts with the tripod, so this is the
  // tripod's width and the next line the circle's.
  EXPECT_EQ(classic.batches[0].lineWidth, 2.f);
  EXPECT_EQ(classic.batches[1].lineWidth, 1.f);
  // Even a joint that shows nothing leaves the depth test off.
  input.flags = 0;
  EXPECT_EQ(PlanRender(input, 0).finalDepthTest, 0);
}

TEST(JointDrawPlan, ColoursOfDrawing) {
  Input input = ChainMiddle();
  input.flags = DisplayJoints | DisplayPivots;
  input.color = RGBAi{1, 2, 3, 255};
  const Plan plan = PlanRender(input, 0);
  for (size_t i = 0; i < 3; ++i)
    for (const Vertex& v : plan.batches[i].vertices) EXPECT_TRUE(SameBytes(v.color, input.color));
  // The tripod follows the three filled shapes, which take the joint's colour instead of the axis
  // colours.
  const Batch& tripod = plan.batches[3];
  ASSERT_EQ(tripod.vertices.size(), 6u);
  // Each axis owns two points in a row: Z, axis 2, uses points 4 and 5. The second point of a pair
  // lies 0.85 along its own axis, before the model matrix scales it.
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_TRUE(SameBytes(tripod.vertices[2 * axis].color, input.axisColors[axis]));
    EXPECT_EQ(tripod.vertices[2 * axis + 1].position[axis], 0.85f);
  }
  // Pivot size follows selection.
  const float unselected = tripod.modelView[0][0];
  input.selected = true;
  // Selection replaces the factor 0.4 by 3, so the expected ratio is 3 / 0.4 = 7.5.
  EXPECT_NEAR(PlanRender(input, 0).batches[3].modelView[0][0] / unselected, 3.f / 0.4f, 1e-3f);
}

}  // namespace
