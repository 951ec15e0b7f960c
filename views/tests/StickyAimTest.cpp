// The frames and turns of the sticky joint moves: re-aiming keeps the roll, coincident positions
// turn nothing, a straight chain keeps the preferred second axis, and the keep-direction option
// keeps the second axis on the side of the bend it was on.
#include "views/StickyAim.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using stickyaim::AimTurn;
using stickyaim::GetZAimXsecondMatrix;
using stickyaim::GetZAimYUpMatrix;
using stickyaim::SecondAxisTurn;

Mat4f At(float x, float y, float z, const Mat4f& rotation = Mat4f(1.f)) {
  Mat4f m = rotation;
  m[3] = Vec4f(x, y, z, 1.f);
  return m;
}

Mat4f At(const Vec3f& p, const Mat4f& rotation = Mat4f(1.f)) {
  return At(p.x, p.y, p.z, rotation);
}

void ExpectNear(const Vec3f& actual, const Vec3f& expected, const char* what) {
  EXPECT_NEAR(glm::length(actual - expected), 0.f, 1e-5f)
      << what << ": (" << actual.x << ", " << actual.y << ", " << actual.z << ") instead of (" << expected.x
      << ", " << expected.y << ", " << expected.z << ")";
}

// The global matrix of a joint `joint` after the local turn `turn` (a joint without scale).
Mat4f Turned(const Mat4f& joint, const Mat4f& turn) {
  return joint * turn;
}

TEST(StickyAimTest, ParentReAimsAtTheMovedChildKeepingItsRoll) {
  const Mat4f rolled = glm::rotate(Mat4f(1.f), glm::radians(30.f), Vec3f(0.f, 0.f, 1.f));
  const struct {
    const char* name;
    Mat4f parent;
    Vec3f childBefore, childAfter;
    // The parent's Y after the turn; zero: only the aim is checked.
    Vec3f y;
  } cases[] = {
      {"moved along the aim: no turn", rolled, {0.f, 0.f, 2.f}, {0.f, 0.f, 3.f}, Vec3f(rolled[1])},
      {"moved aside", rolled, {0.f, 0.f, 2.f}, {1.f, 0.f, 2.f}, Vec3f(0.f)},
      {"moved behind: Y kept rather than flipped",
       Mat4f(1.f),
       {0.f, 0.f, 2.f},
       {0.f, 0.f, -2.f},
       {0.f, 1.f, 0.f}},
      {"parent aimed off its Z",
       glm::rotate(Mat4f(1.f), 0.4f, Vec3f(1.f, 0.f, 0.f)),
       {0.f, 2.f, 2.f},
       {0.f, 2.f, 3.f},
       Vec3f(0.f)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Mat4f parent = At(0.f, 0.f, 0.f, c.parent);
    Mat4f aim(1.f);
    ASSERT_TRUE(GetZAimYUpMatrix(aim, parent, At(c.childBefore), parent[0]));
    Mat4f turn;
    ASSERT_TRUE(AimTurn(parent, parent, aim, At(c.childAfter), turn));
    EXPECT_EQ(turn[3], Vec4f(0.f, 0.f, 0.f, 1.f));
    const Mat4f after = Turned(parent, turn);
    // The angle between the parent's Z and the line to the child is what it was before the move.
    const float before = glm::dot(Vec3f(parent[2]), glm::normalize(c.childBefore));
    EXPECT_NEAR(glm::dot(Vec3f(after[2]), glm::normalize(c.childAfter)), before, 1e-5f);
    EXPECT_NEAR(glm::determinant(glm::mat3(after)), 1.f, 1e-5f);
    if (c.y != Vec3f(0.f)) ExpectNear(Vec3f(after[1]), c.y, "Y");
  }
}

TEST(StickyAimTest, CoincidentPositionsBuildNoFrameAndTurnNothing) {
  const Mat4f joint = At(0.f, 0.f, 0.f);
  const Mat4f untouched = At(9.f, 9.f, 9.f);
  const struct {
    const char* name;
    Vec3f other;
    bool turns;
  } cases[] = {{"on the joint", {0.f, 0.f, 0.f}, false},
               {"0.00001 away", {0.f, 0.f, 0.00001f}, false},
               {"0.00002 away", {0.f, 0.f, -0.00002f}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Mat4f out = untouched;
    EXPECT_EQ(GetZAimYUpMatrix(out, joint, At(c.other), joint[0]), c.turns);
    Mat4f turn = untouched;
    EXPECT_EQ(AimTurn(joint, joint, Mat4f(1.f), At(c.other), turn), c.turns);
    // The joint lying on its parent or on its child: no frame at all.
    out = untouched;
    EXPECT_EQ(GetZAimXsecondMatrix(out, At(c.other), joint, At(0.f, 0.f, 2.f), joint[0]), c.turns);
    EXPECT_EQ(SecondAxisTurn(joint, joint, Mat4f(1.f), At(c.other), At(0.f, 0.f, 2.f), false, turn), c.turns);
    if (!c.turns) {
      EXPECT_EQ(out, untouched);
      EXPECT_EQ(turn, untouched);
    }
    for (int column = 0; column < 3 && c.turns; ++column)
      EXPECT_FALSE(std::isnan(out[column].x) || std::isnan(out[column].y) || std::isnan(out[column].z));
  }
}

TEST(StickyAimTest, SecondAxisLiesOnTheBendOrKeepsThePreferredAxisOfAStraightChain) {
  const struct {
    const char* name;
    Vec3f joint;
    Vec3f preferred;
    Vec3f x;
  } cases[] = {
      {"straight chain keeps +X", {0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, {1.f, 0.f, 0.f}},
      {"straight chain keeps -X unflipped", {0.f, 0.f, 0.f}, {-1.f, 0.f, 0.f}, {-1.f, 0.f, 0.f}},
      {"bent toward +X from +X", {1.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, Vec3f(1.f, 0.f, 1.f) / std::sqrt(2.f)},
      {"bent toward +X from -X", {1.f, 0.f, 0.f}, {-1.f, 0.f, 0.f}, Vec3f(1.f, 0.f, 1.f) / std::sqrt(2.f)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Mat4f out(1.f);
    ASSERT_TRUE(GetZAimXsecondMatrix(out, At(0.f, 0.f, -1.f), At(c.joint), At(0.f, 0.f, 1.f),
                                     Vec4f(c.preferred, 0.f)));
    ExpectNear(Vec3f(out[0]), c.x, "X");
    ExpectNear(Vec3f(out[2]), glm::normalize(Vec3f(0.f, 0.f, 1.f) - c.joint), "Z");
    EXPECT_NEAR(glm::determinant(glm::mat3(out)), 1.f, 1e-5f);
  }
}

TEST(StickyAimTest, KeepDirectionKeepsTheSecondAxisOnItsSideWhenTheJointCrossesTheLine) {
  const Mat4f parent = At(0.f, 0.f, -1.f);
  const Mat4f child = At(0.f, 0.f, 1.f);
  // The middle joint bent toward +X, its axes on its chain: Z at the child, X on the bend.
  Mat4f before = At(1.f, 0.2f, 0.f);
  Mat4f frame(1.f);
  ASSERT_TRUE(GetZAimXsecondMatrix(frame, parent, before, child, before[0]));
  before = At(Vec3f(before[3]), frame);
  ASSERT_TRUE(GetZAimXsecondMatrix(frame, parent, before, child, before[0]));
  // Moved across the line from parent to child.
  const Mat4f moved = At(Vec3f(-1.f, 0.3f, 0.f), frame);
  const struct {
    bool keepDirection;
    float side;  // sign of X along +X
  } cases[] = {{true, 1.f}, {false, -1.f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keepDirection ? "keep direction" : "follow the bend");
    Mat4f turn;
    ASSERT_TRUE(SecondAxisTurn(moved, before, frame, parent, child, c.keepDirection, turn));
    const Mat4f after = Turned(moved, turn);
    ExpectNear(Vec3f(after[2]), glm::normalize(Vec3f(child[3]) - Vec3f(moved[3])), "Z");
    EXPECT_GT(after[0].x * c.side, 0.1f);
    EXPECT_NEAR(glm::determinant(glm::mat3(after)), 1.f, 1e-5f);
  }
}

}  // namespace
