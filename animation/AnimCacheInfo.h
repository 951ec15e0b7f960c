#pragma once

#include "scene/Transform.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct CAnimStackKey;

// The cached mixed global transforms of one frame of an animation: one per controller index of the
// character, valid once computed.
struct FrameCacheInfo {
  bool computed = false;
  std::vector<Transform> transforms;
};

// The cached frames of one animation: one element per frame of its range, and a spare element that
// serves one frame at a time outside it.
struct AnimCacheInfo {
  // Frames larger than this range are all served through the spare: a document with extreme key
  // times must not allocate an element per frame.
  static constexpr int64_t MaxCachedFrames = 1000000;

  // The range, first to last both included; empty (first > last) while no layer has been seen.
  int32_t firstFrame = INT32_MAX;
  int32_t lastFrame = INT32_MIN;
  std::vector<FrameCacheInfo> frames;
  // The frame held by the spare; INT32_MAX when none.
  int32_t spareFrame = INT32_MAX;
  FrameCacheInfo spare;
};

// One layer of the animation as the frame range sees it.
struct AnimCacheLayerTimes {
  const std::vector<CAnimStackKey>* times = nullptr;
  bool loop = false;
};

// The number of frames of the range first to last, computed in 64 bits: 0 when last < first.
int64_t FrameRangeSpan(int32_t first, int32_t last);

// Sets the range over the layers (first: the smallest first entry time; last: the largest time of a
// layer's last usable entry, its last entry when it loops and the one before the closing entry
// otherwise; a layer without usable key adds its first entry's time) and sizes `frames` to it,
// keeping existing elements. No layer, or a range of more than MaxCachedFrames frames, leaves
// `frames` empty: every frame is then served through the spare. Layers without entries are skipped.
void InitMixedCacheRange(AnimCacheInfo& info, const std::vector<AnimCacheLayerTimes>& layers);

// The element that serves `frame`: its own element inside a range that is kept, otherwise the spare,
// which is marked not computed when it held another frame. Never null.
FrameCacheInfo* SelectFrameCacheInfo(AnimCacheInfo& info, int32_t frame);

// Drops every frame: each element, the spare included, keeps its transforms vector but is marked not
// computed, and the spare holds no frame; then sizes the range again over the layers (elements past
// the new range are destroyed, new ones are empty).
void DropFrameCacheInfo(AnimCacheInfo& info, const std::vector<AnimCacheLayerTimes>& layers);
