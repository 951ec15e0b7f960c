/*
 * Compares vectors and matrices element by element within an absolute tolerance and, on the first
 * mismatch, returns a failure that prints both operands whole.
 */
#include "TestHelpers.h"

#include <cmath>
#include <cstdio>

namespace fbxtest {

std::string ToString(const fbxsdk::FbxVector4& v) {
  // Four numbers of at most 16 characters plus punctuation need 72, so nothing is cut off.
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, "(%.9g, %.9g, %.9g, %.9g)", v[0], v[1], v[2], v[3]);
  return buffer;
}

std::string ToString(const fbxsdk::FbxAMatrix& m) {
  std::string s;
  for (int r = 0; r < 4; ++r) s += "\n  " + ToString(m[r]);
  return s;
}

testing::AssertionResult VectorNear(const fbxsdk::FbxVector4& expected, const fbxsdk::FbxVector4& actual,
                                    double tolerance, int components) {
  for (int i = 0; i < components; ++i) {
    // Written as a negated <= so that a NaN difference fails; a plain > would let it pass. With
    // the default of 3 components, w is not compared.
    if (!(std::abs(expected[i] - actual[i]) <= tolerance))
      return testing::AssertionFailure()
             << "expected " << ToString(expected) << "\n  actual " << ToString(actual);
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult MatrixNear(const fbxsdk::FbxAMatrix& expected, const fbxsdk::FbxAMatrix& actual,
                                    double tolerance) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      if (!(std::abs(expected[r][c] - actual[r][c]) <= tolerance))
        return testing::AssertionFailure()
               << "expected" << ToString(expected) << "\nactual" << ToString(actual);
    }
  }
  return testing::AssertionSuccess();
}

}  // namespace fbxtest
