#pragma once

#include "scene/MRSKey.h"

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
