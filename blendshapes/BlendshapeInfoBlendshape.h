#pragma once

#include "objectmodel/DataObject.h"
#include "objectmodel/Reference.h"

#include <cstdint>
#include <vector>

class CBlendshape;

// The placement of one blendshape target along a channel: the target (may be unset) and its position.
class CBlendshapeInfoBlendshape : public CDataObject {
  POM_DATA_OBJECT(CBlendshapeInfoBlendshape)

 public:
  static CMemberRefStructAtom<CReference<CBlendshape>> __Blendshape;
  static CMemberStructAtom<float> __Position;

  CBlendshapeInfoBlendshape();
  ~CBlendshapeInfoBlendshape() override;

  const CReference<CBlendshape>& GetBlendshape() const { return _blendshape; }
  const float& GetPosition() const { return _position; }

 private:
  CReference<CBlendshape> _blendshape;
  float _position = 0.f;
};
