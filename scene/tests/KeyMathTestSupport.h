/*
 * Compares quaternions, vectors, matrices and whole keys within an absolute tolerance and returns
 * a gtest AssertionResult, so a failed EXPECT_TRUE prints the values and not just "false". KeyNear
 * is built from the vector and quaternion comparisons, and RotationNear from two QuatNear calls.
 * KeyGenerator turns a seed into a repeatable run of keys, and SameBits serves tests that allow no
 * tolerance. Fixtures that need the channel adapters call PrepareAdapters from SetUpTestSuite,
 * before their first test.
 */
#pragma once

// Comparison helpers and set-up shared by the key maths tests.

#include "scene/MRSKey.h"
#include "objectmodel/ValueTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>

namespace keymathtest {

// Completes the registries and builds the channel adapters once.
void PrepareAdapters();

// Nine significant digits identify a float uniquely, so values one bit apart still print
// differently. The output order is x, y, z, w, while Quatf's constructor takes w first.
inline std::string Text(const Quatf& q) {
  std::ostringstream os;
  os.precision(9);
  os << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
  return os.str();
}
inline std::string Text(const Vec3f& v) {
  std::ostringstream os;
  os.precision(9);
  os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
  return os.str();
}

// The measure is the largest difference of a single component, and the sign counts: q against -q
// fails here. A tolerance of 0 demands equal components.
inline testing::AssertionResult QuatNear(const Quatf& expected, const Quatf& actual, float tolerance) {
  const float d = std::max({std::fabs(expected.x - actual.x), std::fabs(expected.y - actual.y),
                            std::fabs(expected.z - actual.z), std::fabs(expected.w - actual.w)});
  if (d <= tolerance) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "expected " << Text(expected) << ", actual " << Text(actual)
                                     << " (off by " << d << ")";
}

// q and -q are the same rotation.
inline testing::AssertionResult RotationNear(const Quatf& expected, const Quatf& actual, float tolerance) {
  if (QuatNear(expected, actual, tolerance) || QuatNear(-expected, actual, tolerance))
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "expected ±" << Text(expected) << ", actual " << Text(actual);
}

inline testing::AssertionResult Vec3Near(const Vec3f& expected, const Vec3f& actual, float tolerance) {
  const float d = std::max(
      {std::fabs(expected.x - actual.x), std::fabs(expected.y - actual.y), std::fabs(expected.z - actual.z)});
  if (d <= tolerance) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "expected " << Text(expected) << ", actual " << Text(actual)
                                     << " (off by " << d << ")";
}

inline testing::AssertionResult MatrixNear(const Mat4f& expected, const Mat4f& actual, float tolerance) {
  // The first element out of range ends the search. The comparison is written as a negated <= so
  // that a NaN, for which <= is false, counts as a failure.
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (!(std::fabs(expected[c][r] - actual[c][r]) <= tolerance))
        return testing::AssertionFailure() << "column " << c << " row " << r << ": expected "
                                           << expected[c][r] << ", actual " << actual[c][r];
  return testing::AssertionSuccess();
}

// Checks translation, rotation and scale in turn and reports the first group that differs. The
// rotation goes through QuatNear, so a key holding -q does not match one holding q; compare with
// RotationNear where the sign may flip.
inline testing::AssertionResult KeyNear(const CMRSKey& expected, const CMRSKey& actual, float tolerance) {
  if (!Vec3Near(expected.GetTranslation(), actual.GetTranslation(), tolerance))
    return testing::AssertionFailure()
           << "translation "
           << Vec3Near(expected.GetTranslation(), actual.GetTranslation(), tolerance).message();
  if (!QuatNear(expected.rotation, actual.rotation, tolerance))
    return testing::AssertionFailure()
           << "rotation " << QuatNear(expected.rotation, actual.rotation, tolerance).message();
  if (!Vec3Near(expected.GetScale(), actual.GetScale(), tolerance))
    return testing::AssertionFailure()
           << "scale " << Vec3Near(expected.GetScale(), actual.GetScale(), tolerance).message();
  return testing::AssertionSuccess();
}

// Seeded random keys: translations in [-100, 100], unit rotations, scales in [0.2, 3].
class KeyGenerator {
 public:
  explicit KeyGenerator(unsigned seed) : _engine(seed) {}
  // The distribution is created anew for each call, so the engine holds the only state. An added
  // or reordered draw shifts the values that later calls return.
  float Uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(_engine); }
  Quatf UnitQuat();
  CMRSKey Key();

 private:
  std::mt19937 _engine;
};

// The seven channel floats and the rotation, compared by their bits (signed zeros included; any NaN
// matches any NaN, whose sign and payload the build's instruction order decides).
testing::AssertionResult SameBits(const CMRSKey& expected, const CMRSKey& actual);

}  // namespace keymathtest
