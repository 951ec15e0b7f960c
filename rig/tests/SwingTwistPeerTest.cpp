// The reverse foot's two splits of a rotation against an independent numpy transcription
// (reference/swing_twist_reference.py, float64): the levelling angle of the flat-glue command (a turn
// about the vertical and a turn about a given axis, from the eigenvectors of a quadratic form) and
// the twist removal of the ball's aim (the swing part about an axis).

#include "rig/ControllerReverseFoot.h"
#include "rig/ReverseFootSoleMath.h"
#include "tests/support/NumpyRun.h"

#include <glm/gtc/quaternion.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

namespace {

Quatf ReadQuat(std::istream& in) {
  float x = 0.f, y = 0.f, z = 0.f, w = 1.f;
  in >> x >> y >> z >> w;
  return Quatf(w, x, y, z);
}

TEST(SwingTwistPeer, NumpySplitsAgreeWithTheLevellingAngleAndTheTwistRemoval) {
  std::string peerOutput;
  ASSERT_TRUE(pomtest::RunNumpyScript(
      QStringLiteral(POM_SOURCE_DIR "/rig/tests/reference/swing_twist_reference.py"), peerOutput));
  std::istringstream lines(peerOutput);
  std::string line;
  int cases = 0;
  int exact = 0;
  int swings = 0;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    SCOPED_TRACE(line);
    if (kind == "swing") {
      const Quatf q = ReadQuat(in);
      Vec3f axis;
      in >> axis.x >> axis.y >> axis.z;
      const Quatf swing = ReadQuat(in);
      double weight = 0.0;
      in >> weight;
      ASSERT_FALSE(in.fail());
      ++swings;
      const Quatf ours = CControllerReverseFoot::MinimizeQuat(q, axis);
      // Nothing of the turn about the axis is left.
      EXPECT_NEAR(glm::dot(Vec3f(ours.x, ours.y, ours.z), axis), 0.f, 1e-5f);
      // Near a half turn about a perpendicular axis the twist is barely determined.
      if (weight < 1e-3) continue;
      const float sign = glm::dot(ours, swing) < 0.f ? -1.f : 1.f;
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(sign * ours[k], swing[k], 1e-5f) << "component " << k;
      continue;
    }
    if (kind != "split") continue;
    const Quatf q = ReadQuat(in);
    Vec3f axis;
    in >> axis.x >> axis.y >> axis.z;
    double theta = 0.0, residual = 0.0, gap = 0.0;
    in >> theta;
    const Quatf p = ReadQuat(in);
    in >> residual >> gap;
    ASSERT_FALSE(in.fail());
    ++cases;
    const float ours = ReverseFootSole::MinimizeHorizontal(q, axis);
    const Quatf level = q * glm::angleAxis(ours, axis);
    // The part left over about the horizontal axes is the least there is.
    EXPECT_NEAR(level.x * level.x + level.z * level.z, residual, 1e-5);
    if (residual < 1e-10) ++exact;
    // Where the form's eigenvalues differ the angle is determined: same angle, same rotation left
    // (a half turn and its opposite are one rotation; the quaternion's sign is free).
    if (gap < 1e-3) continue;
    double difference = std::fabs(ours - theta);
    if (difference > 3.14159265) difference = std::fabs(difference - 2.0 * 3.14159265358979);
    EXPECT_LT(difference, 1e-5);
    const float sign = glm::dot(level, p) < 0.f ? -1.f : 1.f;
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(sign * level[k], p[k], 1e-5f) << "component " << k;
  }
  EXPECT_EQ(cases, 300);
  EXPECT_EQ(swings, 300);
  // The first hundred rotations split exactly.
  EXPECT_GE(exact, 100);
}

}  // namespace
