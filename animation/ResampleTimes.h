#pragma once

#include <cstdint>
#include <vector>

// Retiming of a layer's time array when the frame rate changes: the arithmetic, and the sequence
// of time-array edits that a stack applies so that its tracks follow every step.

// The frame at `newRate` of `frame` at `oldRate` (both frames per second, > 0): the time in
// milliseconds (float) snapped to the nearer multiple of the new frame length, found by a running
// float sum (the lower one on a tie). A negative time gives 0.
int32_t ResampleFrame(int32_t frame, int32_t newRate, int32_t oldRate);

// One edit of a time array: remove the entry at `position`, or give it the frame `time`.
struct TimeArrayEdit {
  enum Kind { Move, Remove };
  Kind kind = Move;
  uint32_t position = 0;
  int32_t time = 0;
};

// The edits that retime `times` (the entries of a time array in order, closing entry included)
// from `oldRate` to `newRate`. A faster new rate visits the entries from the last to the first, a
// slower one from the first to the last. A visited entry whose new frame is already held by
// another entry among positions 0 to n - 2 of the current array is removed (never the final entry
// in the first-to-last pass, never the only one); otherwise it moves. `times` receives the result.
std::vector<TimeArrayEdit> PlanResample(std::vector<int32_t>& times, int32_t newRate, int32_t oldRate);
