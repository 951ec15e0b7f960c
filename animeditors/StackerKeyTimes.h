#pragma once

#include <cstdint>
#include <vector>

// The arithmetic of the Stacker's timing and order commands on a layer's entry times alone
// ("TimeArray" times, ascending, the last entry closing the layer). The commands read the times,
// compute the new ones here and write back only the entries that changed, so the same functions
// serve the commands, their tests and the plain-vector side of the benchmark.
//
// Conventions: the gap of entry k (k >= 1) is times[k] - times[k - 1]; gap index g names the gap of
// entry g + 1. `current` is the time bar's frame: when an entry lying at it moves, it moves along
// (compared with the frame before the edit, so it follows exactly one entry). Every function
// answers false and leaves its outputs untouched when the edit is refused (a precondition missing,
// or a new time that would leave the signed 32-bit range).
namespace StackerKeyTimes {

// Frames to the displayed unit: 1 for frames ("TimeUnit" 1), milliseconds per frame otherwise. A
// frame rate of 0 counts as frames.
float UnitFactor(int32_t timeUnit, uint32_t frameRate);
// A frame count shown in the unit: frames * factor + 0.5 rounded down (32-bit float, clamped to the
// signed 32-bit range), so that halves round up below zero as above it.
int32_t ToDisplay(int64_t frames, float factor);
// A typed value read in the unit: the integer part of value / factor + 0.5, alike.
int32_t ToFrames(int64_t value, float factor);

// Entry `index` takes `time` (raised to one frame after the previous entry) and every later entry
// moves by the same amount. Refused for an index past the end.
bool SetKeyTime(std::vector<int32_t>& times, uint32_t index, int32_t time, int32_t& current);

// Gap `gapIndex` becomes `gap` frames; with `selection` (one byte per entry, non-zero selected; may
// be shorter than the times), every selected entry takes it too when entry gapIndex + 1 is
// selected. Every entry after a changed gap moves; entry 0 never does. Refused for fewer than two
// entries.
bool SetKeyGap(std::vector<int32_t>& times, uint32_t gapIndex, int32_t gap,
               const std::vector<uint8_t>* selection, int32_t& current);

// Widens (or, with a negative step, narrows) the gap of each entry of `selected` (ascending,
// entry 0 skipped) by `step` in the displayed unit of `factor`: the shown gap plus the step, read
// back into frames. Stops at the first entry whose new shown gap would be below 1, keeping the
// entries already changed. Answers whether an entry changed.
bool StepKeyGaps(std::vector<int32_t>& times, const std::vector<uint32_t>& selected, int32_t step,
                 float factor, int32_t& current);

// Scales the gaps of the selected entries k >= 1 so that their sum tends to `total` frames: each
// becomes gap * total / sum (64-bit, truncated), at least 1. Unselected gaps stay. Refused for
// fewer than two entries; without a selected gap nothing changes.
bool SetKeyGapSum(std::vector<int32_t>& times, const std::vector<uint8_t>* selection, int32_t total,
                  int32_t& current);

// Whether `keys` is a list that the move and copy take on `count` entries: not empty, strictly
// ascending, every key before the final entry, and `target` not past the final entry (count >= 2).
bool IsValidKeyList(uint32_t count, uint32_t target, const std::vector<uint32_t>& keys);

// The entry order of a move: the keys before `target` (before the first other key at or after
// it), each keeping its own gap, the final entry last. `keys` must be valid (IsValidKeyList).
std::vector<uint32_t> MoveOrder(uint32_t count, uint32_t target, const std::vector<uint32_t>& keys);
// The entry order of a copy: every entry, with `keys` repeated before position `target`.
std::vector<uint32_t> CopyOrder(uint32_t count, uint32_t target, const std::vector<uint32_t>& keys);
// The times after entries were placed in `order` (order[p] is the former entry at position p):
// position 0 keeps the former first time, each next position adds the gap its entry had (entry 0
// the gap of entry 1). Empty when a time would leave the signed 32-bit range.
std::vector<int32_t> RetimeInOrder(const std::vector<int32_t>& times, const std::vector<uint32_t>& order);

}  // namespace StackerKeyTimes
