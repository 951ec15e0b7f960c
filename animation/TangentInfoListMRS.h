#pragma once

#include "animation/TangentInfoListBase.h"

// The tangent list of a move/rotate/scale key: nine default CTangentInfo, one per channel
// (translation x, y, z, rotation about X, Y, Z, scale x, y, z).
class CTangentInfoListMRS : public CTangentInfoListBase {
  POM_SMART_STRUCT(CTangentInfoListMRS)

 public:
  static constexpr uint32_t ChannelCount = 9;

  CTangentInfoListMRS();
  CTangentInfoListMRS(const CTangentInfoListMRS&) = default;
  CTangentInfoListMRS& operator=(const CTangentInfoListMRS&) = default;
  ~CTangentInfoListMRS() override;

  CSmartStructRegBase* SmartStructRegVirtual() const override;
};
