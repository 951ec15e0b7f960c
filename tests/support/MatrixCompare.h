#pragma once

// Comparison of 4x4 float matrices within a tolerance, for EXPECT_TRUE / ASSERT_TRUE: a failure
// prints both matrices column by column and the first element that differs.

#include "objectmodel/ValueTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace pomtest {

inline testing::AssertionResult MatricesNear(const Mat4f& actual, const Mat4f& expected,
                                             float tolerance = 1e-4f) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      if (std::fabs(actual[c][r] - expected[c][r]) <= tolerance) continue;
      std::ostringstream text;
      text << "column " << c << " row " << r << ": " << actual[c][r] << " against " << expected[c][r]
           << " (tolerance " << tolerance << ")\n";
      for (int k = 0; k < 4; ++k)
        text << "  column " << k << ": (" << actual[k][0] << ", " << actual[k][1] << ", " << actual[k][2]
             << ", " << actual[k][3] << ") expected (" << expected[k][0] << ", " << expected[k][1] << ", "
             << expected[k][2] << ", " << expected[k][3] << ")\n";
      return testing::AssertionFailure() << text.str();
    }
  return testing::AssertionSuccess();
}

}  // namespace pomtest
