/*
 * Checks how a key becomes a matrix and is recovered from one, its rigid product and inverse, the
 * Euler angle conversions and the rotation a Transform derives from its matrix. Hand-worked tables
 * fix the conventions and the degenerate cases, while seeded random keys test round trips and
 * identities. Where a function replaces one of glm's, the results must be equal; elsewhere a
 * tolerance allows for rounding.
 */
#include "scene/MRSKey.h"
#include "scene/QuatMath.h"
#include "scene/Transform.h"
#include "scene/tests/KeyMathTestSupport.h"

#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <gtest/gtest.h>

using namespace keymathtest;

namespace {

// The sine and cosine of 45 degrees. A quaternion holds half the turning angle, so this value in w
// and in one axis component makes a 90 degree turn.
constexpr float kHalfSqrt2 = 0.70710678f;

class MRSKeyTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { PrepareAdapters(); }
};

// glm indexes a matrix by column first, so m[3] is the translation. The default last column means
// no translation.
Mat4f Columns(const Vec4f& c0, const Vec4f& c1, const Vec4f& c2,
              const Vec4f& c3 = Vec4f(0.f, 0.f, 0.f, 1.f)) {
  Mat4f m;
  m[0] = c0;
  m[1] = c1;
  m[2] = c2;
  m[3] = c3;
  return m;
}

TEST_F(MRSKeyTest, IdentityKeyAndIdentityMatrixCorrespond) {
  const CMRSKey identity;
  EXPECT_TRUE(MatrixNear(Mat4f(1.f), identity.Compose(), 0.f));
  EXPECT_TRUE(KeyNear(identity, CMRSKey::Decompose(Mat4f(1.f)), 0.f));
}

TEST_F(MRSKeyTest, ComposeAppliesScaleThenRotationThenTranslation) {
  // 90 degrees about Z, scale (2, 1, 1), translation (5, 6, 7): the X axis, doubled, points along Y.
  const CMRSKey key(Vec3f(5.f, 6.f, 7.f), Quatf(kHalfSqrt2, 0.f, 0.f, kHalfSqrt2), Vec3f(2.f, 1.f, 1.f));
  const Mat4f m = key.Compose();
  EXPECT_TRUE(MatrixNear(Columns(Vec4f(0.f, 2.f, 0.f, 0.f), Vec4f(-1.f, 0.f, 0.f, 0.f),
                                 Vec4f(0.f, 0.f, 1.f, 0.f), Vec4f(5.f, 6.f, 7.f, 1.f)),
                         m, 1e-6f));
  // A rotation keeps lengths, so the length of each column is the scale of its axis: the X column
  // (0, 2, 0) has length 2.
  EXPECT_NEAR(glm::length(m[0]), 2.f, 1e-6f);
  EXPECT_NEAR(glm::length(m[1]), 1.f, 1e-6f);
  EXPECT_NEAR(glm::length(m[2]), 1.f, 1e-6f);
}

TEST_F(MRSKeyTest, DecomposeTable) {
  struct Case {
    const char* what;
    Mat4f matrix;
    Vec3f translation;
    Quatf rotation;
    Vec3f scale;
  };
  // A quarter turn about Z with a translation. Multiplying a scale of (2, 3, 4) on its right
  // stretches the columns to (0, 2, 0), (-3, 0, 0) and (0, 0, 4) and leaves the translation column
  // at (1, 2, 3).
  const Mat4f rz90 = Columns(Vec4f(0.f, 1.f, 0.f, 0.f), Vec4f(-1.f, 0.f, 0.f, 0.f), Vec4f(0.f, 0.f, 1.f, 0.f),
                             Vec4f(1.f, 2.f, 3.f, 1.f));
  // In the shear row the Y column (1, 1, 0) has length sqrt(2), which becomes the Y scale, while
  // the X column (1, 0, 0) already fixes the identity rotation. Composing that key would therefore
  // not give the sheared matrix back.
  const Case cases[] = {
      {"one mirrored axis gives three negative scales",
       Columns(Vec4f(-1.f, 0.f, 0.f, 0.f), Vec4f(0.f, 1.f, 0.f, 0.f), Vec4f(0.f, 0.f, 1.f, 0.f)), Vec3f(0.f),
       Quatf(0.f, 0.f, 1.f, 0.f), Vec3f(-1.f, -1.f, -1.f)},
      {"a scaled rotation keeps its rotation", rz90 * glm::scale(Mat4f(1.f), Vec3f(2.f, 3.f, 4.f)),
       Vec3f(1.f, 2.f, 3.f), Quatf(kHalfSqrt2, 0.f, 0.f, kHalfSqrt2), Vec3f(2.f, 3.f, 4.f)},
      {"a zero X column gives the identity rotation and a zero scale",
       Columns(Vec4f(0.f), Vec4f(0.f, 1.f, 0.f, 0.f), Vec4f(0.f, 0.f, 1.f, 0.f), Vec4f(4.f, 0.f, 0.f, 1.f)),
       Vec3f(4.f, 0.f, 0.f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(0.f, 1.f, 1.f)},
      {"shear is dropped: the X column and the XY plane stay",
       Columns(Vec4f(1.f, 0.f, 0.f, 0.f), Vec4f(1.f, 1.f, 0.f, 0.f), Vec4f(0.f, 0.f, 1.f, 0.f)), Vec3f(0.f),
       Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f, std::sqrt(2.f), 1.f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CMRSKey key = CMRSKey::Decompose(c.matrix);
    EXPECT_TRUE(Vec3Near(c.translation, key.GetTranslation(), 1e-6f));
    // QuatNear makes the sign of the quaternion part of the expected result.
    EXPECT_TRUE(QuatNear(c.rotation, key.rotation, 1e-6f));
    EXPECT_TRUE(Vec3Near(c.scale, key.GetScale(), 1e-6f));
  }
}

TEST_F(MRSKeyTest, ComposeThenDecomposeGivesTheKeyBack) {
  KeyGenerator generator(11);
  // The generator's scales are positive, which this round trip needs: two negative scales look the
  // same in a matrix as a half turn. The rotation may come back as -q, hence RotationNear.
  // Translations reach 100, where neighbouring floats are about 8e-6 apart, so they get the wider
  // tolerance.
  for (int i = 0; i < 200; ++i) {
    const CMRSKey key = generator.Key();
    const CMRSKey back = CMRSKey::Decompose(key.Compose());
    EXPECT_TRUE(Vec3Near(key.GetTranslation(), back.GetTranslation(), 1e-4f)) << i;
    EXPECT_TRUE(RotationNear(key.rotation, back.rotation, 1e-5f)) << i;
    EXPECT_TRUE(Vec3Near(key.GetScale(), back.GetScale(), 1e-5f)) << i;
  }
}

// The key's matrix, the quaternion product and the determinant are computed with fewer operations
// than glm's own functions but must give their bits: every element is compared exactly, over seeded
// keys with mirrored (negative) scales and rotations of any length.
TEST_F(MRSKeyTest, MatrixProductAndDeterminantHaveGlmsBits) {
  KeyGenerator generator(23);
  for (int i = 0; i < 500; ++i) {
    SCOPED_TRACE(testing::Message() << "key " << i);
    CMRSKey key = generator.Key();
    // Every third key is mirrored and every fourth has a rotation of another length, so multiples
    // of 12 have both.
    if (i % 3 == 0) key.SetScale(-key.GetScale());
    if (i % 4 == 0) key.rotation = key.rotation * generator.Uniform(0.5f, 2.f);
    // mat4_cast does not normalise its input, so the peer is meaningful for rotations of any
    // length too. Scaling its columns is the same as multiplying a scale matrix on the right.
    Mat4f peer = glm::mat4_cast(key.rotation);
    peer[0] *= key.scaleX;
    peer[1] *= key.scaleY;
    peer[2] *= key.scaleZ;
    peer[3] = Vec4f(key.GetTranslation(), 1.f);
    const Mat4f m = key.Compose();
    // ASSERT_EQ compares with ==, so no rounding difference is accepted, though 0 and -0 count as
    // equal.
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) ASSERT_EQ(peer[c][r], m[c][r]) << "column " << c << " row " << r;

    const Quatf q = generator.UnitQuat() * generator.Uniform(0.5f, 2.f);
    const Quatf product = QuatProduct(key.rotation, q);
    const Quatf peerProduct = key.rotation * q;
    for (int c = 0; c < 4; ++c) ASSERT_EQ(peerProduct[c], product[c]) << "product component " << c;

    ASSERT_EQ(glm::determinant(m), MatrixDeterminant(m));
    // A value in the last row makes the matrix no longer affine. A determinant that took that row
    // to be (0, 0, 0, 1) would pass the check above and fail this one.
    Mat4f projective = m;
    projective[1][3] = generator.Uniform(-1.f, 1.f);
    ASSERT_EQ(glm::determinant(projective), MatrixDeterminant(projective));
  }
}

// Far from the origin, glm's 4x4 determinant of a mirrored matrix overflows in terms that the last
// row's zeros cancel and gives NaN; the decomposition still sees the mirror.
TEST_F(MRSKeyTest, MirroredMatrixFarFromTheOriginKeepsNegativeScales) {
  // The true determinant is -10 * 10 * 10 = -1000, but a product such as 10 * 1e38 exceeds the
  // largest float, about 3.4e38, and becomes infinite. Infinities that are subtracted or
  // multiplied by zero then give NaN, which has no usable sign.
  const Mat4f m = Columns(Vec4f(-10.f, 0.f, 0.f, 0.f), Vec4f(0.f, 10.f, 0.f, 0.f), Vec4f(0.f, 0.f, 10.f, 0.f),
                          Vec4f(1e38f, 1e38f, 1e38f, 1.f));
  EXPECT_TRUE(std::isnan(glm::determinant(m)));
  const CMRSKey key = CMRSKey::Decompose(m);
  EXPECT_TRUE(Vec3Near(Vec3f(-10.f), key.GetScale(), 1e-6f)) << Text(key.GetScale());
  EXPECT_TRUE(QuatNear(Quatf(0.f, 0.f, 1.f, 0.f), key.rotation, 1e-6f)) << Text(key.rotation);
}

TEST_F(MRSKeyTest, QuatFromMatrixTable) {
  struct Case {
    const char* what;
    Mat4f matrix;
    Quatf expected;
  };
  const Quatf identity(1.f, 0.f, 0.f, 0.f);
  const Mat4f rx90 = glm::mat4_cast(Quatf(kHalfSqrt2, kHalfSqrt2, 0.f, 0.f));
  // The 180 degree row has a diagonal sum of -1, so w is 0 and cannot serve as the divisor for the
  // other components. In the sheared row, removing from (-1, 1, 0) its part along the X column (0,
  // 1, 0) leaves (-1, 0, 0), a quarter turn about Z. Parallel X and Y columns span no plane, so
  // the expected rotation is the shortest arc from +X to the X column; for -X that arc has no
  // unique axis, and the row fixes it as Z.
  const Case cases[] = {
      {"zero Y column", Columns(Vec4f(1.f, 0.f, 0.f, 0.f), Vec4f(0.f), Vec4f(0.f, 0.f, 1.f, 0.f)), identity},
      {"Z column shorter than 0.00001", glm::scale(rx90, Vec3f(1.f, 1.f, 5e-6f)), identity},
      {"uniform scale", glm::scale(rx90, Vec3f(7.f)), Quatf(kHalfSqrt2, kHalfSqrt2, 0.f, 0.f)},
      {"non-uniform scale", glm::scale(rx90, Vec3f(0.5f, 3.f, 20.f)),
       Quatf(kHalfSqrt2, kHalfSqrt2, 0.f, 0.f)},
      {"180 degrees about X takes the X branch",
       Columns(Vec4f(1.f, 0.f, 0.f, 0.f), Vec4f(0.f, -1.f, 0.f, 0.f), Vec4f(0.f, 0.f, -1.f, 0.f)),
       Quatf(0.f, 1.f, 0.f, 0.f)},
      {"sheared: X column kept, Y column in the XY plane",
       Columns(Vec4f(0.f, 1.f, 0.f, 0.f), Vec4f(-1.f, 1.f, 0.f, 0.f), Vec4f(0.f, 0.f, 1.f, 0.f)),
       Quatf(kHalfSqrt2, 0.f, 0.f, kHalfSqrt2)},
      {"X and Y columns parallel along +X",
       Columns(Vec4f(1.f, 0.f, 0.f, 0.f), Vec4f(2.f, 0.f, 0.f, 0.f), Vec4f(0.f, 0.f, 3.f, 0.f)), identity},
      {"X and Y columns parallel along +Y: the shortest arc from +X",
       Columns(Vec4f(0.f, 1.f, 0.f, 0.f), Vec4f(0.f, -2.f, 0.f, 0.f), Vec4f(0.f, 0.f, 3.f, 0.f)),
       Quatf(kHalfSqrt2, 0.f, 0.f, kHalfSqrt2)},
      {"X and Y columns parallel along -X: a half turn",
       Columns(Vec4f(-1.f, 0.f, 0.f, 0.f), Vec4f(-2.f, 0.f, 0.f, 0.f), Vec4f(0.f, 0.f, 3.f, 0.f)),
       Quatf(0.f, 0.f, 0.f, 1.f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Quatf q = GetQuatFromMatrix(c.matrix);
    EXPECT_TRUE(QuatNear(c.expected, q, 1e-6f));
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w));
  }
}

// The conversion accepts its first result when the squared length lies between two bounds instead of
// taking the root: every float near 1 must be decided as |sqrt(s) - 1| < 0.00001 decides it.
TEST_F(MRSKeyTest, UnitLengthBoundsDecideAsTheRoot) {
  int inside = 0;
  // nextafter steps through each float in the range, some 2,500 values. The accepted band runs
  // from about 0.99998 to 1.00002, so both of its edges are crossed.
  for (float s = 0.9999f; s < 1.0001f; s = std::nextafter(s, 2.f)) {
    const float deviation = std::sqrt(s) - 1.f;
    const bool byRoot = deviation > -0.00001f && deviation < 0.00001f;
    const bool byBounds = s >= quatmath::kUnitSquaredLow && s <= quatmath::kUnitSquaredHigh;
    ASSERT_EQ(byRoot, byBounds) << "squared length " << s;
    inside += byRoot;
  }
  // Without this, the test would also pass if both conditions rejected everything.
  EXPECT_GT(inside, 0);
}

TEST_F(MRSKeyTest, RigidProductAndInverseIgnoreScale) {
  KeyGenerator generator(7);
  for (int i = 0; i < 100; ++i) {
    SCOPED_TRACE(i);
    const CMRSKey a = generator.Key();
    const CMRSKey b = generator.Key();
    const CMRSKey product = Multiply(a, b);
    EXPECT_TRUE(Vec3Near(Vec3f(1.f), product.GetScale(), 0.f));
    EXPECT_TRUE(Vec3Near(Vec3f(1.f), a.Inverse().GetScale(), 0.f));
    // The product is the matrix product of the two rigid parts.
    CMRSKey rigidA = a, rigidB = b;
    // Multiply leaves scale out, so the scales are reset to 1 before the matrices are multiplied;
    // otherwise the two sides would differ by them.
    rigidA.SetScale(Vec3f(1.f));
    rigidB.SetScale(Vec3f(1.f));
    EXPECT_TRUE(MatrixNear(rigidA.Compose() * rigidB.Compose(), product.Compose(), 2e-4f));
    // A key times its inverse, either way round, is the identity.
    EXPECT_TRUE(KeyNear(CMRSKey(), Multiply(a, a.Inverse()), 2e-4f));
    // The sign-sensitive KeyNear works here because q times its conjugate has w = |q|², which is
    // positive for q and -q alike.
    EXPECT_TRUE(KeyNear(CMRSKey(), Multiply(a.Inverse(), a), 2e-4f));
  }
}

TEST_F(MRSKeyTest, InverseDividesByTheSquaredLength) {
  CMRSKey key;
  // The conjugate is 2 and the squared length 4, giving 0.5. Dividing by the plain length would
  // give 1, and not dividing at all would give 2.
  key.rotation = Quatf(2.f, 0.f, 0.f, 0.f);  // w = 2
  EXPECT_TRUE(QuatNear(Quatf(0.5f, 0.f, 0.f, 0.f), key.Inverse().rotation, 0.f));
}

TEST_F(MRSKeyTest, EulerValuesTable) {
  struct Case {
    const char* what;
    Quatf q;
    Vec3f euler;
  };
  // Angles are in degrees and the rotation is Rz·Ry·Rx. At Y = ±90 the X and Z turns act about the
  // same line, so only their combination is determined, and the expected values put it all into X:
  // Rz(30)·Ry(90) equals Ry(90)·Rx(-30), hence (-30, 90, 0).
  const Case cases[] = {
      {"identity", Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(0.f)},
      {"90 about Y: gimbal branch, Z = 0", Quatf(0.7071068f, 0.f, 0.7071068f, 0.f), Vec3f(0.f, 90.f, 0.f)},
      {"-90 about Y", Quatf(0.7071068f, 0.f, -0.7071068f, 0.f), Vec3f(0.f, -90.f, 0.f)},
      {"90 about X", Quatf(kHalfSqrt2, kHalfSqrt2, 0.f, 0.f), Vec3f(90.f, 0.f, 0.f)},
      {"90 about Z", Quatf(kHalfSqrt2, 0.f, 0.f, kHalfSqrt2), Vec3f(0.f, 0.f, 90.f)},
      {"Ry(90)·Rx(30): the twist goes to X",
       glm::angleAxis(glm::radians(90.f), Vec3f(0.f, 1.f, 0.f)) *
           glm::angleAxis(glm::radians(30.f), Vec3f(1.f, 0.f, 0.f)),
       Vec3f(30.f, 90.f, 0.f)},
      {"Rz(30)·Ry(90): a Z twist becomes -X",
       glm::angleAxis(glm::radians(30.f), Vec3f(0.f, 0.f, 1.f)) *
           glm::angleAxis(glm::radians(90.f), Vec3f(0.f, 1.f, 0.f)),
       Vec3f(-30.f, 90.f, 0.f)},
      {"Rz(30)·Ry(-90): below, a Z twist becomes +X",
       glm::angleAxis(glm::radians(30.f), Vec3f(0.f, 0.f, 1.f)) *
           glm::angleAxis(glm::radians(-90.f), Vec3f(0.f, 1.f, 0.f)),
       Vec3f(30.f, -90.f, 0.f)},
      {"Rz(40)·Ry(20)·Rx(10)", GetQuatFromEulerValues(10.f, 20.f, 40.f), Vec3f(10.f, 20.f, 40.f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(Vec3Near(c.euler, GetEulerValues(c.q), 2e-3f));
  }
}

TEST_F(MRSKeyTest, GimbalEulerValuesRebuildTheRotation) {
  for (const float y : {90.f, -90.f}) {
    for (const float x : {-150.f, -30.f, 0.f, 45.f, 170.f}) {
      SCOPED_TRACE(testing::Message() << "x " << x << " y " << y);
      // The Z turn of 25 has to be absorbed by X: x - 25 at y = 90 and x + 25 at y = -90. For x =
      // 170 and y = -90 that is 195, past a half turn, so the rebuilt quaternion may have the
      // opposite sign, which RotationNear accepts.
      const Quatf q = GetQuatFromEulerValues(x, y, 25.f);
      const Vec3f euler = GetEulerValues(q);
      EXPECT_EQ(euler.z, 0.f);
      EXPECT_TRUE(RotationNear(q, GetQuatFromEulerValues(euler.x, euler.y, euler.z), 2e-3f));
    }
  }
}

TEST_F(MRSKeyTest, TransformTakesItsRotationFromTheMatrix) {
  const Transform identity;
  EXPECT_TRUE(QuatNear(Quatf(1.f, 0.f, 0.f, 0.f), identity.rotation, 0.f));
  EXPECT_TRUE(MatrixNear(Mat4f(1.f), identity.matrix, 0.f));
  EXPECT_TRUE(Vec3Near(Vec3f(1.f), identity.scale, 0.f));

  const CMRSKey key(Vec3f(1.f, 2.f, 3.f), Quatf(kHalfSqrt2, 0.f, kHalfSqrt2, 0.f), Vec3f(2.f, 2.f, 2.f));
  // The scale argument differs on purpose from the key's scale of 2: the transform must store what
  // it is given, leave the matrix alone and still find the rotation in the scaled columns.
  const Transform transform(key.Compose(), Vec3f(0.5f, 0.25f, 4.f));
  EXPECT_TRUE(MatrixNear(key.Compose(), transform.matrix, 0.f));
  EXPECT_TRUE(Vec3Near(Vec3f(0.5f, 0.25f, 4.f), transform.scale, 0.f));
  EXPECT_TRUE(QuatNear(key.rotation, transform.rotation, 1e-6f));
}

}  // namespace
