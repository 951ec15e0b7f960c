#pragma once

#include "animation/TangentInfoListBase.h"

// The tangent list of a blendshape key: entry 0 the horizontal axis (channel 13), entry 1 the
// vertical axis (channel 14), each starting with the mode word 256 (spline, unified).
class CTangentInfoListBlendshape : public CTangentInfoListBase {
  POM_SMART_STRUCT(CTangentInfoListBlendshape)

 public:
  static constexpr uint32_t ChannelCount = 2;

  CTangentInfoListBlendshape();
  CTangentInfoListBlendshape(const CTangentInfoListBlendshape&) = default;
  CTangentInfoListBlendshape& operator=(const CTangentInfoListBlendshape&) = default;
  ~CTangentInfoListBlendshape() override;

  CSmartStructRegBase* SmartStructRegVirtual() const override;
};
