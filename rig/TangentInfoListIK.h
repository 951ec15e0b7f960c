#pragma once

#include "animation/TangentInfoListMRS.h"

// The tangent list of an IK key: the move/rotate/scale channels' list, kept as its own class so that
// IK tracks read back their own kind.
class CTangentInfoListIK : public CTangentInfoListMRS {
  POM_SMART_STRUCT(CTangentInfoListIK)

 public:
  CTangentInfoListIK();
  CTangentInfoListIK(const CTangentInfoListIK&) = default;
  CTangentInfoListIK& operator=(const CTangentInfoListIK&) = default;
  ~CTangentInfoListIK() override;

  CSmartStructRegBase* SmartStructRegVirtual() const override;
};
