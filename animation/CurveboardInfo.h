#pragma once

#include <cfloat>

// The curve editor's vertical value range of one animation (low, high), stored whole as its 8 bytes
// ("CCurveboardInfo"). The extreme defaults mean the range was never framed.
struct CCurveboardInfo {
  float low = -FLT_MAX;
  float high = FLT_MAX;

  friend bool operator==(const CCurveboardInfo& a, const CCurveboardInfo& b) {
    return a.low == b.low && a.high == b.high;
  }
  friend bool operator!=(const CCurveboardInfo& a, const CCurveboardInfo& b) { return !(a == b); }
};
