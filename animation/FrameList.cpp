/*
 * Counts destroyed frame lists process-wide, and maps frames to cache entries.
 */
#include "animation/FrameList.h"

#include <atomic>

namespace {
std::atomic<uint64_t> s_destroyed{0};
}  // namespace

FrameListBase::~FrameListBase() {
  s_destroyed.fetch_add(1, std::memory_order_relaxed);
}

uint64_t FrameListBase::GetDestroyedCount() {
  return s_destroyed.load(std::memory_order_relaxed);
}

int64_t FrameListEntryIndex(int32_t frame, int32_t firstTime, size_t frameCount, bool loop) {
  if (frameCount == 0) return -1;
  const auto m = static_cast<int64_t>(frameCount);
  const int64_t h = static_cast<int64_t>(frame) - firstTime;
  if (!loop || m <= 1) return h < 0 ? 0 : (h >= m ? m - 1 : h);
  // The remainder keeps the dividend's sign: with 5 entries, offset -1 gives -1, then -1 + 4 =
  // entry 3.
  const int64_t wrapped = h % (m - 1);
  return wrapped < 0 ? wrapped + (m - 1) : wrapped;
}
