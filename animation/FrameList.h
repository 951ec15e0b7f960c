#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Base of the per-frame caches of a track: entry i holds frame Time(0) + i of the track's layer.
class FrameListBase {
 public:
  FrameListBase() = default;
  FrameListBase(const FrameListBase&) = default;
  FrameListBase& operator=(const FrameListBase&) = default;
  virtual ~FrameListBase();

  virtual size_t GetNbFrames() const = 0;

  // How many frame lists were destroyed since the program started (GUI and action threads, one at
  // a time). A reader that keeps pointers into frame lists holds them only while this is unchanged:
  // a list never changes after it is built, so only its destruction invalidates them.
  static uint64_t GetDestroyedCount();
};

// A per-frame cache of values of type T (key values, spaces). Built whole by its track and read by
// index; it never changes after it is built.
template <class T>
class FrameList final : public FrameListBase {
 public:
  // `frames` default values of T.
  explicit FrameList(size_t frames) : values(frames) {}

  size_t GetNbFrames() const override { return values.size(); }

  std::vector<T> values;
};

// The entry of a per-frame cache of `frameCount` entries that `frame` reads, the cache starting at
// frame `firstTime`. A layer that loops wraps modulo frameCount - 1 (its last entry is the loop key,
// equal to the first, so frame firstTime + frameCount - 1 reads entry 0); a layer that does not loop
// is clamped to the ends. -1 for an empty cache. Offsets are taken in 64 bits: any pair of 32-bit
// frames is accepted.
int64_t FrameListEntryIndex(int32_t frame, int32_t firstTime, size_t frameCount, bool loop);
