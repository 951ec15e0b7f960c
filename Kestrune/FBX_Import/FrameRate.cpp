/*
 * Rounds halves up through floor, so 24.5 gives 25 and 0.4 gives 0.
 */
#include "Kestrune/FBX_Import/FrameRate.h"

#include <cmath>

unsigned int RoundFrameRate(double rate) {
  if (!std::isfinite(rate) || rate <= 0.0 || rate >= 4294967295.0) return 0;
  return static_cast<unsigned int>(std::floor(rate + 0.5));
}
