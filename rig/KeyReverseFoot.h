#pragma once

#include "objectmodel/RegistrationDeclare.h"
#include "rig/KeyIK.h"
#include "rig/TangentInfoListIK.h"

#include <cstdint>
#include <vector>

// The key of a reverse-foot track: the IK key (the controller's value, the chain's reference
// records, pole angles, lock) with the three foot angles in radians, roll (channel 10), twist
// (channel 11) and bank (channel 12), and the pole angle at which the shoe was last placed from the
// angles. "RefArray" holds one record more than the chain has joints: record N (N the chain's
// length) is the controller relative to the ball joint, the chain's end.
class CKeyReverseFoot : public CKeyIK {
  POM_SMART_STRUCT(CKeyReverseFoot)

 public:
  static CMemberStructAtom<float> __RollAngle;
  static CMemberStructAtom<float> __TwistAngle;
  static CMemberStructAtom<float> __BankAngle;
  static CMemberStructAtom<float> __LocalDrivingRefPoleAngle;

  CKeyReverseFoot();
  CKeyReverseFoot(const CKeyReverseFoot& other);
  CKeyReverseFoot& operator=(const CKeyReverseFoot& other);
  ~CKeyReverseFoot() override;

  CSmartStructRegBase* SmartStructRegVirtual() const override;

  // Channels 10, 11 and 12 write or read roll, twist and bank and answer true; other channels are
  // the IK key's (9 the pole angle; the rest answer false and leave the key as it is).
  bool SetAngle(unsigned channel, float value) override;
  bool GetAngle(unsigned channel, float& value) const override;
  // The chain records of the IK key, then "RefArray" grown to N + 1 records and record N set to the
  // controller relative to the ball joint in the bind pose (the build pose without one).
  void SetRefArrayDefaultValues() override;
  // The defaults first when "RefArray" holds fewer than N + 1 records, then the IK key's copy of
  // `keys` into the first records: record N keeps its value.
  void SetRefArrayCurrentValues(const std::vector<CMRSKey>& keys) override;

  // N + 1 for the target's chain of N joints; 0 without a target.
  size_t RefRecordCount() const;
  // The sole lies flat: roll, twist and bank each strictly within 1e-5 of 0.
  bool IsSoleGlued() const;

  float RollAngle = 0.f;
  float TwistAngle = 0.f;
  float BankAngle = 0.f;
  float LocalDrivingRefPoleAngle = 0.f;
};

// The tangent list of a reverse-foot key: one entry per channel 0 to 12 (the move/rotate/scale
// channels, the pole angle, roll, twist and bank).
class CTangentInfoListReverseFoot : public CTangentInfoListIK {
  POM_SMART_STRUCT(CTangentInfoListReverseFoot)

 public:
  static constexpr uint32_t ChannelCount = 13;

  CTangentInfoListReverseFoot();
  CTangentInfoListReverseFoot(const CTangentInfoListReverseFoot&) = default;
  CTangentInfoListReverseFoot& operator=(const CTangentInfoListReverseFoot&) = default;
  ~CTangentInfoListReverseFoot() override;

  CSmartStructRegBase* SmartStructRegVirtual() const override;
};
