/*
 * Converts frame numbers between rates and plans the edits that retime a whole time array.
 * PlanResample converts every entry first, then edits the array one entry at a time; each edit's
 * position refers to the array as the preceding edits left it, so edits must be applied in order.
 */
#include "animation/ResampleTimes.h"

#include <algorithm>

int32_t ResampleFrame(int32_t frame, int32_t newRate, int32_t oldRate) {
  const float oldLength = 1000.f / static_cast<float>(oldRate);
  const float newLength = 1000.f / static_cast<float>(newRate);
  const float milliseconds = static_cast<float>(frame) * oldLength;
  if (milliseconds < 0.f) return 0;
  // The running sum reproduces the rounding of successive additions, which the stored documents'
  // frame numbers depend on.
  float upper = 0.f;
  while (upper < milliseconds) upper += newLength;
  if (upper == 0.f) return 0;
  const float lower = upper - newLength;
  // At 30 to 24, frame 3 is 100 ms, between 83.3 and 125, and becomes frame 2.
  const float nearest = (upper - milliseconds < milliseconds - lower) ? upper : lower;
  // Adding a half before truncation absorbs the sum's rounding error.
  return static_cast<int32_t>(nearest / newLength + 0.5f);
}

namespace {
// Whether an entry other than `visited` among positions 0 to n - 2 lies at `time`.
bool HeldElsewhere(const std::vector<int32_t>& times, size_t visited, int32_t time) {
  if (times.size() < 2) return false;
  for (size_t i = 0; i + 1 < times.size(); ++i)
    if (i != visited && times[i] == time) return true;
  return false;
}
}  // namespace

std::vector<TimeArrayEdit> PlanResample(std::vector<int32_t>& times, int32_t newRate, int32_t oldRate) {
  std::vector<int32_t> newTimes(times.size());
  std::transform(times.begin(), times.end(), newTimes.begin(),
                 [&](int32_t t) { return ResampleFrame(t, newRate, oldRate); });
  std::vector<TimeArrayEdit> edits;
  auto visit = [&](size_t position, int32_t time, bool removable) {
    // Entries not yet visited still hold their old times here.
    if (removable && times.size() > 1 && HeldElsewhere(times, position, time)) {
      edits.push_back({TimeArrayEdit::Remove, static_cast<uint32_t>(position), 0});
      times.erase(times.begin() + static_cast<std::ptrdiff_t>(position));
      return true;
    }
    edits.push_back({TimeArrayEdit::Move, static_cast<uint32_t>(position), time});
    times[position] = time;
    return false;
  };
  const size_t count = times.size();
  // Going backwards, {0, 1, 2} doubled moves 2 to 4 before 1 takes 2; forwards, 1 would collide
  // with the old 2 and be removed.
  if (newRate >= oldRate) {
    for (size_t j = count; j-- > 0;) visit(j, newTimes[j], true);
  } else {
    // Each removal shifts later entries down by one.
    size_t removed = 0;
    for (size_t j = 0; j < count; ++j)
      if (visit(j - removed, newTimes[j], j + 1 < count)) ++removed;
  }
  return edits;
}
