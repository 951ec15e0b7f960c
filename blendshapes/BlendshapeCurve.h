#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The two-axis curve of a blendshape controller's track in one layer, computed from plain inputs (no
// document): the slopes of the keys and the value of every frame. The track copies its layer's times
// and its keys into BlendshapeCurveInputs and writes back what these functions give.
//
// Key positions follow the layer's index rules (KeyIndexRules.h): entries 0 to n - 2 are the keys and
// entry n - 1 closes the layer; in a looping layer the closing entry stands for key 0 one loop length
// later, and the neighbours of the end keys are taken across the loop; otherwise they are clamped to
// the first and the last key.
struct BlendshapeCurveInputs {
  using Pair = std::array<float, 2>;
  // The layer's n entry times, ascending, the last closing the layer.
  std::vector<int32_t> times;
  bool loop = false;
  // Per entry (n): the key's two values, the tangent mode words of its two channels (CTangentInfo)
  // and its incoming and outgoing slopes.
  std::vector<Pair> values;
  std::vector<std::array<uint32_t, 2>> modes;
  std::vector<Pair> slopesIn;
  std::vector<Pair> slopesOut;
  // The range each axis admits; frame values (not stepped ones) are limited to it, a NaN giving 0.
  Pair lower{-1.f, -1.f};
  Pair upper{1.f, 1.f};
};

namespace blendshapecurve {

// Tangent types the slopes know (CTangentInfo::ETangentType).
constexpr uint32_t Linear = 1;
constexpr uint32_t Clamped = 3;
constexpr uint32_t Stepped = 5;
constexpr uint32_t Custom = 15;

// Recomputes the slopes of keys 0 to n - 2 on both axes into inputs.slopesIn and slopesOut (resized to
// n; the closing entry keeps what it held). With tP, tC, tN and vP, vC, vN the times and values of
// the previous key, the key and the next key, d = tN - tP and a flat span when |d| < 1e-5:
// - outgoing (kept when the out type is Custom): 0 when the out type is Clamped and |vC - vN| < 0.01,
//   or when tP differs from tC, the in type is Clamped and |vC - vP| < 0.01; else 0 over a flat span;
//   vN - vC for Linear; otherwise (vN - vP)(tN - tC) / d.
// - incoming (kept when the in type is Custom): 0 when the in type is Clamped and |vC - vN| < 0.01 or
//   (tP differs from tC and |vC - vP| < 0.01); else 0 over a flat span; vC - vP for Linear;
//   otherwise (vN - vP)(tC - tP) / d.
void ComputeSlopes(BlendshapeCurveInputs& inputs);

// The number of per-frame entries of a layer with these times: 0 for fewer than 2 entries, 1 for 2,
// otherwise Time(n - 2 + loop) - Time(0) + 1.
size_t FrameCount(const std::vector<int32_t>& times, bool loop);

// Every per-frame value, entry i at frame Time(0) + i (FrameCount entries). With two entries, key 0's
// values; with fewer, zeros. Otherwise, between key j and the next key, per axis: key j's value when
// the out type of key j on that axis is Stepped (not limited), else the cubic Hermite value of the two
// keys' values, key j's outgoing slope and the next key's incoming slope, limited to the axis range.
std::vector<BlendshapeCurveInputs::Pair> BuildFrames(const BlendshapeCurveInputs& inputs);
// The same entries written into `frames` (`count` entries, all zeros on entry): those past
// FrameCount stay zero, and entries past `count` are not computed.
void BuildFrames(const BlendshapeCurveInputs& inputs, BlendshapeCurveInputs::Pair* frames, size_t count);

// Entry `entry` of BuildFrames computed alone (zeros outside the entries).
BlendshapeCurveInputs::Pair EvaluateEntry(const BlendshapeCurveInputs& inputs, int64_t entry);

}  // namespace blendshapecurve
