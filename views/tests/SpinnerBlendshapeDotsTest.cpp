// The blendshape dots' arithmetic at the base interface sizes (dot 12, rail from 11 to 70 pixels
// from the centre, half gap 1): a drag of 47 pixels changes a position by 1 and a dot never crosses
// the centre from a non-zero start; a dot at position p sits trunc(16 + 49 p) pixels from the
// centre on its side.
#include "views/SpinnerBlendshapeControls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Dot = CRenderSpinnerBlendshapesSliderButton;
using Rails = CRenderSpinnerBlendshapesSliders;

TEST(SpinnerBlendshapeDots, ADragMovesFortySevenPixelsAUnitWithinItsSide) {
  const struct {
    float start;
    int pixels;
    float expected;
  } cases[] = {
      {0.f, 47, 1.f},          {0.f, -47, -1.f},  {0.f, 10, 10.f / 47.f},   {0.3f, 10, 0.3f + 10.f / 47.f},
      {0.3f, -1000, 0.00001f}, {0.3f, 1000, 1.f}, {-0.5f, 1000, -0.00001f}, {-0.5f, -1000, -1.f},
      {0.f, -1000, -1.f},      {0.f, 0, 0.f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " dragged " << c.pixels);
    EXPECT_NEAR(Dot::DragValue(c.start, c.pixels), c.expected, 1e-6f);
  }
}

TEST(SpinnerBlendshapeDots, ADotSitsOnItsSideOfTheCentre) {
  const struct {
    bool horizontal, positive;
    float p;
    int expected;
  } cases[] = {
      // Right and left rails: x offsets.
      {true, true, 0.f, 16},
      {true, true, 1.f, 65},
      {true, true, 0.3f, 30},
      {true, false, -1.f, -65},
      {true, false, -0.5f, -40},
      // Up and down rails: y offsets, screen y downward.
      {false, true, 1.f, -65},
      {false, true, 0.3f, -30},
      {false, false, -1.f, 65},
      {false, false, 0.f, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.horizontal << c.positive << " at " << c.p);
    EXPECT_EQ(Rails::PlacementOffset(c.horizontal, c.positive, c.p), c.expected);
  }
  // A position that is not a number places the dot at the inner end rather than anywhere.
  EXPECT_EQ(Rails::PlacementOffset(true, true, std::numeric_limits<float>::quiet_NaN()), 16);
}

}  // namespace
