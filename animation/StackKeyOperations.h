#pragma once

#include <cstdint>
#include <vector>

// The arithmetic of a layer's whole-layer key operations (CAnimStack::TweenMachineInterpolate and
// CAnimStack::Bake), on the entry times of its time array alone.

// The tween slider's source: with `times` the n entry times (the last closing the layer),
// `currentKey` the index among the keys considering loop of the key at the current frame (-1:
// none) and `tweenage` in [0, 1], the key to write (the current key, the loop key standing for key
// 0; the last key without a current one) and the frame whose pose it takes: between the key before
// it (at 0) and itself (0.5), or itself and the next entry (1), rounded to the nearest frame. False
// (nothing written) when the layer has no key (n < 2).
bool ComputeTweenSource(const std::vector<int32_t>& times, int currentKey, float tweenage, uint32_t& key,
                        int32_t& frame);

// The entries of a baked layer: `first` the first key's time and `count` the entry count, one key
// per frame from the first key to the last plus a closing entry one frame later (a looping layer:
// to the frame before its loop key, plus the loop key at its time). False (nothing written) for a
// single entry that does not loop, for no entry, and for times out of order.
bool ComputeBakeRange(const std::vector<int32_t>& times, bool loop, int32_t& first, uint32_t& count);
