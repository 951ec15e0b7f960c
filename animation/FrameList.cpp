#include "animation/FrameList.h"

FrameListBase::~FrameListBase() = default;

int64_t FrameListEntryIndex(int32_t frame, int32_t firstTime, size_t frameCount, bool loop) {
  if (frameCount == 0) return -1;
  const auto m = static_cast<int64_t>(frameCount);
  const int64_t h = static_cast<int64_t>(frame) - firstTime;
  if (!loop || m <= 1) return h < 0 ? 0 : (h >= m ? m - 1 : h);
  const int64_t wrapped = h % (m - 1);
  return wrapped < 0 ? wrapped + (m - 1) : wrapped;
}
