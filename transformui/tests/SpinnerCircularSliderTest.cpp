// The circular slider's pointer-to-value rule: the angle of the pointer around the centre mapped
// along the arc below the centre (from 2.0407963 to 1.1007963 radians, screen y downward), clamped
// to the range and rounded to hundredths.
#include "transformui/SpinnerCircularSliders.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Slider = CRenderSlideCircularData<float>;

float At(float angle) {
  return Slider::ValueAtDirection(100.f * std::cos(angle), 100.f * std::sin(angle), 0.f, 1.f);
}

TEST(SpinnerCircularSlider, TheArcMapsOntoTheRangeInHundredths) {
  const float start = Slider::StartAngle;
  const float end = Slider::EndAngle;
  // Straight below the centre is the middle of the arc.
  EXPECT_FLOAT_EQ(Slider::ValueAtDirection(0.f, 50.f, 0.f, 1.f), 0.5f);
  EXPECT_FLOAT_EQ(At(start), 0.f);
  EXPECT_FLOAT_EQ(At(end), 1.f);
  // Past either end the value stays at the range's end, on both sides of the circle.
  EXPECT_FLOAT_EQ(At(start + 0.3f), 0.f);
  EXPECT_FLOAT_EQ(At(end - 0.3f), 1.f);
  EXPECT_FLOAT_EQ(Slider::ValueAtDirection(-1.f, -100.f, 0.f, 1.f), 0.f) << "just left of straight up";
  EXPECT_FLOAT_EQ(Slider::ValueAtDirection(1.f, -100.f, 0.f, 1.f), 1.f) << "just right of straight up";
  // Hundredths: a value within half a hundredth above a step keeps the step.
  const struct {
    float v, expected;
  } steps[] = {{0.123f, 0.12f}, {0.127f, 0.13f}, {0.5f, 0.5f}, {0.999f, 1.f}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.v);
    const float value = At(start + s.v * (end - start));
    EXPECT_NEAR(value, s.expected, 1e-5f);
  }
}

}  // namespace
