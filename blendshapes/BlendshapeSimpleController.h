#pragma once

#include "blendshapes/BlendshapeController.h"

// A one-channel blendshape controller: a slider in the up direction.
class CBlendshapeSimpleController : public CBlendshapeController {
  POM_DATA_OBJECT(CBlendshapeSimpleController)

 public:
  // Named "BS Controller".
  CBlendshapeSimpleController();
  ~CBlendshapeSimpleController() override;
};
