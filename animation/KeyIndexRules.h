#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Index rules of a layer's time array of n entries: entries 0 to n - 2 are the usable keys and the
// last entry closes the layer; in a looping layer it is the loop key (key 0 again, one loop length
// later) and counts as a key.

// n when the layer loops, n - 1 otherwise (0 for an empty array).
uint32_t NbKeysConsideringLoop(size_t entryCount, bool loop);

// The number of frames a track's per-frame cache covers: 0 for fewer than two entries, 1 for two,
// otherwise Time(n - 2 + loop) - Time(0) + 1. `times` holds the n entry times in order.
uint32_t NbFramesOfTimes(const int32_t* times, size_t entryCount, bool loop);

// The first entry of a loaded time array of n entries `times` that no frame range holds: an entry
// earlier than the one before it (`previous` is then that entry), or one lying INT32_MAX frames or
// more after entry 0 (`previous` is then 0), whose frames from entry 0 could not be counted. -1
// when every entry is held (`previous` is then left as it is).
int64_t FindUnheldKeyTime(const int32_t* times, size_t entryCount, int64_t& previous);

// The usable key (0 to n - 2) that a neighbouring key index stands for: modulo n - 1 (non-negative)
// in a looping layer, 0 with a single entry; clamped to 0 and n - 2 otherwise (a single-entry
// array leaves non-negative indices unchanged).
uint32_t ConvertPotentialOutsideToInsideArrayKeyIndex(int index, size_t entryCount, bool loop);

// The time of key position `position` of the n entry times `times`: in a looping layer positions
// past either end lie whole loop lengths away; otherwise the time of the usable key the position
// stands for. The first entry's time (or 0) with fewer than two entries.
int64_t KeyPositionTime(const std::vector<int32_t>& times, bool loop, int64_t position);
