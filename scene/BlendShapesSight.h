#pragma once

#include "scene/Object3D.h"

// The point of view from which blendshapes are edited. Every scene gets a fresh one; it is never
// stored (class flag "not stored").
class CBlendShapesSight : public CObject3D {
  POM_DATA_OBJECT(CBlendShapesSight)

 public:
  CBlendShapesSight();
  ~CBlendShapesSight() override;
};
