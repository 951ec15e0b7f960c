#include "animeditors/TimeBarScale.h"

#include <cmath>

float CTimeBarScale::ConvertTimeToXF(float frame) const {
  return static_cast<float>(_left) + (frame - _firstFrame) * _pixelsPerFrame;
}

int CTimeBarScale::ConvertTimeToX(int frame) const {
  // Rounded down so that keys left of the first frame stay left of `left`; a small bias absorbs
  // the float error of fractional scales (0.1 * 30 must give 3, not 2).
  const float x = std::floor(ConvertTimeToXF(static_cast<float>(frame)) + 1e-3f);
  // Also NaN (a non-finite scale) goes to the left end.
  if (!(x > -static_cast<float>(MaxX))) return -MaxX;
  if (x >= static_cast<float>(MaxX)) return MaxX;
  return static_cast<int>(x);
}
