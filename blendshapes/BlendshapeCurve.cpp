/*
 * Turns keys with tangent modes into one value per frame, using cubic Hermite segments on two
 * independent axes. ComputeSlopes must run again after times, values or modes change, because
 * BuildFrames and EvaluateEntry read the stored slopes as they are. Both evaluators share the same
 * path: KeyAt and TimeAt resolve a key position, SegmentAt gathers what the segment needs, and
 * SegmentValue blends it. BuildFrames walks the segments in order, while EvaluateEntry searches
 * for the one it needs. No state is kept outside the inputs.
 */
#include "blendshapes/BlendshapeCurve.h"

#include "animation/KeyIndexRules.h"

#include <algorithm>
#include <cmath>

namespace {

using Pair = BlendshapeCurveInputs::Pair;

// Two key values closer than this count as level in the Clamped tests of ComputeSlopes.
constexpr double kLevelDistance = 0.01;
// Guards the divisions by the time span in ComputeSlopes. Times are whole numbers, so only a span
// of zero falls below it.
constexpr double kTimeEpsilon = 1e-5;

// The usable key that key position `position` stands for.
size_t KeyAt(const BlendshapeCurveInputs& inputs, int64_t position) {
  // For entry times 0, 10, 20 in a looping layer, position 2 stands for key 0 and position -1 for
  // key 1. Without the loop they are clamped to key 1 and key 0.
  return ConvertPotentialOutsideToInsideArrayKeyIndex(static_cast<int>(position), inputs.times.size(),
                                                      inputs.loop);
}

// The time of key position `position` (whole loop lengths away past either end of a looping layer).
int64_t TimeAt(const BlendshapeCurveInputs& inputs, int64_t position) {
  // With looping times 0, 10, 20, position -1 lies at 10 - 20 = -10, so a span taken across the
  // loop stays positive.
  return KeyPositionTime(inputs.times, inputs.loop, position);
}

// A list shorter than the entry count reads as 0 instead of being overrun.
float ValueOf(const std::vector<Pair>& list, size_t index, unsigned axis) {
  return index < list.size() ? list[index][axis] : 0.f;
}

// A missing mode word reads as 0, which is none of the named tangent types, so such a key gets the
// general slope formula.
uint32_t ModeOf(const BlendshapeCurveInputs& inputs, size_t index, unsigned axis) {
  return index < inputs.modes.size() ? inputs.modes[index][axis] : 0u;
}

float Limit(const BlendshapeCurveInputs& inputs, unsigned axis, double value) {
  // This test has to come first: comparisons with a NaN are false, so std::max and std::min as
  // called below would pass it through.
  if (std::isnan(value)) return 0.f;
  return std::min(std::max(static_cast<float>(value), inputs.lower[axis]), inputs.upper[axis]);
}

// What the frames of the segment from key position j to j + 1 share: per axis, whether it holds the
// first key's value (stepped), and the two keys' values and the slopes between them.
struct Segment {
  bool stepped[2];
  float value[2];
  float next[2];
  float slopeOut[2];
  float slopeIn[2];
};

Segment SegmentAt(const BlendshapeCurveInputs& inputs, int64_t j) {
  const size_t a = KeyAt(inputs, j);
  const size_t b = KeyAt(inputs, j + 1);
  Segment segment{};
  for (unsigned k = 0; k < 2; ++k) {
    // The out type sits in bits 4 to 7 and the in type in bits 0 to 3, so 0x51 is stepped going
    // out and linear coming in. Only the first key's out type decides whether the segment holds.
    segment.stepped[k] = ((ModeOf(inputs, a, k) >> 4) & 0xFu) == blendshapecurve::Stepped;
    segment.value[k] = ValueOf(inputs.values, a, k);
    segment.next[k] = ValueOf(inputs.values, b, k);
    segment.slopeOut[k] = ValueOf(inputs.slopesOut, a, k);
    segment.slopeIn[k] = ValueOf(inputs.slopesIn, b, k);
  }
  return segment;
}

// The value of both axes at `s` (0 to 1) of `segment`: the cubic Hermite curve, limited to each
// axis's range, or the first key's value on a stepped axis.
Pair SegmentValue(const BlendshapeCurveInputs& inputs, const Segment& segment, double s) {
  const double s2 = s * s;
  const double s3 = s2 * s;
  // At s = 0 only h00 is 1 and at s = 1 only h01 is, the rest being 0, so the curve meets both
  // keys. At s = 0.5 the weights h00, h01, h10 and h11 are 0.5, 0.5, 0.125 and -0.125.
  const double h00 = 2 * s3 - 3 * s2 + 1;
  const double h01 = 3 * s2 - 2 * s3;
  const double h10 = s3 - 2 * s2 + s;
  const double h11 = s3 - s2;
  Pair out{0.f, 0.f};
  for (unsigned k = 0; k < 2; ++k) {
    if (segment.stepped[k]) {
      out[k] = segment.value[k];
      continue;
    }
    const double value =
        segment.value[k] * h00 + segment.next[k] * h01 + segment.slopeOut[k] * h10 + segment.slopeIn[k] * h11;
    // Steep slopes can carry the curve beyond both key values, so the limit is applied to the sum
    // and not to the keys.
    out[k] = Limit(inputs, k, value);
  }
  return out;
}

double SegmentPosition(int64_t f, int64_t from, int64_t to) {
  // Frame 15 of a segment from 10 to 20 gives 0.5. A segment without length gives 0, the first
  // key's place, instead of dividing by zero.
  return to > from ? static_cast<double>(f - from) / static_cast<double>(to - from) : 0.0;
}

}  // namespace

namespace blendshapecurve {

void ComputeSlopes(BlendshapeCurveInputs& inputs) {
  const size_t n = inputs.times.size();
  // resize keeps the entries already present, which matters for Custom tangents: their slopes are
  // skipped below and must survive.
  inputs.slopesIn.resize(n, Pair{0.f, 0.f});
  inputs.slopesOut.resize(n, Pair{0.f, 0.f});
  if (n < 2) return;
  for (size_t i = 0; i + 1 < n; ++i) {
    const int64_t position = static_cast<int64_t>(i);
    const size_t previous = KeyAt(inputs, position - 1);
    const size_t next = KeyAt(inputs, position + 1);
    const int64_t tP = TimeAt(inputs, position - 1);
    const int64_t tC = TimeAt(inputs, position);
    const int64_t tN = TimeAt(inputs, position + 1);
    const double d = static_cast<double>(tN - tP);
    const bool flat = std::fabs(d) < kTimeEpsilon;
    // True for the first key of a layer that does not loop, whose previous key is itself. Its
    // value difference of 0 would otherwise count as level and flatten a Clamped tangent.
    const bool sameTime = tP == tC;
    // Slopes are value changes over a whole segment, not per frame, because the curve runs on s
    // from 0 to 1. For keys at 0, 10 and 30 with values 0, 0.3 and 0.9, the general formula gives
    // the middle key 0.9 * 20 / 30 = 0.6 going out and 0.9 * 10 / 30 = 0.3 coming in.
    for (unsigned k = 0; k < 2; ++k) {
      const double vP = ValueOf(inputs.values, previous, k);
      const double vC = ValueOf(inputs.values, i, k);
      const double vN = ValueOf(inputs.values, next, k);
      const uint32_t mode = ModeOf(inputs, i, k);
      const uint32_t inType = mode & 0xFu;
      const uint32_t outType = (mode >> 4) & 0xFu;
      const bool levelNext = std::fabs(vC - vN) < kLevelDistance;
      const bool levelPrevious = !sameTime && std::fabs(vC - vP) < kLevelDistance;
      if (outType != Custom) {
        double slope = 0.0;
        // The in type can level the outgoing slope too, when the key is level with the previous
        // one; the incoming slope below does not look at the out type.
        if ((outType == Clamped && levelNext) || (inType == Clamped && levelPrevious) || flat)
          slope = 0.0;
        else if (outType == Linear)
          slope = vN - vC;
        else
          slope = (vN - vP) * static_cast<double>(tN - tC) / d;
        inputs.slopesOut[i][k] = static_cast<float>(slope);
      }
      if (inType != Custom) {
        double slope = 0.0;
        if ((inType == Clamped && (levelNext || levelPrevious)) || flat)
          slope = 0.0;
        else if (inType == Linear)
          slope = vC - vP;
        else
          slope = (vN - vP) * static_cast<double>(tC - tP) / d;
        inputs.slopesIn[i][k] = static_cast<float>(slope);
      }
    }
  }
}

size_t FrameCount(const std::vector<int32_t>& times, bool loop) {
  return NbFramesOfTimes(times.data(), times.size(), loop);
}

std::vector<Pair> BuildFrames(const BlendshapeCurveInputs& inputs) {
  std::vector<Pair> frames(FrameCount(inputs.times, inputs.loop), Pair{0.f, 0.f});
  BuildFrames(inputs, frames.data(), frames.size());
  return frames;
}

void BuildFrames(const BlendshapeCurveInputs& inputs, Pair* frames, size_t room) {
  const std::vector<int32_t>& times = inputs.times;
  const size_t count = std::min(room, FrameCount(times, inputs.loop));
  if (count == 0) return;
  // Past the count test this means exactly two entries, one key and the closing entry, so there is
  // a single frame and no segment to run along.
  if (times.size() < 3) {
    frames[0] = Pair{ValueOf(inputs.values, 0, 0), ValueOf(inputs.values, 0, 1)};
    return;
  }
  const int64_t t0 = times[0];
  // One past the last frame. Looping times 0, 10, 20 give 21 frames and an end of 21; frame 20
  // would open a segment from 20 to 30, which passes the end, so it takes key 0's value.
  const int64_t end = t0 + static_cast<int64_t>(FrameCount(times, inputs.loop));
  int64_t j = 0;
  int64_t from = t0;
  int64_t to = TimeAt(inputs, 1);
  // The keys of a segment are looked up once, not for each of its frames.
  Segment segment = SegmentAt(inputs, j);
  for (size_t b = 0; b < count; ++b) {
    const int64_t f = t0 + static_cast<int64_t>(b);
    // The segment changes on the frame where its end key sits, so that frame is s = 0 of the next
    // one. The second condition holds j back while f still stands on the segment's start.
    if (f >= to && f > from) {
      ++j;
      from = to;
      to = TimeAt(inputs, j + 1);
      if (to > end) {
        // The last frame of a looping layer: the key that closes the loop, as it stands.
        const size_t key = KeyAt(inputs, j);
        frames[b] = Pair{ValueOf(inputs.values, key, 0), ValueOf(inputs.values, key, 1)};
        break;
      }
      segment = SegmentAt(inputs, j);
    }
    frames[b] = SegmentValue(inputs, segment, SegmentPosition(f, from, to));
  }
}

Pair EvaluateEntry(const BlendshapeCurveInputs& inputs, int64_t entry) {
  const std::vector<int32_t>& times = inputs.times;
  const size_t count = FrameCount(times, inputs.loop);
  if (entry < 0 || static_cast<size_t>(entry) >= count) return Pair{0.f, 0.f};
  if (times.size() < 3) return Pair{ValueOf(inputs.values, 0, 0), ValueOf(inputs.values, 0, 1)};
  const int64_t f = int64_t(times[0]) + entry;
  // The segment that starts at the last entry time at or before f.
  const auto after = std::upper_bound(times.begin(), times.end(), static_cast<int32_t>(f));
  // upper_bound finds the first time greater than f, and f is at least times[0], so j cannot be
  // negative. For looping times 0, 10, 20 and f = 20, no time is greater and j is 2.
  const int64_t j = static_cast<int64_t>(after - times.begin()) - 1;
  const int64_t from = TimeAt(inputs, j);
  const int64_t to = TimeAt(inputs, j + 1);
  // The closing frame of a looping layer, as in BuildFrames: the key's value is returned without
  // limiting.
  if (to > int64_t(times[0]) + static_cast<int64_t>(count)) {
    const size_t key = KeyAt(inputs, j);
    return Pair{ValueOf(inputs.values, key, 0), ValueOf(inputs.values, key, 1)};
  }
  return SegmentValue(inputs, SegmentAt(inputs, j), SegmentPosition(f, from, to));
}

}  // namespace blendshapecurve
