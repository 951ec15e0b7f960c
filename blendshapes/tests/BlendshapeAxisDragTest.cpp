// The arithmetic of dragging a face controller: the length factors read from the controller's
// shapes, where the drag's origin lies and the values a pointer position asks for, including the
// directions without shapes, which must not move and must never give a number that is not finite.
#include "blendshapes/tests/BlendshapeFixture.h"

#include "blendshapes/BlendshapeAxisDrag.h"

#include <cmath>
#include <limits>
#include <string>

namespace {

using BlendshapeAxisDragTest = blendshapetest::BlendshapeFixture;
using blendshapedrag::LengthFactors;

TEST(BlendshapeAxisDrag, PixelsBecomeValuesThroughTheDistanceAndLengthFactors) {
  // Roll 0, distance factor 0.5, right 10 and up 5 (left and down without shapes).
  const LengthFactors lengths{5.f, 0.f, 0.f, 10.f};
  const QPoint press(200, 300);
  const QPoint origin = blendshapedrag::ComputeOrigin(press, 0.f, 0.f, 0.f, 0.5f, lengths);
  EXPECT_EQ(origin, press);
  const struct {
    QPoint to;
    float x, y;
  } cases[] = {
      {press + QPoint(10, -4), 0.5f, 0.4f},
      {press + QPoint(40, 0), 2.f, 0.f},
      // Towards directions without shapes: no motion on that axis.
      {press + QPoint(-30, 12), 0.f, 0.f},
      {press + QPoint(20, 8), 1.f, 0.f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.to.x()) + ", " + std::to_string(c.to.y()));
    const std::array<float, 2> values = blendshapedrag::ComputeValues(c.to, origin, 0.f, 0.5f, lengths);
    EXPECT_FLOAT_EQ(values[0], c.x);
    EXPECT_FLOAT_EQ(values[1], c.y);
  }

  // A drag that starts at 0.5, 0.4 has its origin 10 pixels left and 4 below the press.
  EXPECT_EQ(blendshapedrag::ComputeOrigin(press, 0.5f, 0.4f, 0.f, 0.5f, lengths), press + QPoint(-10, 4));
  // A quarter turn of roll: screen up drives the horizontal value.
  const float quarter = 1.57079632679f;
  const std::array<float, 2> turned = blendshapedrag::ComputeValues(
      press + QPoint(0, -10), press, quarter, 0.5f, LengthFactors{10.f, 10.f, 10.f, 10.f});
  EXPECT_NEAR(turned[0], -0.5f, 1e-6f);
  EXPECT_NEAR(turned[1], 0.f, 1e-6f);
}

TEST(BlendshapeAxisDrag, ZeroFactorsGiveNoMotionAndFiniteOrigins) {
  const QPoint press(50, 60);
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* name;
    float x, y, distance;
    LengthFactors lengths;
  } cases[] = {
      {"no shape at all", 0.5f, -0.5f, 0.5f, {0.f, 0.f, 0.f, 0.f}},
      {"zero distance factor", 0.5f, 0.5f, 0.f, {1.f, 1.f, 1.f, 1.f}},
      {"tiny distance factor", 1.f, 1.f, 1e-30f, {1e30f, 1e30f, 1e30f, 1e30f}},
      {"infinite value", inf, -inf, 0.5f, {1.f, 1.f, 1.f, 1.f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QPoint origin = blendshapedrag::ComputeOrigin(press, c.x, c.y, 0.3f, c.distance, c.lengths);
    const std::array<float, 2> values =
        blendshapedrag::ComputeValues(press + QPoint(25, -25), origin, 0.3f, c.distance, c.lengths);
    EXPECT_TRUE(std::isfinite(values[0]));
    EXPECT_TRUE(std::isfinite(values[1]));
  }
  const std::array<float, 2> still = blendshapedrag::ComputeValues(press + QPoint(25, -25), press, 0.f, 0.5f,
                                                                   LengthFactors{0.f, 0.f, 0.f, 0.f});
  EXPECT_EQ(still[0], 0.f);
  EXPECT_EQ(still[1], 0.f);
}

TEST_F(BlendshapeAxisDragTest, LengthFactorsTakeTheLargestShapeOfEachDirection) {
  CBlendshapeFaceController* brow = FaceController("Brow");
  Connect(Channel(brow, 0), Shape("Raise", 4.f));
  CBlendshapeFn::AddBlendshapeInfoBlendshape(Channel(brow, 0), 0.5f, Shape("Half raise", 3.f));
  Connect(Channel(brow, Right), Shape("Right", 2.f));
  SetMemberValue(Channel(brow, Right), CBlendshapeChannel::__Attenuation, 0.5f);
  Finalize("Build");
  // By direction up, down, left, right: max(4 / 1, 3 / 0.5); no shape; no shape; 2 x 0.5.
  EXPECT_EQ(blendshapedrag::ComputeLengthFactors(*brow), (LengthFactors{6.f, 0.f, 0.f, 1.f}));
}

}  // namespace

namespace {

TEST_F(BlendshapeAxisDragTest, ADragStepMovesEverySelectedKeyByOneDeltaEachLimitedApart) {
  CBlendshapeFaceController* brow = FaceController("Brow");
  Connect(Channel(brow, Up), Shape("Raise"));
  Connect(Channel(brow, Right), Shape("Right"));
  CBlendshapeFaceController* lid = FaceController("Lid");
  Connect(Channel(lid, Up), Shape("Open"));
  Connect(Channel(lid, Down), Shape("Close"));
  CAnimStack* stack = Layer({0, 10, 20, 30}, {brow, lid});
  Key(Track(brow, stack), 0, 0.2f, 0.1f);
  Key(Track(brow, stack), 1, 0.9f, 0.5f);
  Key(Track(lid, stack), 1, 0.f, -0.8f);
  Finalize("Keys");
  // The closing entry (3) is never written.
  blendshapedrag::WriteDelta(*stack, {brow, lid}, {0, 1, 3}, 0.25f, -0.3f);
  Finalize("Drag");
  const struct {
    CBlendshapeController* controller;
    unsigned key;
    std::vector<float> values;
  } expected[] = {
      {brow, 0, {0.45f, 0.f}},  // vertical limited at 0: the brow has no down shape
      {brow, 1, {1.f, 0.2f}},   // horizontal limited at 1
      {brow, 2, {0.f, 0.f}},    // not selected
      {lid, 0, {0.f, -0.3f}},   // no horizontal shape
      {lid, 1, {0.f, -1.f}},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.controller->GetName().GetName().toStdString() + " key " + std::to_string(e.key));
    const std::vector<float> values = Track(e.controller, stack)->GetKeyValues(e.key);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_NEAR(values[0], e.values[0], 1e-6f);
    EXPECT_NEAR(values[1], e.values[1], 1e-6f);
  }
  EXPECT_EQ(Track(brow, stack)->GetKeyValues(3), (std::vector<float>{0.f, 0.f}));
  // One step undoes the whole drag.
  Undo(stack);
  EXPECT_EQ(Track(brow, stack)->GetKeyValues(1), (std::vector<float>{0.9f, 0.5f}));
  EXPECT_EQ(Track(lid, stack)->GetKeyValues(1), (std::vector<float>{0.f, -0.8f}));
}

}  // namespace
