// The FABRIK chain solver without documents: the damped pass, the solve's reach, stop tests, twist
// and end rotation, scale inheritance, zero-length directions, and the straight-chain test and
// priming.

#include "rig/FabrikSolver.h"
#include "rig/tests/FabrikTestSupport.h"

#include <glm/gtc/constants.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace fabriktest;

namespace {

const Quatf kIdentity(1.f, 0.f, 0.f, 0.f);

bool Finite(const Vec3f& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

testing::AssertionResult AllFinite(const std::vector<CMRSKey>& keys, const Quatf& endRotation) {
  for (size_t i = 0; i < keys.size(); ++i) {
    const Quatf& q = keys[i].rotation;
    if (!Finite(keys[i].GetTranslation()) || !Finite(keys[i].GetScale()) || !std::isfinite(q.x) ||
        !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
      return testing::AssertionFailure() << "key " << i << " is not finite";
  }
  if (!std::isfinite(endRotation.x + endRotation.y + endRotation.z + endRotation.w))
    return testing::AssertionFailure() << "end rotation is not finite";
  return testing::AssertionSuccess();
}

testing::AssertionResult Near(const Vec3f& actual, const Vec3f& expected, float tolerance) {
  if (glm::length(actual - expected) <= tolerance) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z
                                     << ") against (" << expected.x << ", " << expected.y << ", "
                                     << expected.z << ")";
}

// A solve with its inputs and outputs.
struct Solved {
  std::vector<CMRSKey> keys;
  Quatf endRotation{1.f, 0.f, 0.f, 0.f};
  Fabrik::FabrikStats stats;
  Posed posed;
};

Solved SolveChain(const CMRSKey& base, const std::vector<IKBaseRefInfo>& refs, const CMRSKey& goal,
                  float angle = 0.f, unsigned flags = 0, const Quatf& keep = kIdentity,
                  const std::vector<bool>& inherits = {}) {
  Solved solved;
  std::vector<bool> inheritsScale = inherits;
  if (inheritsScale.empty()) inheritsScale.assign(refs.size() > 0 ? refs.size() - 1 : 0, true);
  Fabrik::Solve(base, refs, angle, goal, solved.keys, solved.endRotation, flags, keep, inheritsScale,
                &solved.stats);
  solved.posed = Pose(base, solved.keys, inheritsScale);
  return solved;
}

CMRSKey Goal(const Vec3f& translation, const Quatf& rotation = kIdentity) {
  return CMRSKey(translation, rotation, Vec3f(1.f));
}

// An arm bent at the elbow in the XY plane: shoulder at the origin, elbow at (2, 0.5, 0), hand at
// (3.5, 0, 0).
std::vector<IKBaseRefInfo> BentArm() {
  return {Ref(Vec3f(0.f)), Ref(Vec3f(2.f, 0.5f, 0.f)), Ref(Vec3f(1.5f, -0.5f, 0.f))};
}

// -- One pass -------------------------------------------------------------------------------------

TEST(FabrikStep, DampsTheNewDirectionTowardTheJointsFormerPosition) {
  // Backward pass over a straight chain of three joints toward (2, 1, 0): the middle joint's new
  // direction is 2/3 of its old bone (-1, 0, 0) plus 1/3 of (-1, -1, 0), that is (-1, -1/3, 0), so
  // it lands at (2, 1) + (-3, -1)/sqrt(10), not on the classic FABRIK line toward (1, 0).
  std::vector<Vec4f> positions = {Vec4f(0, 0, 0, 1), Vec4f(1, 0, 0, 1), Vec4f(2, 0, 0, 1)};
  Fabrik::Step(positions, {1.f, 1.f}, Vec4f(2, 1, 0, 1), 2, 0, -1, -1);
  const float r = std::sqrt(10.f);
  EXPECT_TRUE(Near(Vec3f(positions[2]), Vec3f(2, 1, 0), 1e-6f));
  EXPECT_TRUE(Near(Vec3f(positions[1]), Vec3f(2.f - 3.f / r, 1.f - 1.f / r, 0.f), 1e-6f));
  EXPECT_NEAR(glm::length(positions[0] - positions[1]), 1.f, 1e-6f);
  for (const Vec4f& p : positions) EXPECT_EQ(p.w, 1.f);
}

TEST(FabrikStep, ZeroLengthDirectionsKeepThePreviousDirection) {
  struct Case {
    const char* name;
    std::vector<Vec4f> positions;
    std::vector<float> lengths;
    Vec4f target;
    std::vector<Vec4f> expected;
  };
  const Case cases[] = {
      // The damped sum cancels: the target lies where the two halves point opposite ways. The bone
      // keeps its direction from before the pass.
      {"damped directions cancel",
       {Vec4f(0, 0, 0, 1), Vec4f(1, 0, 0, 1)},
       {1.f},
       Vec4f(-1, 0, 0, 1),
       {Vec4f(-2, 0, 0, 1), Vec4f(-1, 0, 0, 1)}},
      // Two coincident joints (a bone of no length): the middle joint moves as usual, 2/3 along
      // (-1, 0, 0) and 1/3 along (0, -1, 0); the root, with no direction of its own, lands on it.
      {"coincident joints",
       {Vec4f(0, 0, 0, 1), Vec4f(0, 0, 0, 1), Vec4f(1, 0, 0, 1)},
       {0.f, 1.f},
       Vec4f(0, 1, 0, 1),
       {Vec4f(-2.f / std::sqrt(5.f), 1.f - 1.f / std::sqrt(5.f), 0, 1),
        Vec4f(-2.f / std::sqrt(5.f), 1.f - 1.f / std::sqrt(5.f), 0, 1), Vec4f(0, 1, 0, 1)}},
      // Everything on one point with a bone length: no direction anywhere, nothing moves.
      {"no direction at all",
       {Vec4f(0, 0, 0, 1), Vec4f(0, 0, 0, 1)},
       {1.f},
       Vec4f(0, 0, 0, 1),
       {Vec4f(0, 0, 0, 1), Vec4f(0, 0, 0, 1)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Vec4f> positions = c.positions;
    const int last = static_cast<int>(positions.size()) - 1;
    Fabrik::Step(positions, c.lengths, c.target, last, 0, -1, -1);
    for (size_t i = 0; i < positions.size(); ++i) {
      ASSERT_TRUE(Finite(Vec3f(positions[i]))) << "joint " << i;
      EXPECT_TRUE(Near(Vec3f(positions[i]), Vec3f(c.expected[i]), 1e-6f)) << "joint " << i;
    }
  }
}

// -- Solving --------------------------------------------------------------------------------------

TEST(FabrikSolve, TwoJointChainStopsOnTheMovementTest) {
  // One bone of length 2: pre-aligned on the root-to-goal line, the first iteration leaves its end
  // there, and the movement test stops the loop, whether the goal is nearer or farther than 2.
  for (const Vec3f goal : {Vec3f(0, 1, 0), Vec3f(0, 5, 0), Vec3f(-3, -3, 3)}) {
    SCOPED_TRACE(goal.x + goal.y + goal.z);
    const Solved s = SolveChain(CMRSKey(), {Ref(Vec3f(0.f)), Ref(Vec3f(2, 0, 0))}, Goal(goal));
    EXPECT_EQ(s.stats.iterations, 1);
    EXPECT_TRUE(Near(s.posed.positions[1], 2.f * glm::normalize(goal), 1e-5f));
  }
}

TEST(FabrikSolve, ReachableGoalsAreReachedWithTheBoneLengthsKept) {
  const CMRSKey movedBase(Vec3f(1, -2, 0.5f), AngleAxis(70, Vec3f(1, 2, 3)), Vec3f(1.f));
  const CMRSKey scaledBase(Vec3f(0, 1, 0), AngleAxis(-30, Vec3f(0, 0, 1)), Vec3f(0.5f));
  const std::vector<IKBaseRefInfo> twisted = {
      Ref(Vec3f(0.f), AngleAxis(20, Vec3f(0, 1, 0))), Ref(Vec3f(1, 0.2f, 0), AngleAxis(-35, Vec3f(0, 0, 1))),
      Ref(Vec3f(1, 0, 0.3f), AngleAxis(40, Vec3f(1, 1, 0))), Ref(Vec3f(0.8f, 0, 0))};
  struct Case {
    const char* name;
    CMRSKey base;
    std::vector<IKBaseRefInfo> refs;
    Vec3f goal;  // character space
  };
  const Case cases[] = {
      {"bent arm, goal nearer", CMRSKey(), BentArm(), Vec3f(2, 1.5f, 0)},
      {"bent arm, goal out of plane", CMRSKey(), BentArm(), Vec3f(1, 1, 2)},
      {"bent arm, goal behind", CMRSKey(), BentArm(), Vec3f(-2.5f, 0.5f, -1)},
      {"bent arm under a moved parent", movedBase, BentArm(), Vec3f(3, -1, 1)},
      {"rotated four joints", CMRSKey(), twisted, Vec3f(0.5f, 1.5f, 1)},
      {"four joints under a scaled parent", scaledBase, twisted, Vec3f(0.8f, 1.4f, 0.3f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Solved s = SolveChain(c.base, c.refs, Goal(c.goal, AngleAxis(30, Vec3f(0, 1, 0))));
    ASSERT_TRUE(AllFinite(s.keys, s.endRotation));
    EXPECT_LE(s.stats.iterations, 301);
    EXPECT_TRUE(Near(s.posed.positions.back(), c.goal, 1e-5f));
    const Posed reference = Pose(c.base, c.refs, {});
    for (size_t i = 0; i + 1 < c.refs.size(); ++i) {
      const float length = glm::length(reference.positions[i + 1] - reference.positions[i]);
      EXPECT_NEAR(glm::length(s.posed.positions[i + 1] - s.posed.positions[i]), length, 1e-4f)
          << "bone " << i;
    }
    // The root stays where it was.
    EXPECT_TRUE(Near(s.posed.positions[0], reference.positions[0], 1e-6f));
  }
}

TEST(FabrikSolve, UnreachableGoalsLeaveTheChainStretchedTowardThem) {
  std::vector<IKBaseRefInfo> eight = {Ref(Vec3f(0.f))};
  for (int i = 1; i < 8; ++i)
    eight.push_back(Ref(Vec3f(0.5f, i % 2 ? 0.2f : -0.2f, 0), AngleAxis(5.f * i, Vec3f(0, 0, 1))));
  struct Case {
    const char* name;
    std::vector<IKBaseRefInfo> refs;
    Vec3f goal;
  };
  const Case cases[] = {
      {"bent arm", BentArm(), Vec3f(0, 10, 0)},
      {"bent arm, goal behind", BentArm(), Vec3f(-6, -2, 1)},
      {"eight joints", eight, Vec3f(3, 4, 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Solved s = SolveChain(CMRSKey(), c.refs, Goal(c.goal));
    ASSERT_TRUE(AllFinite(s.keys, s.endRotation));
    EXPECT_GE(s.stats.iterations, 1);
    EXPECT_LE(s.stats.iterations, 301);
    const Posed reference = Pose(CMRSKey(), c.refs, {});
    float chain = 0.f;
    for (size_t i = 0; i + 1 < c.refs.size(); ++i)
      chain += glm::length(reference.positions[i + 1] - reference.positions[i]);
    const Vec3f end = s.posed.positions.back();
    const Vec3f toGoal = glm::normalize(c.goal);
    // Short of the goal, on the root-to-goal line, nearly at the chain's full length.
    EXPECT_LT(glm::length(end), glm::length(c.goal));
    EXPECT_LT(glm::length(end - glm::dot(end, toGoal) * toGoal), 1e-3f * chain);
    EXPECT_GT(glm::dot(end, toGoal), 0.99f * chain);
  }
}

TEST(FabrikSolve, PoleAngleTurnsTheChainAboutTheRootToGoalLine) {
  const CMRSKey base(Vec3f(0.5f, 0, 0), AngleAxis(25, Vec3f(0, 0, 1)), Vec3f(1.f));
  const CMRSKey goal = Goal(Vec3f(2, 2, 0.5f), AngleAxis(60, Vec3f(1, 0, 0)));
  const Solved flat = SolveChain(base, BentArm(), goal, 0.f);
  const Solved turned = SolveChain(base, BentArm(), goal, glm::half_pi<float>());
  const Vec3f root = flat.posed.positions[0];
  const Quatf quarter = glm::angleAxis(glm::half_pi<float>(), glm::normalize(goal.GetTranslation() - root));
  // The elbow leaves the plane it bent in: the comparison is not trivial.
  EXPECT_GT(glm::length(turned.posed.positions[1] - flat.posed.positions[1]), 0.5f);
  for (size_t i = 0; i < flat.posed.positions.size(); ++i)
    EXPECT_TRUE(Near(turned.posed.positions[i], root + quarter * (flat.posed.positions[i] - root), 1e-5f))
        << "joint " << i;
  // Only the root's rotation changes; the end still turns to the goal.
  for (size_t i = 1; i + 1 < flat.keys.size(); ++i)
    EXPECT_TRUE(SameRotation(turned.keys[i].rotation, flat.keys[i].rotation, 1e-6f)) << "joint " << i;
  EXPECT_TRUE(SameRotation(turned.posed.rotations.back(), goal.rotation, 1e-5f));
}

TEST(FabrikSolve, FlagsChooseTheEndRotation) {
  const CMRSKey base(Vec3f(0.f), AngleAxis(40, Vec3f(0, 1, 1)), Vec3f(1.f));
  const CMRSKey goal = Goal(Vec3f(1, 2.5f, 0), AngleAxis(80, Vec3f(1, 0, 1)));
  const Quatf keep = AngleAxis(-50, Vec3f(2, 1, 0));
  struct Case {
    const char* name;
    unsigned flags;
    Quatf keep;
    bool endIsGoal;  // else the end's local rotation is the kept one
  };
  const Case cases[] = {
      {"flags 0 turn the end to the goal", 0u, keep, true},
      {"0x1000 keeps the end's local rotation", Fabrik::KeepEndRotation, keep, false},
      {"0x1000 with the identity", Fabrik::KeepEndRotation, kIdentity, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Solved s = SolveChain(base, BentArm(), goal, 0.3f, c.flags, c.keep);
    EXPECT_TRUE(Near(s.posed.positions.back(), goal.GetTranslation(), 1e-5f));
    if (c.endIsGoal) {
      EXPECT_TRUE(SameRotation(s.posed.rotations.back(), goal.rotation, 1e-5f));
    } else {
      EXPECT_TRUE(SameRotation(s.keys.back().rotation, c.keep, 1e-6f));
    }
    // The reported end rotation is where the keys put the end.
    EXPECT_TRUE(SameRotation(s.endRotation, s.posed.rotations.back(), 1e-5f));
  }
}

TEST(FabrikSolve, JointsWithoutScaleInheritancePassOnTheirOwnScale) {
  // The elbow's bone is (1, 0, 0) under the shoulder's scale 2 (length 2); the hand's is (1, 0, 0)
  // under the elbow's scale 3, times 2 when the elbow inherits the shoulder's scale (length 6) and
  // not otherwise (length 3). A goal 7 away is reached by the first chain only; the second stops
  // stretched at 2.01 + 3.
  const std::vector<IKBaseRefInfo> refs = {Ref(Vec3f(0.f), kIdentity, Vec3f(2.f)),
                                           Ref(Vec3f(1, 0.1f, 0), kIdentity, Vec3f(3.f)),
                                           Ref(Vec3f(1, 0, 0))};
  const Vec3f goal(0, 7, 0);
  struct Case {
    const char* name;
    std::vector<bool> inherits;
    float reach;
  };
  const Case cases[] = {{"elbow inherits", {true, true}, 7.f},
                        {"elbow keeps its own scale", {true, false}, 2.f * std::sqrt(1.01f) + 3.f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Solved s = SolveChain(CMRSKey(), refs, Goal(goal), 0.f, 0, kIdentity, c.inherits);
    EXPECT_TRUE(Near(s.posed.positions.back(), Vec3f(0, c.reach, 0), 1e-4f));
  }
}

TEST(FabrikSolve, ZeroLengthDirectionsNeverGiveNaN) {
  struct Case {
    const char* name;
    std::vector<IKBaseRefInfo> refs;
    Vec3f goal;
    bool reachable;
  };
  const Case cases[] = {
      {"goal on the root", BentArm(), Vec3f(0.f), false},
      {"coincident joints",
       {Ref(Vec3f(0.f)), Ref(Vec3f(0.f)), Ref(Vec3f(2, 0.5f, 0)), Ref(Vec3f(1.5f, -0.5f, 0))},
       Vec3f(1, 2, 0),
       true},
      {"zero-length end bone",
       {Ref(Vec3f(0.f)), Ref(Vec3f(2, 0.5f, 0)), Ref(Vec3f(0.f))},
       Vec3f(1, 1, 1),
       false},
      {"folded onto the root",
       {Ref(Vec3f(0.f)), Ref(Vec3f(1, 0, 0)), Ref(Vec3f(-1, 0, 0))},
       Vec3f(0, 1, 0),
       true},
      {"one record", {Ref(Vec3f(1, 0, 0))}, Vec3f(0, 3, 0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CMRSKey goal = Goal(c.goal, AngleAxis(30, Vec3f(0, 0, 1)));
    for (const float angle : {0.f, 1.f}) {
      const Solved s = SolveChain(CMRSKey(), c.refs, goal, angle);
      ASSERT_TRUE(AllFinite(s.keys, s.endRotation));
      EXPECT_TRUE(SameRotation(s.posed.rotations.back(), goal.rotation, 1e-5f));
      // These chains converge slowly from their degenerate start: the movement test stops them a
      // little farther from the goal than a bent chain.
      if (c.reachable) {
        EXPECT_TRUE(Near(s.posed.positions.back(), c.goal, 1e-4f));
      }
    }
  }
}

TEST(FabrikSolve, GoalsExactlyBehindTheChainAreReached) {
  // The end points exactly away from the goal: the chain is first turned half way round (there is
  // no shortest arc to pick), and a bone whose solved direction is opposite to its reference one
  // turns half way round as well.
  struct Case {
    const char* name;
    std::vector<IKBaseRefInfo> refs;
    Vec3f goal;
  };
  const Case cases[] = {
      {"one bone", {Ref(Vec3f(0.f)), Ref(Vec3f(1, 0, 0))}, Vec3f(-1, 0, 0)},
      {"bent arm", {Ref(Vec3f(0.f)), Ref(Vec3f(1, 0.5f, 0)), Ref(Vec3f(1, -0.5f, 0))}, Vec3f(-2, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Solved s = SolveChain(CMRSKey(), c.refs, Goal(c.goal));
    ASSERT_TRUE(AllFinite(s.keys, s.endRotation));
    EXPECT_TRUE(Near(s.posed.positions.back(), c.goal, 1e-5f));
  }
}

// -- Straight chains and priming ------------------------------------------------------------------

TEST(FabrikAlignment, IsAlignedOnPositions) {
  const float bend03 = std::tan(glm::radians(0.3f));
  const float bend1 = std::tan(glm::radians(1.f));
  struct Case {
    const char* name;
    std::vector<Vec4f> positions;
    bool aligned;
  };
  const Case cases[] = {
      {"two joints", {Vec4f(0, 0, 0, 1), Vec4f(1, 0, 0, 1)}, false},
      {"straight three", {Vec4f(0, 0, 0, 1), Vec4f(1, 0, 0, 1), Vec4f(3, 0, 0, 1)}, true},
      {"folded back", {Vec4f(0, 0, 0, 1), Vec4f(1, 0, 0, 1), Vec4f(0.5f, 0, 0, 1)}, true},
      {"bent a right angle", {Vec4f(0, 0, 0, 1), Vec4f(1, 0, 0, 1), Vec4f(1, 1, 0, 1)}, false},
      {"bent 0.3 degrees", {Vec4f(0, 0, 0, 1), Vec4f(1, 0, 0, 1), Vec4f(2, bend03, 0, 1)}, true},
      {"bent 1 degree", {Vec4f(0, 0, 0, 1), Vec4f(1, 0, 0, 1), Vec4f(2, bend1, 0, 1)}, false},
      {"bend at a zero-length bone", {Vec4f(0, 0, 0, 1), Vec4f(0, 0, 0, 1), Vec4f(0, 1, 0, 1)}, true},
      {"bent at the last of four",
       {Vec4f(0, 0, 0, 1), Vec4f(1, 0, 0, 1), Vec4f(2, 0, 0, 1), Vec4f(2, 0, 1, 1)},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Fabrik::IsAligned(c.positions), c.aligned);
  }
}

TEST(FabrikAlignment, IsAlignedOnRecordsScalesEachBoneByItsParentsOwnScale) {
  struct Case {
    const char* name;
    std::vector<IKBaseRefInfo> refs;
    bool aligned;
  };
  const Case cases[] = {
      {"straight", {Ref(Vec3f(0.f)), Ref(Vec3f(1, 1, 0)), Ref(Vec3f(1, 1, 0))}, true},
      // The middle joint turns the last bone off the line.
      {"turned middle",
       {Ref(Vec3f(0.f)), Ref(Vec3f(1, 0, 0), AngleAxis(30, Vec3f(0, 0, 1))), Ref(Vec3f(1, 0, 0))},
       false},
      // A turn along the bone keeps it straight.
      {"rolled middle",
       {Ref(Vec3f(0.f)), Ref(Vec3f(1, 0, 0), AngleAxis(30, Vec3f(1, 0, 0))), Ref(Vec3f(1, 0, 0))},
       true},
      // Uneven scale of the middle joint bends the next bone (1, 1) into (1, 2).
      {"uneven scale",
       {Ref(Vec3f(0.f)), Ref(Vec3f(1, 1, 0), kIdentity, Vec3f(1, 2, 1)), Ref(Vec3f(1, 1, 0))},
       false},
      // The root's uneven scale reaches the first bone only: the bones (1, 2) and (1, 2) stay in line.
      {"uneven scale on the root",
       {Ref(Vec3f(0.f), kIdentity, Vec3f(1, 2, 1)), Ref(Vec3f(1, 1, 0), kIdentity, Vec3f(1, 2, 1)),
        Ref(Vec3f(1, 1, 0))},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Fabrik::IsAligned(c.refs), c.aligned);
  }
}

TEST(FabrikAlignment, PrimingBendsRecordsTowardTheSourceAxes) {
  const Quatf quarterZ = AngleAxis(90, Vec3f(0, 0, 1));
  struct Case {
    const char* name;
    Quatf record;
    Quatf source;
    Quatf expected;
  };
  const Case cases[] = {
      // A tenth of the unit axis (0, 0, 1) added to the identity, normalised.
      {"identity toward Z", kIdentity, quarterZ, Quatf(0.99503719f, 0, 0, 0.099503719f)},
      // The source on the other hemisphere is taken negated: the same bend.
      {"negated source", kIdentity, -quarterZ, Quatf(0.99503719f, 0, 0, 0.099503719f)},
      {"identity source leaves the record", AngleAxis(30, Vec3f(1, 0, 0)), kIdentity,
       AngleAxis(30, Vec3f(1, 0, 0))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<IKBaseRefInfo> refs = {Ref(Vec3f(0.f), c.record)};
    Fabrik::PrimeWithRotations(refs, {c.source});
    EXPECT_TRUE(SameRotation(refs[0].Rotation, c.expected, 1e-6f));
    EXPECT_GT(glm::dot(refs[0].Rotation, c.expected), 0.f);
  }
}

TEST(FabrikAlignment, PrimingGivesAStraightChainABendingPlane) {
  const std::vector<IKBaseRefInfo> straight = {Ref(Vec3f(0.f)), Ref(Vec3f(1, 0, 0)), Ref(Vec3f(1, 0, 0))};
  ASSERT_TRUE(Fabrik::IsAligned(straight));
  // A rig pose bent at the elbow about Z bends the chain in the XY plane.
  std::vector<IKBaseRefInfo> primed = straight;
  Fabrik::PrimeWithRotations(primed, {kIdentity, AngleAxis(-40, Vec3f(0, 0, 1)), kIdentity});
  EXPECT_FALSE(Fabrik::IsAligned(primed));
  // A rig pose as straight as the chain, turned by the arbitrary rotation, bends it as well.
  const Quatf arbitrary = Fabrik::ArbitraryPrimingRotation();
  std::vector<IKBaseRefInfo> arbitrarilyPrimed = straight;
  Fabrik::PrimeWithRotations(arbitrarilyPrimed, {arbitrary, arbitrary, arbitrary});
  EXPECT_FALSE(Fabrik::IsAligned(arbitrarilyPrimed));
  // The primed chain solves to a goal a straight one could only reach by chance of rounding.
  const Solved s = SolveChain(CMRSKey(), primed, Goal(Vec3f(1, 1, 0)));
  EXPECT_TRUE(Near(s.posed.positions.back(), Vec3f(1, 1, 0), 1e-5f));
}

TEST(FabrikAlignment, ArbitraryPrimingRotationIsFortyFiveDegreesAboutZYX) {
  const Quatf expected =
      AngleAxis(45, Vec3f(0, 0, 1)) * AngleAxis(45, Vec3f(0, 1, 0)) * AngleAxis(45, Vec3f(1, 0, 0));
  EXPECT_TRUE(SameRotation(Fabrik::ArbitraryPrimingRotation(), expected, 1e-6f));
}

}  // namespace
