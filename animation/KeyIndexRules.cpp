#include "animation/KeyIndexRules.h"

#include <algorithm>

uint32_t NbKeysConsideringLoop(size_t entryCount, bool loop) {
  if (entryCount == 0) return 0;
  return static_cast<uint32_t>(loop ? entryCount : entryCount - 1);
}

uint32_t NbFramesOfTimes(const int32_t* times, size_t entryCount, bool loop) {
  if (entryCount < 3) return entryCount == 2 ? 1 : 0;
  const size_t last = entryCount - 2 + (loop ? 1 : 0);
  const int64_t frames = static_cast<int64_t>(times[last]) - times[0] + 1;
  return frames > 0 ? static_cast<uint32_t>(frames) : 0;
}

uint32_t ConvertPotentialOutsideToInsideArrayKeyIndex(int index, size_t entryCount, bool loop) {
  if (loop) {
    if (entryCount <= 1) return 0;
    const int m = static_cast<int>(entryCount - 1);
    const int wrapped = index % m;
    return static_cast<uint32_t>(wrapped < 0 ? wrapped + m : wrapped);
  }
  if (index < 0) return 0;
  // n - 2 as unsigned: with fewer than two entries nothing bounds the index from above.
  const uint32_t last = static_cast<uint32_t>(entryCount) - 2u;
  return std::min(static_cast<uint32_t>(index), last);
}
