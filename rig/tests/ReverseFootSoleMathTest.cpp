// The reverse foot's sole computations on plain values: the angle wrap and the levelling angle of
// the flat-glue command, and the sole pivots placed around a foot's vertices.

#include "rig/ReverseFootSoleMath.h"

#include <glm/gtc/quaternion.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr float kDeg = 3.14159265f / 180.f;

Quatf About(const Vec3f& axis, float radians) {
  return glm::angleAxis(radians, glm::normalize(axis));
}

TEST(ReverseFootSoleMath, Mod360WrapsLargeMagnitudesAndKeepsTheHalfTurn) {
  const struct {
    float in, out;
  } cases[] = {{190.f, -170.f},  {-190.f, 170.f},  {540.f, -180.f}, {180.f, 180.f},
               {-180.f, -180.f}, {720.f, 0.f},     {359.f, -1.f},   {-725.f, -5.f},
               {0.f, 0.f},       {-45.5f, -45.5f}, {1e6f, -80.f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.in));
    EXPECT_NEAR(ReverseFootSole::Mod360(c.in), c.out, 1e-3f);
  }
}

TEST(ReverseFootSoleMath, MinimizeHorizontalUndoesTheTiltAboutTheAxis) {
  const Vec3f x(1.f, 0.f, 0.f);
  const struct {
    const char* name;
    Quatf q;
    Vec3f axis;
    float degrees;
  } cases[] = {
      {"identity about X", Quatf(1.f, 0.f, 0.f, 0.f), x, 0.f},
      {"identity about a slanted axis", Quatf(1.f, 0.f, 0.f, 0.f), glm::normalize(Vec3f(1.f, 2.f, -3.f)),
       0.f},
      {"30 degrees about X", About(x, 30.f * kDeg), x, -30.f},
      {"-100 degrees about X", About(x, -100.f * kDeg), x, 100.f},
      {"yaw 40 then pitch 20", About(Vec3f(0.f, 1.f, 0.f), 40.f * kDeg) * About(x, 20.f * kDeg), x, -20.f},
      {"roll 25 about Z", About(Vec3f(0.f, 0.f, 1.f), 25.f * kDeg), Vec3f(0.f, 0.f, 1.f), -25.f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const float theta = ReverseFootSole::MinimizeHorizontal(c.q, c.axis);
    EXPECT_NEAR(theta, c.degrees * kDeg, 1e-5f);
    // What is left is a turn about the vertical.
    const Quatf level = c.q * About(c.axis, theta);
    EXPECT_NEAR(level.x, 0.f, 1e-6f);
    EXPECT_NEAR(level.z, 0.f, 1e-6f);
  }
  // The yaw survives the levelling.
  const Quatf q = About(Vec3f(0.f, 1.f, 0.f), 40.f * kDeg) * About(x, 20.f * kDeg);
  const Quatf level = q * About(x, ReverseFootSole::MinimizeHorizontal(q, x));
  EXPECT_NEAR(2.f * std::atan2(level.y, level.w), 40.f * kDeg, 1e-5f);
}

TEST(ReverseFootSoleMath, MinimizeHorizontalOfATiltItsAxisCannotReachLeavesTheLeast) {
  // A tilt about X cannot be undone about the vertical axis itself: any turn is as good.
  EXPECT_EQ(ReverseFootSole::MinimizeHorizontal(About(Vec3f(1.f, 0.f, 0.f), 0.5f), Vec3f(0.f, 1.f, 0.f)),
            0.f);
}

struct SoleCase {
  const char* name;
  Vec4f toeTip, ball, ankle;
  Vec3f fallback;
  std::vector<Vec4f> points;
  Vec4f heel, left, right, toes;
};

TEST(ReverseFootSoleMath, PivotsSitAtTheFootsExtremesOnTheGround) {
  // Vertices spanning lateral -4..6 and forward -3..17 around the ankle's ground point, some of
  // them off the ground.
  const std::vector<Vec4f> alongZ = {Vec4f(6.f, 2.f, 0.f, 1.f), Vec4f(-4.f, 0.f, 5.f, 1.f),
                                     Vec4f(0.f, 1.f, -3.f, 1.f), Vec4f(1.f, 3.f, 17.f, 1.f)};
  // The same foot turned to face +X and moved to (10, ., 20): forward x, lateral -z.
  std::vector<Vec4f> alongX;
  for (const Vec4f& p : alongZ) alongX.push_back(Vec4f(10.f + p.z, p.y, 20.f - p.x, 1.f));
  const SoleCase cases[] = {
      {"foot along +Z", Vec4f(0.f, 0.5f, 15.f, 1.f), Vec4f(0.f, 1.f, 10.f, 1.f), Vec4f(0.f, 8.f, 0.f, 1.f),
       Vec3f(0.f, 0.f, 1.f), alongZ, Vec4f(0.f, 0.f, -3.f, 1.f), Vec4f(6.f, 0.f, 7.f, 1.f),
       Vec4f(-4.f, 0.f, 7.f, 1.f), Vec4f(0.f, 0.f, 17.f, 1.f)},
      {"foot along +X", Vec4f(15.f, 0.5f, 20.f, 1.f), Vec4f(13.f, 1.f, 20.f, 1.f),
       Vec4f(10.f, 8.f, 20.f, 1.f), Vec3f(0.f, 0.f, 1.f), alongX, Vec4f(7.f, 0.f, 20.f, 1.f),
       Vec4f(17.f, 0.f, 14.f, 1.f), Vec4f(17.f, 0.f, 24.f, 1.f), Vec4f(27.f, 0.f, 20.f, 1.f)},
      // The toe tip straight below the ball: the forward direction comes from the fallback.
      {"toe tip below the ball", Vec4f(0.f, 0.f, 10.f, 1.f), Vec4f(0.f, 1.f, 10.f, 1.f),
       Vec4f(0.f, 8.f, 0.f, 1.f), Vec3f(0.f, 0.3f, 2.f), alongZ, Vec4f(0.f, 0.f, -3.f, 1.f),
       Vec4f(6.f, 0.f, 7.f, 1.f), Vec4f(-4.f, 0.f, 7.f, 1.f), Vec4f(0.f, 0.f, 17.f, 1.f)},
  };
  for (const SoleCase& c : cases) {
    SCOPED_TRACE(c.name);
    Vec4f heel(NAN), left(NAN), right(NAN), toes(NAN);
    ASSERT_TRUE(ReverseFootSole::SolePivotsFromPoints(c.toeTip, c.ball, c.ankle, c.points, c.fallback, heel,
                                                      left, right, toes));
    const std::pair<Vec4f, Vec4f> pairs[] = {
        {heel, c.heel}, {left, c.left}, {right, c.right}, {toes, c.toes}};
    for (const auto& [got, want] : pairs)
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], 1e-4f) << "component " << k;
  }
}

TEST(ReverseFootSoleMath, PivotsWithoutPointsOrDirectionStayFinite) {
  Vec4f heel(1.f, 2.f, 3.f, 1.f), left = heel, right = heel, toes = heel;
  EXPECT_FALSE(ReverseFootSole::SolePivotsFromPoints(Vec4f(0.f, 0.f, 1.f, 1.f), Vec4f(0.f, 0.f, 0.f, 1.f),
                                                     Vec4f(0.f, 1.f, 0.f, 1.f), {}, Vec3f(0.f, 0.f, 1.f),
                                                     heel, left, right, toes));
  EXPECT_EQ(heel, Vec4f(1.f, 2.f, 3.f, 1.f));
  EXPECT_EQ(toes, Vec4f(1.f, 2.f, 3.f, 1.f));
  // Toe tip on the ball and a vertical fallback: +Z is taken, nothing is divided by zero.
  ASSERT_TRUE(ReverseFootSole::SolePivotsFromPoints(Vec4f(0.f, 0.f, 0.f, 1.f), Vec4f(0.f, 0.f, 0.f, 1.f),
                                                    Vec4f(0.f, 1.f, 0.f, 1.f), {Vec4f(1.f, 0.f, 2.f, 1.f)},
                                                    Vec3f(0.f, 1.f, 0.f), heel, left, right, toes));
  EXPECT_NEAR(heel.z, 2.f, 1e-6f);
  EXPECT_NEAR(toes.z, 2.f, 1e-6f);
  EXPECT_NEAR(left.x, 1.f, 1e-6f);
  EXPECT_NEAR(right.x, 1.f, 1e-6f);
}

}  // namespace
