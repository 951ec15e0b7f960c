#pragma once

#include "animation/TangentInfoListMRS.h"

// The tangent list of a camera key: the nine move/rotate/scale channels and the field of view
// (entry 9), kept as its own class so that camera tracks read back their own kind.
class CTangentInfoListCamera : public CTangentInfoListMRS {
  POM_SMART_STRUCT(CTangentInfoListCamera)

 public:
  static constexpr uint32_t ChannelCount = 10;
  // The entry of the field of view.
  static constexpr uint32_t FOVEntry = 9;

  CTangentInfoListCamera();
  CTangentInfoListCamera(const CTangentInfoListCamera&) = default;
  CTangentInfoListCamera& operator=(const CTangentInfoListCamera&) = default;
  ~CTangentInfoListCamera() override;

  CSmartStructRegBase* SmartStructRegVirtual() const override;
};
