// The reference record's own operations: Hermite interpolation and mirroring.

#include "rig/IKBaseRefInfo.h"
#include "rig/tests/FabrikTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace fabriktest;

namespace {

// Copies the three values in as given and normalises nothing, which matters because Tangent()
// passes its slopes through here too, and those are not unit quaternions.
IKBaseRefInfo Record(const Vec4f& translation, const Quatf& rotation, const Vec3f& scale) {
  IKBaseRefInfo ref;
  ref.Translation = translation;
  ref.Rotation = rotation;
  ref.Scale = scale;
  return ref;
}

// A tangent record: logarithm-space rotation, translation and scale slopes.
IKBaseRefInfo Tangent(const Vec4f& translation, const Vec3f& logRotation, const Vec3f& scale) {
  // The Quatf constructor takes w first, so the slopes land in x, y and z with w at 0. The result
  // is a tangent, not a rotation, and must not be normalised.
  return Record(translation, Quatf(0.f, logRotation.x, logRotation.y, logRotation.z), scale);
}

TEST(IKBaseRefInfoHermite, EndsAreExactAndTheMiddleFollowsTheCubic) {
  const IKBaseRefInfo p0 = Record(Vec4f(1, 2, 3, 1), AngleAxis(20, Vec3f(1, 0, 0)), Vec3f(1, 2, 0.5f));
  const IKBaseRefInfo p1 = Record(Vec4f(-4, 0.5f, 7, 1), AngleAxis(70, Vec3f(0, 1, 1)), Vec3f(3, 1, 1));
  // Both tangents have w = 0 in their translation, so the interpolated point keeps the w = 1 of p0
  // and p1.
  const IKBaseRefInfo m0 = Tangent(Vec4f(2, -1, 0, 0), Vec3f(0.1f, 0.2f, 0), Vec3f(0.5f, 0, 1));
  const IKBaseRefInfo m1 = Tangent(Vec4f(0, 3, -2, 0), Vec3f(0, -0.1f, 0.3f), Vec3f(0, 1, 0));
  struct Case {
    float s;
    Vec4f translation;
    Vec3f scale;
  };
  // At 1/2: (p0 + p1) / 2 + (m0 - m1) / 8.
  const Case cases[] = {
      {0.f, p0.Translation, p0.Scale},
      {1.f, p1.Translation, p1.Scale},
      {0.5f, Vec4f(-1.25f, 0.75f, 5.25f, 1.f), Vec3f(2.0625f, 1.375f, 0.875f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.s);
    IKBaseRefInfo r;
    r.HermiteInterpolate(p0, p1, m0, m1, c.s);
    // Comparing floats exactly works here because s is copied unchanged from the table. At the
    // ends the cubic's weights are exactly 0 and 1, so translation and scale must match bit for
    // bit, while the rotation gets a tolerance.
    if (c.s == 0.f || c.s == 1.f) {
      EXPECT_EQ(r.Translation, c.translation);
      EXPECT_EQ(r.Scale, c.scale);
      EXPECT_TRUE(SameRotation(r.Rotation, c.s == 0.f ? p0.Rotation : p1.Rotation, 1e-6f));
    } else {
      // For translation x the middle is (1 - 4) / 2 + (2 - 0) / 8 = -1.25, and for scale x (1 + 3)
      // / 2 + (0.5 - 0) / 8 = 2.0625.
      EXPECT_NEAR(glm::length(r.Translation - c.translation), 0.f, 1e-6f);
      EXPECT_NEAR(glm::length(r.Scale - c.scale), 0.f, 1e-6f);
      // The table holds no expected rotation for the middle, so only its unit length is checked.
      EXPECT_NEAR(glm::length(r.Rotation), 1.f, 1e-5f);
    }
  }
}

TEST(IKBaseRefInfoHermite, OppositeSignOfTheSameRotationDoesNotTurn) {
  // p1 holds -q, the same rotation as p0's q: with tangents of no turn the whole interval stays on q,
  // with q's sign, instead of running a full turn from q to -q.
  const Quatf q = AngleAxis(50, Vec3f(1, 2, 0));
  const IKBaseRefInfo p0 = Record(Vec4f(0, 0, 0, 1), q, Vec3f(1.f));
  const IKBaseRefInfo p1 = Record(Vec4f(0, 0, 0, 1), -q, Vec3f(1.f));
  const IKBaseRefInfo still = Tangent(Vec4f(0.f), Vec3f(0.f), Vec3f(0.f));
  for (const float s : {0.25f, 0.5f, 0.75f}) {
    SCOPED_TRACE(s);
    IKBaseRefInfo r;
    r.HermiteInterpolate(p0, p1, still, still, s);
    // Compared component by component because the sign counts: -q is the same rotation but lies at
    // distance 2 from q.
    EXPECT_NEAR(glm::length(Vec4f(r.Rotation.x, r.Rotation.y, r.Rotation.z, r.Rotation.w) -
                            Vec4f(q.x, q.y, q.z, q.w)),
                0.f, 1e-5f);
  }
}

TEST(IKBaseRefInfoSymmetry, MirrorsAcrossTheYZPlane) {
  struct Case {
    const char* name;
    IKBaseRefInfo record;
  };
  const Case cases[] = {
      {"identity", Record(Vec4f(1.5f, 2, -3, 1), Quatf(1, 0, 0, 0), Vec3f(1, 2, 3))},
      {"about X", Record(Vec4f(-0.5f, 0, 1, 1), AngleAxis(35, Vec3f(1, 0, 0)), Vec3f(1.f))},
      {"general", Record(Vec4f(2, -1, 0.25f, 1), AngleAxis(110, Vec3f(1, -2, 0.5f)), Vec3f(0.5f, 1, 1))},
      {"near the vertical", Record(Vec4f(0, 1, 0, 0), AngleAxis(89.9f, Vec3f(0, 1, 0)), Vec3f(1.f))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const IKBaseRefInfo& r = c.record;
    // OperateSymetry() changes the record in place, so a copy is mirrored and r stays as the
    // reference.
    IKBaseRefInfo mirrored = r;
    mirrored.OperateSymetry();
    // The mirror M R M of M = diag(-1, 1, 1) is the quaternion (x, -y, -z, w).
    EXPECT_EQ(mirrored.Translation,
              Vec4f(-r.Translation.x, r.Translation.y, r.Translation.z, r.Translation.w));
    EXPECT_EQ(mirrored.Scale, r.Scale);
    // A turn about X keeps its quaternion, while one about (1, -2, 0.5) becomes the same angle
    // about (1, 2, -0.5).
    EXPECT_TRUE(SameRotation(mirrored.Rotation,
                             Quatf(r.Rotation.w, r.Rotation.x, -r.Rotation.y, -r.Rotation.z), 1e-5f));
    // Mirroring is its own inverse: x = 1.5 goes to -1.5 and back without rounding, hence the
    // exact comparison of the translation.
    IKBaseRefInfo twice = mirrored;
    twice.OperateSymetry();
    EXPECT_EQ(twice.Translation, r.Translation);
    EXPECT_EQ(twice.Scale, r.Scale);
    EXPECT_TRUE(SameRotation(twice.Rotation, r.Rotation, 1e-5f));
  }
}

}  // namespace
