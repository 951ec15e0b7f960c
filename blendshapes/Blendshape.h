#pragma once

#include "scene/Object3D.h"

// The holder of one blendshape target shape. It keeps the name it is given: no uniqueness rule of
// its character applies to it.
class CBlendshape : public CObject3D {
  POM_DATA_OBJECT(CBlendshape)

 public:
  CBlendshape();
  ~CBlendshape() override;

  bool StripsTrailingDigitsFromName() const override { return false; }
};
