#pragma once

#include "objectmodel/DataObject.h"
#include "objectmodel/ReferenceArray.h"

#include <cstdint>
#include <vector>

class CBlendshapeInfoBlendshape;

// One channel of a blendshape controller: its direction, its attenuation and the targets placed along
// it.
class CBlendshapeChannel : public CDataObject {
  POM_DATA_OBJECT(CBlendshapeChannel)

 public:
  static CMemberStructAtom<uint32_t> __Direction;
  static CMemberStructAtom<float> __Attenuation;
  static CMemberRefArrayStructAtom<CBlendshapeInfoBlendshape> __BlendshapeInfoArray;

  CBlendshapeChannel();
  ~CBlendshapeChannel() override;

  // 0 when the direction is 2 or 3, else 1.
  uint32_t GetChannelIndex() const { return _direction == 2 || _direction == 3 ? 0 : 1; }
  const uint32_t& GetDirection() const { return _direction; }
  const float& GetAttenuation() const { return _attenuation; }
  const CReferenceArray<CBlendshapeInfoBlendshape>& GetBlendshapeInfoArray() const {
    return _blendshapeInfoArray;
  }

 private:
  uint32_t _direction = 0;
  float _attenuation = 1.f;
  CReferenceArray<CBlendshapeInfoBlendshape> _blendshapeInfoArray;
};
