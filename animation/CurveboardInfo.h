#pragma once

#include <cfloat>

// The curve editor's value window of one animation: the value at its bottom (`min`) and at its top
// (`max`), stored whole as its 8 bytes ("CCurveboardInfo"). A `min` of -FLT_MAX means the window
// was never framed.
struct CCurveboardInfo {
  float min = -FLT_MAX;
  float max = FLT_MAX;

  friend bool operator==(const CCurveboardInfo& a, const CCurveboardInfo& b) {
    return a.min == b.min && a.max == b.max;
  }
  friend bool operator!=(const CCurveboardInfo& a, const CCurveboardInfo& b) { return !(a == b); }
};
