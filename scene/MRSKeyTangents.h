#pragma once

#include "scene/MRSKey.h"

#include <cstddef>
#include <cstdint>

// Both tangents of one key computed together, channel group by channel group, bit for bit as the
// channel adapters' ComputeTangentIn and ComputeTangentOut compute them one side at a time.

// What one side (incoming or outgoing) of one channel group's tangent becomes.
struct CMRSTangentSide {
  enum EKind : uint8_t {
    // The tangent is left as it is.
    Keep,
    // The group's flat tangent (CKeyAdapterBase::SetFlat).
    Flat,
    // The Kochanek–Bartels tangent with tension 0, bias 0 and `continuity`.
    Compute,
  };
  EKind kind = Compute;
  float continuity = 0.f;
};

// The last rotation segment logarithm computed: log(conj(a) · b) for the product it was computed
// from. The outgoing segment of one key is the incoming segment of the next, so that a walk over a
// track's keys in order takes one logarithm per key instead of four. The memo holds a pure function
// of the product's bits: it stays right whatever keys are computed next, in any order.
struct CQuatSegmentLogMemo {
  Quatf product{0.f, 0.f, 0.f, 0.f};
  Quatf log{0.f, 0.f, 0.f, 0.f};
  bool valid = false;
};

// The incoming and outgoing tangents of `cur` at tCur between `prev` at tPrev and `next` at tNext,
// both read from the same neighbours and times: for the seven channel groups in adapter order
// (translation x, y, z, rotation, scale x, y, z), sideIn[g] and sideOut[g] say what group g of `in`
// and of `out` becomes. Each computed side holds exactly what the group's adapter gives with
// ComputeTangentIn / ComputeTangentOut(prev, cur, next, tPrev, tCur, tNext, 0, continuity, 0).
// Needs the adapters (CMRSKey::AdaptersReady); `memo` may be null.
void ComputeMRSKeyTangentsBothSides(const CMRSKey& prev, const CMRSKey& cur, const CMRSKey& next, float tPrev,
                                    float tCur, float tNext, const CMRSTangentSide sideIn[7],
                                    const CMRSTangentSide sideOut[7], CMRSKey& in, CMRSKey& out,
                                    CQuatSegmentLogMemo* memo);

// The tangents of keys `first` to `last - 1` of a track at once, each key between its neighbours in
// the track's order: values[k - 1], values[k] and values[k + 1] at times[k - 1], times[k] and
// times[k + 1] (so 1 <= first and last + 1 <= the number of values). Every side of every channel
// group is computed: bit g of linear[k] gives group g's incoming side continuity -1 (Linear), bit
// 8 + g its outgoing side, a clear bit continuity 0; in[k] and out[k] take the result. Bit for bit
// what ComputeMRSKeyTangentsBothSides gives each key with those sides: a key whose gaps to its
// neighbours are those of the key before (times within ±2^23, where the gaps are exact in single
// precision) takes that key's time weights, and each segment's rotation logarithm is taken once for
// both keys beside it.
void ComputeMRSInteriorKeyTangents(const CMRSKey* values, const int32_t* times, const uint16_t* linear,
                                   size_t first, size_t last, CMRSKey* in, CMRSKey* out);

// ComputeMRSInteriorKeyTangents for the listed keys keys[0] .. keys[count - 1], ascending, each
// between two others: linear[i] gives key keys[i]'s continuities, in[i] and out[i] take its
// tangents. The keys beside moved keys, listed from a long track, take the weights of each
// pattern of gaps once.
void ComputeMRSListedKeyTangents(const CMRSKey* values, const int32_t* times, const uint32_t* keys,
                                 const uint16_t* linear, size_t count, CMRSKey* in, CMRSKey* out);
