#include "exchange/FBXAnimImport.h"

#include <climits>
#include <cmath>

float FBXAnimImport::SafeScale(float value) {
  if (std::fabs(value) >= MinScale) return value;
  return std::signbit(value) ? -MinScale : MinScale;
}

int32_t fbxanim::FrameOfTime(float seconds, float frameLength) {
  const float frame = std::floor((seconds + frameLength * 0.5f) / frameLength);
  // Times no frame number can hold (a damaged file) stay at the ends of the range.
  if (std::isnan(frame)) return 0;
  if (frame <= -2147483648.f) return INT32_MIN;
  if (frame >= 2147483647.f) return INT32_MAX;
  return static_cast<int32_t>(frame);
}
