/*
 * Retimes and reorders a layer's entries on plain vectors of frame numbers. The three Set
 * functions build the new times in a separate 64-bit vector and hand it to Commit, which writes it
 * back and moves the current frame along; StepKeyGaps calls SetKeyGap once per entry. A move or
 * copy takes two steps: MoveOrder or CopyOrder lists the former entries in their new positions,
 * then RetimeInOrder turns that list into times.
 */
#include "animeditors/StackerKeyTimes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace StackerKeyTimes {

namespace {

constexpr int64_t kMinTime = std::numeric_limits<int32_t>::min();
constexpr int64_t kMaxTime = std::numeric_limits<int32_t>::max();

bool InRange(int64_t time) {
  return time >= kMinTime && time <= kMaxTime;
}

// The largest integer not above a float, saturated to the signed 32-bit range (a plain cast of a
// value out of range is undefined). Flooring `x + 0.5` rounds halves up on both sides of zero, so
// frame -3 shows as -3 and a typed -9999 reads back as frame -9999.
int32_t FloorSaturated(float value) {
  if (std::isnan(value)) return 0;
  // 2147483520 is the largest float below 2^31, so a value that gets past both checks fits the
  // cast.
  if (value >= 2147483520.f) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(std::floor(value));
}

bool Selected(const std::vector<uint8_t>* selection, size_t index) {
  return selection && index < selection->size() && (*selection)[index] != 0;
}

// The gap of entry `entry` in `times`: entry 0 takes the gap of entry 1.
int64_t GapOf(const std::vector<int32_t>& times, uint32_t entry) {
  if (times.size() < 2) return 0;
  const uint32_t k = entry == 0 ? 1 : entry;
  return int64_t{times[k]} - times[k - 1];
}

// Writes `next` over `times` and moves `current` with the entry that lay at it. False (nothing
// written) when a time leaves the 32-bit range.
bool Commit(std::vector<int32_t>& times, const std::vector<int64_t>& next, int32_t& current) {
  // Every time is checked before the first write, so a refusal cannot leave the vector half
  // changed.
  for (int64_t time : next)
    if (!InRange(time)) return false;
  int64_t newCurrent = current;
  // The search needs the old times, so it runs before they are overwritten, and it stops at the
  // first match.
  for (size_t i = 0; i < times.size(); ++i)
    if (times[i] == current) {
      newCurrent = next[i];
      break;
    }
  for (size_t i = 0; i < times.size(); ++i) times[i] = static_cast<int32_t>(next[i]);
  current = static_cast<int32_t>(newCurrent);
  return true;
}

}  // namespace

float UnitFactor(int32_t timeUnit, uint32_t frameRate) {
  if (timeUnit == 1 || frameRate == 0) return 1.f;
  return 1000.f / static_cast<float>(frameRate);
}

// At 24 frames per second the factor is about 41.667: 10 frames show as 417, and ToFrames turns
// 417 back into 10.
int32_t ToDisplay(int64_t frames, float factor) {
  return FloorSaturated(static_cast<float>(frames) * factor + 0.5f);
}

int32_t ToFrames(int64_t value, float factor) {
  return FloorSaturated(static_cast<float>(value) / factor + 0.5f);
}

bool SetKeyTime(std::vector<int32_t>& times, uint32_t index, int32_t time, int32_t& current) {
  if (index >= times.size()) return false;
  int64_t target = time;
  // With times 0, 10, 20 and index 1, a time of 15 gives 0, 15, 25, while -3 is raised to 1 and
  // gives 0, 1, 11.
  if (index > 0 && target <= times[index - 1]) target = int64_t{times[index - 1]} + 1;
  const int64_t delta = target - times[index];
  std::vector<int64_t> next(times.begin(), times.end());
  for (size_t j = index; j < times.size(); ++j) next[j] += delta;
  return Commit(times, next, current);
}

bool SetKeyGap(std::vector<int32_t>& times, uint32_t gapIndex, int32_t gap,
               const std::vector<uint8_t>* selection, int32_t& current) {
  if (times.size() < 2) return false;
  // A gap below one frame would put two entries on the same frame or out of order.
  const int64_t wanted = std::max<int64_t>(gap, 1);
  const bool editedSelected = Selected(selection, size_t{gapIndex} + 1);
  std::vector<int64_t> next(times.size());
  next[0] = times[0];
  for (size_t i = 0; i + 1 < times.size(); ++i) {
    const bool edited = i == gapIndex || (editedSelected && Selected(selection, i + 1));
    // Each time builds on the new previous one, so later entries shift along. Times 0, 10, 20, 30
    // with entries 1 and 3 selected and gap 0 set to 5 become 0, 5, 15, 20.
    next[i + 1] = next[i] + (edited ? wanted : int64_t{times[i + 1]} - times[i]);
  }
  return Commit(times, next, current);
}

bool StepKeyGaps(std::vector<int32_t>& times, const std::vector<uint32_t>& selected, int32_t step,
                 float factor, int32_t& current) {
  bool changed = false;
  for (uint32_t k : selected) {
    if (k == 0) continue;
    if (k >= times.size()) break;
    const int64_t shown = int64_t{ToDisplay(int64_t{times[k]} - times[k - 1], factor)} + step;
    if (shown < 1) break;
    const int32_t gap = ToFrames(shown, factor);
    // Without a selection only this gap changes, and later entries keep theirs for the next
    // rounds: 0, 10, 20 with entries 1 and 2, step -3 and factor 1 goes to 0, 7, 17, then 0, 7,
    // 14.
    if (!SetKeyGap(times, k - 1, gap, nullptr, current)) break;
    changed = true;
  }
  return changed;
}

bool SetKeyGapSum(std::vector<int32_t>& times, const std::vector<uint8_t>* selection, int32_t total,
                  int32_t& current) {
  if (times.size() < 2) return false;
  int64_t sum = 0;
  for (size_t k = 1; k < times.size(); ++k)
    if (Selected(selection, k)) sum += int64_t{times[k]} - times[k - 1];
  // This also keeps the division below from dividing by zero.
  if (sum <= 0) return false;
  std::vector<int64_t> next(times.size());
  next[0] = times[0];
  for (size_t k = 1; k < times.size(); ++k) {
    int64_t gap = int64_t{times[k]} - times[k - 1];
    // Gaps of 10 and 20 with a total of 45 become 15 and 30. Truncation can leave the sum short:
    // three gaps of 1 with a total of 5 stay at 1 each.
    if (Selected(selection, k)) gap = std::max<int64_t>(gap * total / sum, 1);
    next[k] = next[k - 1] + gap;
  }
  return Commit(times, next, current);
}

bool IsValidKeyList(uint32_t count, uint32_t target, const std::vector<uint32_t>& keys) {
  // The count is tested first so that count - 1 cannot wrap around.
  if (count < 2 || keys.empty() || target > count - 1) return false;
  for (size_t i = 1; i < keys.size(); ++i)
    if (keys[i] <= keys[i - 1]) return false;
  return keys.back() < count - 1;
}

std::vector<uint32_t> MoveOrder(uint32_t count, uint32_t target, const std::vector<uint32_t>& keys) {
  const uint32_t last = count - 1;
  std::vector<uint32_t> order;
  order.reserve(count);
  for (uint32_t e = 0; e < last; ++e)
    if (!std::binary_search(keys.begin(), keys.end(), e)) order.push_back(e);
  // For count 5, target 3 and keys 0, 1 the others are 2, 3, and the result is 2, 0, 1, 3, 4.
  const auto at = std::find_if(order.begin(), order.end(), [target](uint32_t e) { return e >= target; });
  order.insert(at, keys.begin(), keys.end());
  order.push_back(last);
  return order;
}

std::vector<uint32_t> CopyOrder(uint32_t count, uint32_t target, const std::vector<uint32_t>& keys) {
  std::vector<uint32_t> order;
  order.reserve(count + keys.size());
  for (uint32_t e = 0; e < count; ++e) {
    if (e == target) order.insert(order.end(), keys.begin(), keys.end());
    order.push_back(e);
  }
  if (target >= count) order.insert(order.end(), keys.begin(), keys.end());
  return order;
}

std::vector<int32_t> RetimeInOrder(const std::vector<int32_t>& times, const std::vector<uint32_t>& order) {
  std::vector<int32_t> result;
  if (times.empty() || order.empty()) return result;
  result.reserve(order.size());
  int64_t time = times[0];
  for (size_t p = 0; p < order.size(); ++p) {
    if (order[p] >= times.size()) return {};
    // Times 0, 10, 30, 60 in the order 2, 0, 1, 3 become 0, 10, 20, 50: entry 2's own gap of 20
    // drops out because it now comes first.
    if (p > 0) time += GapOf(times, order[p]);
    if (!InRange(time)) return {};
    result.push_back(static_cast<int32_t>(time));
  }
  return result;
}

}  // namespace StackerKeyTimes
