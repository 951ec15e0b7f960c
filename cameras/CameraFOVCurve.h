#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The field-of-view curve of an animated camera's track in one layer, computed from plain inputs
// (no document): the tangents of the keys and the value of every frame. The track copies its
// layer's times and its keys into FOVCurveInputs and writes back what these functions give.
//
// Key positions follow the layer's index rules (KeyIndexRules.h): entries 0 to n - 2 are the keys
// and entry n - 1 closes the layer; in a looping layer the closing entry stands for key 0 one loop
// length later, and the neighbours of the end keys are taken across the loop.
struct FOVCurveInputs {
  // The layer's n entry times, ascending, the last closing the layer.
  std::vector<int32_t> times;
  bool loop = false;
  // Per entry (n): the key's FOV, the tangent mode word of its FOV channel (CTangentInfo) and its
  // incoming and outgoing FOV tangents.
  std::vector<float> values;
  std::vector<uint32_t> modes;
  std::vector<float> tangentsIn;
  std::vector<float> tangentsOut;
};

namespace fovcurve {

// The tangent of one side of a key whose FOV is `v` at time `tc`, between the previous key (`p` at
// `tp`) and the next one (`n` at `tn`). `type` is the side's tangent type, `otherType` the other
// side's. False for a Custom side (15), whose stored tangent stays. Clamped (3): flat when the key
// lies within 0.1 of its neighbour on that side, or of the other neighbour when the other side is
// Clamped too and that neighbour's time differs from `tc`; otherwise as Spline. Linear (1): v - p
// incoming, n - v outgoing. Any other type: (n - p) times the side's share of the span tp..tn. A
// span within 1e-5 of 0 gives 0.
bool SideTangent(uint32_t type, uint32_t otherType, bool incoming, float p, float v, float n, int64_t tp,
                 int64_t tc, int64_t tn, float& tangent);

// Recomputes the tangents of side `incoming` of keys 0 to n - 2 into inputs.tangentsIn or
// tangentsOut (both resized to n), skipping the keys whose incoming type is Custom and the Custom
// sides; then the closing entry takes key 0's tangent of that side. A single entry computes nothing.
void ComputeSideTangents(FOVCurveInputs& inputs, bool incoming);

// The number of per-frame entries of a layer with these times: 0 for fewer than 2 entries, 1 for 2,
// otherwise Time(n - 2 + loop) - Time(0) + 1 (NbFramesOfTimes).
size_t FrameCount(const std::vector<int32_t>& times, bool loop);

// Every per-frame value, entry i at frame Time(0) + i: FrameCount entries, the cubic Hermite curve
// of the keys' FOV and the stored tangents between each pair of keys; with two entries, key 0's
// FOV. Inputs shorter than the times give zeros.
std::vector<float> BuildFrames(const FOVCurveInputs& inputs);

// Entry `entry` of BuildFrames computed alone (0 outside the entries).
float EvaluateEntry(const FOVCurveInputs& inputs, int64_t entry);

}  // namespace fovcurve
