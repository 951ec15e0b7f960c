#pragma once

#include "rig/AnimTrackIK_VK.h"

#include <vector>

class CAnimStack;
class CKeyIK;
class CMRSKey;
class CObject3D;

// The track of a look-at controller (CLooker): an IK track whose user may move the target and key
// its pole angle but neither turn nor scale it, and whose chain (the turning object and its hidden
// joint) takes its interpolation tangents from the chain objects' own tracks.
class CAnimTrackLooker_VK : public CAnimTrackIK_VK {
  POM_DATA_OBJECT(CAnimTrackLooker_VK)

 public:
  CAnimTrackLooker_VK();
  ~CAnimTrackLooker_VK() override;

  // Rotation and scale (0x1F8): the editors refuse the user any change of them.
  unsigned UserForbiddenChannelMask() const override;

  // Whether `object`'s own track in `stack` leaves key `j` stepped (outgoing type 5 on channel 0);
  // false without such a track.
  bool StepInterpolationNeeded(int j, CObject3D* object, CAnimStack* stack) const override;
  // The reference tangents of key `key` for each chain object e (entry e of `chain`): record e of
  // `outTangent` and `inTangent` starts from the object's own stored tangents, then every channel
  // group (translation x, y, z, the rotation, scale x, y, z) whose tangent type on that side is not
  // Custom (15) gets the tangent of the values of k0, k1, k2 at t0, t1, t2 (ComputeGroupTangents).
  // A side whose groups are all Custom leaves its record as it was; an object without a move,
  // rotate and scale track in `stack` is skipped.
  void ComputeStringTangent(CKeyIK& outTangent, CKeyIK& inTangent, const std::vector<CObject3D*>& chain,
                            int key, CAnimStack* stack, float t0, const CKeyIK& k0, float t1,
                            const CKeyIK& k1, float t2, const CKeyIK& k2) override;
  // The IK track's solve, then the hidden joint's key taken so that it sits exactly on `target`
  // under the head as solved (the solve only brings it onto the line toward the target).
  void SolvedMixedString(std::vector<CMRSKey>& out, const CMRSKey& parentKey, const Mat4f& target,
                         unsigned key, const std::vector<bool>& chainMask) override;

  // One side's tangent types of the seven channel groups, in adapter order.
  struct GroupTypes {
    int out[7];
    int in[7];
  };
  // The pure step of ComputeStringTangent for one object: `out` and `in` hold the object's own
  // tangents and receive, group by group on each side whose type is not Custom, the zero tangent of
  // a Clamped (3) group whose neighbouring value lies within 0.1 of v1 (on its own side, or on the
  // other when both sides are Clamped and the neighbour's time differs), else the Kochanek-Bartels
  // tangent of v0, v1, v2 at t0, t1, t2 with continuity -1 for Linear (1) and 0 otherwise. Answers,
  // in `outWritten` and `inWritten`, whether a group of that side was written.
  static void ComputeGroupTangents(const GroupTypes& types, float t0, const CMRSKey& v0, float t1,
                                   const CMRSKey& v1, float t2, const CMRSKey& v2, CMRSKey& out, CMRSKey& in,
                                   bool& outWritten, bool& inWritten);
};
