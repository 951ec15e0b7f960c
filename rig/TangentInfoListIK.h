#pragma once

#include "animation/TangentInfoListMRS.h"

// The tangent list of an IK key: the nine move/rotate/scale channels and the pole angle (channel 9),
// kept as its own class so that IK tracks read back their own kind. Lists of older documents may
// hold the nine channels alone.
class CTangentInfoListIK : public CTangentInfoListMRS {
  POM_SMART_STRUCT(CTangentInfoListIK)

 public:
  static constexpr uint32_t ChannelCount = 10;

  CTangentInfoListIK();
  CTangentInfoListIK(const CTangentInfoListIK&) = default;
  CTangentInfoListIK& operator=(const CTangentInfoListIK&) = default;
  ~CTangentInfoListIK() override;

  CSmartStructRegBase* SmartStructRegVirtual() const override;
};
