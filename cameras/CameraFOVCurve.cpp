/*
 * Derives the tangents of field-of-view keys from their neighbours and turns keys and tangents
 * into a value per frame. ComputeSideTangents handles one side per call through SideTangent;
 * BuildFrames and EvaluateEntry only read the stored tangents, so both sides must be current
 * before either runs. Those two share SegmentValue and the same choice of segment, so a single
 * entry matches its place in the full array. All state lives in the caller's FOVCurveInputs.
 */
#include "cameras/CameraFOVCurve.h"

#include "animation/KeyIndexRules.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr uint32_t kLinear = 1;
constexpr uint32_t kClamped = 3;
constexpr uint32_t kCustom = 15;
// Neighbours closer than this (in degrees) make a Clamped side flat.
constexpr double kClampDistance = 0.1;
// Times are whole frames, so only a span of exactly 0 falls below this.
constexpr double kTimeEpsilon = 1e-5;

// The usable key that key position `position` stands for.
size_t KeyAt(const FOVCurveInputs& inputs, int64_t position) {
  return ConvertPotentialOutsideToInsideArrayKeyIndex(static_cast<int>(position), inputs.times.size(),
                                                      inputs.loop);
}

// The time of key position `position` (whole loop lengths away past either end of a looping layer).
int64_t TimeAt(const FOVCurveInputs& inputs, int64_t position) {
  return KeyPositionTime(inputs.times, inputs.loop, position);
}

float At(const std::vector<float>& values, size_t index) {
  // Arrays shorter than the times read as 0 instead of past their end.
  return index < values.size() ? values[index] : 0.f;
}

// The Hermite value at `u` of segment j (key position j to j + 1).
double SegmentValue(const FOVCurveInputs& inputs, size_t j, double u) {
  const double v0 = At(inputs.values, KeyAt(inputs, static_cast<int64_t>(j)));
  const double v1 = At(inputs.values, KeyAt(inputs, static_cast<int64_t>(j) + 1));
  // Tangents are read by plain index, without KeyAt, so the last segment needs the closing entry's
  // own copy, which ComputeSideTangents writes.
  const double m0 = At(inputs.tangentsOut, j);
  const double m1 = At(inputs.tangentsIn, j + 1);
  const double u2 = u * u;
  const double u3 = u2 * u;
  return (2 * u3 - 3 * u2 + 1) * v0 + (u3 - 2 * u2 + u) * m0 + (-2 * u3 + 3 * u2) * v1 + (u3 - u2) * m1;
}

}  // namespace

namespace fovcurve {

bool SideTangent(uint32_t type, uint32_t otherType, bool incoming, float p, float v, float n, int64_t tp,
                 int64_t tc, int64_t tn, float& tangent) {
  if (type == kCustom) return false;
  const double span = static_cast<double>(tn - tp);
  if (std::fabs(span) < kTimeEpsilon) {
    tangent = 0.f;
    return true;
  }
  if (type == kClamped) {
    const double own = incoming ? p : n;
    const double other = incoming ? n : p;
    // For an incoming side the own neighbour is the previous key and the other one the next;
    // outgoing swaps them.
    const int64_t otherTime = incoming ? tn : tp;
    if (std::fabs(double(v) - own) < kClampDistance ||
        (std::fabs(double(v) - other) < kClampDistance && otherType == kClamped && otherTime != tc)) {
      tangent = 0.f;
      return true;
    }
  }
  if (type == kLinear) {
    // Tangents are per segment, not per frame, as u runs from 0 to 1. From 40 to 60 both ends get
    // 20, and u = 0.25 gives 45, a straight line.
    tangent = static_cast<float>(incoming ? double(v) - p : double(n) - v);
    return true;
  }
  // With p = 20 at 0, the key at 10 and n = 60 at 40, incoming gets 40 * 10/40 = 10 and outgoing
  // 40 * 30/40 = 30: both are 1 per frame, so the slope is continuous.
  const double share = static_cast<double>(incoming ? tc - tp : tn - tc) / span;
  tangent = static_cast<float>((double(n) - p) * share);
  return true;
}

void ComputeSideTangents(FOVCurveInputs& inputs, bool incoming) {
  const size_t n = inputs.times.size();
  std::vector<float>& side = incoming ? inputs.tangentsIn : inputs.tangentsOut;
  // Resizing keeps existing entries, so the tangents of skipped keys survive.
  side.resize(n, 0.f);
  if (n < 2) return;
  for (size_t c = 0; c + 1 < n; ++c) {
    const uint32_t mode = c < inputs.modes.size() ? inputs.modes[c] : 0u;
    // The low four bits hold the incoming type and the next four the outgoing: 0x13 is Clamped in,
    // Linear out.
    const uint32_t inType = mode & 0xFu;
    const uint32_t outType = (mode >> 4) & 0xFu;
    if (inType == kCustom) continue;
    const int64_t position = static_cast<int64_t>(c);
    float tangent = 0.f;
    if (SideTangent(incoming ? inType : outType, incoming ? outType : inType, incoming,
                    At(inputs.values, KeyAt(inputs, position - 1)), At(inputs.values, c),
                    At(inputs.values, KeyAt(inputs, position + 1)), TimeAt(inputs, position - 1),
                    TimeAt(inputs, position), TimeAt(inputs, position + 1), tangent))
      side[c] = tangent;
  }
  side[n - 1] = side[0];
}

size_t FrameCount(const std::vector<int32_t>& times, bool loop) {
  // Times 0, 10, 30 give 11 entries, or 31 when looping.
  return NbFramesOfTimes(times.data(), times.size(), loop);
}

std::vector<float> BuildFrames(const FOVCurveInputs& inputs) {
  const std::vector<int32_t>& times = inputs.times;
  std::vector<float> frames(FrameCount(times, inputs.loop), 0.f);
  // Past this test there are at least two times, so the reads of times[0] and times[1] are in
  // range.
  if (frames.empty()) return frames;
  if (times.size() == 2) {
    frames[0] = At(inputs.values, 0);
    return frames;
  }
  size_t j = 0;
  int64_t from = times[0];
  int64_t to = times[1];
  for (size_t b = 0; b < frames.size(); ++b) {
    const int64_t t = int64_t(times[0]) + static_cast<int64_t>(b);
    // A frame exactly on a key stays in the segment ending there: with times 0, 10, 30, frame 10
    // is u = 1 of segment 0 and frame 11 is u = 1/20 of segment 1.
    while (t > to && j + 2 < times.size()) {
      ++j;
      from = to;
      to = times[j + 1];
    }
    // A segment of zero length uses u = 0, its start value, instead of dividing by 0.
    const double u = to > from ? static_cast<double>(t - from) / static_cast<double>(to - from) : 0.0;
    frames[b] = static_cast<float>(SegmentValue(inputs, j, u));
  }
  return frames;
}

float EvaluateEntry(const FOVCurveInputs& inputs, int64_t entry) {
  const std::vector<int32_t>& times = inputs.times;
  const size_t count = FrameCount(times, inputs.loop);
  if (entry < 0 || static_cast<size_t>(entry) >= count) return 0.f;
  if (times.size() == 2) return At(inputs.values, 0);
  const int64_t t = int64_t(times[0]) + entry;
  // The segment whose end is the first entry time at or after t (the first segment for t = Time(0)).
  size_t j = 0;
  // The search runs over segment ends, so it starts at 1 and `low - 1` can't underflow.
  size_t low = 1;
  size_t high = times.size() - 1;
  while (low < high) {
    const size_t middle = (low + high) / 2;
    if (times[middle] < t)
      low = middle + 1;
    else
      high = middle;
  }
  j = low - 1;
  const int64_t from = times[j];
  const int64_t to = times[j + 1];
  const double u = to > from ? static_cast<double>(t - from) / static_cast<double>(to - from) : 0.0;
  return static_cast<float>(SegmentValue(inputs, j, u));
}

}  // namespace fovcurve
