/*
 * Maps a frame number to the storage of its cached transforms. The range is set from the layers'
 * key times first; selection then indexes `frames` from `firstFrame`, or falls back to the single
 * spare. Callers fill the element and set `computed`, which dropping clears. Sizing can move the
 * elements, so selected pointers must not be held across it.
 */
#include "animation/AnimCacheInfo.h"

#include "animation/AnimStackKey.h"
#include "animation/KeyIndexRules.h"

#include <algorithm>

int64_t FrameRangeSpan(int32_t first, int32_t last) {
  return last < first ? 0 : static_cast<int64_t>(last) - first + 1;
}

void InitMixedCacheRange(AnimCacheInfo& info, const std::vector<AnimCacheLayerTimes>& layers) {
  info.firstFrame = INT32_MAX;
  info.lastFrame = INT32_MIN;
  for (const AnimCacheLayerTimes& layer : layers) {
    if (!layer.times || layer.times->empty()) continue;
    const std::vector<CAnimStackKey>& times = *layer.times;
    const uint32_t keys = NbKeysConsideringLoop(times.size(), layer.loop);
    // With entries at 0, 10 and 20, a looping layer ends at 20 and any other at 10.
    const int32_t last = keys > 0 ? times[keys - 1].Time : times[0].Time;
    info.firstFrame = std::min(info.firstFrame, times[0].Time);
    info.lastFrame = std::max(info.lastFrame, last);
  }
  const int64_t span = FrameRangeSpan(info.firstFrame, info.lastFrame);
  info.frames.resize(span <= AnimCacheInfo::MaxCachedFrames ? static_cast<size_t>(span) : 0);
}

FrameCacheInfo* SelectFrameCacheInfo(AnimCacheInfo& info, int32_t frame) {
  if (frame >= info.firstFrame && frame <= info.lastFrame && !info.frames.empty())
    return &info.frames[static_cast<size_t>(static_cast<int64_t>(frame) - info.firstFrame)];
  // Two outside frames asked in turn evict each other and are computed every time.
  if (frame != info.spareFrame) {
    info.spare.computed = false;
    info.spareFrame = frame;
  }
  return &info.spare;
}

void DropFrameCacheInfo(AnimCacheInfo& info, const std::vector<AnimCacheLayerTimes>& layers) {
  // The elements and their transforms stay allocated: the frames are computed again into them.
  for (FrameCacheInfo& frame : info.frames) frame.computed = false;
  info.spareFrame = INT32_MAX;
  info.spare.computed = false;
  InitMixedCacheRange(info, layers);
}
