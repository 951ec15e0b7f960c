/*
 * Turns key positions and entry times into counts, indices and times, keeping no state between
 * calls. KeyPositionTime borrows the index clamp for layers that do not loop and does its own
 * 64-bit wrap for those that do.
 */
#include "animation/KeyIndexRules.h"

#include <algorithm>
#include <cstdint>

uint32_t NbKeysConsideringLoop(size_t entryCount, bool loop) {
  if (entryCount == 0) return 0;
  return static_cast<uint32_t>(loop ? entryCount : entryCount - 1);
}

uint32_t NbFramesOfTimes(const int32_t* times, size_t entryCount, bool loop) {
  if (entryCount < 3) return entryCount == 2 ? 1 : 0;
  // Times 0, 10, 20, 21 give 21 frames, or 22 when looping.
  const size_t last = entryCount - 2 + (loop ? 1 : 0);
  const int64_t frames = static_cast<int64_t>(times[last]) - times[0] + 1;
  return frames > 0 ? static_cast<uint32_t>(frames) : 0;
}

int64_t FindUnheldKeyTime(const int32_t* times, size_t entryCount, int64_t& previous) {
  for (size_t i = 1; i < entryCount; ++i) {
    if (times[i] < times[i - 1]) {
      previous = static_cast<int64_t>(i) - 1;
      return static_cast<int64_t>(i);
    }
    // A distance of exactly INT32_MAX is refused too, as the inclusive frame count adds 1.
    if (static_cast<int64_t>(times[i]) - times[0] >= INT32_MAX) {
      previous = 0;
      return static_cast<int64_t>(i);
    }
  }
  return -1;
}

uint32_t ConvertPotentialOutsideToInsideArrayKeyIndex(int index, size_t entryCount, bool loop) {
  if (loop) {
    if (entryCount <= 1) return 0;
    const int m = static_cast<int>(entryCount - 1);
    const int wrapped = index % m;
    return static_cast<uint32_t>(wrapped < 0 ? wrapped + m : wrapped);
  }
  // Tested before the cast: -1 as unsigned would clamp to the last key, not the first.
  if (index < 0) return 0;
  // n - 2 as unsigned: with fewer than two entries nothing bounds the index from above.
  const uint32_t last = static_cast<uint32_t>(entryCount) - 2u;
  return std::min(static_cast<uint32_t>(index), last);
}

int64_t KeyPositionTime(const std::vector<int32_t>& times, bool loop, int64_t position) {
  const int64_t n = static_cast<int64_t>(times.size());
  if (n < 2) return n ? times[0] : 0;
  if (!loop)
    return times[ConvertPotentialOutsideToInsideArrayKeyIndex(static_cast<int>(position), times.size(),
                                                              false)];
  const int64_t keys = n - 1;
  const int64_t length = int64_t(times[static_cast<size_t>(n - 1)]) - times[0];
  // Division rounded down: with 3 keys, position -1 gives loop -1 and entry 2, one length earlier.
  // Plain division would give loop 0 and a negative index.
  const int64_t loops = position >= 0 ? position / keys : -((keys - 1 - position) / keys);
  return times[static_cast<size_t>(position - loops * keys)] + loops * length;
}
