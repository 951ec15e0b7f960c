#pragma once

#include "scene/Object3D.h"

// A 3D folder the tree window lists only with children: a character's "__BlendshapeControllers"
// holder. Its name is fixed and read-only and it cannot be re-parented.
class CObject3DHiddenInTree : public CObject3D {
  POM_DATA_OBJECT(CObject3DHiddenInTree)

 public:
  // "__BlendshapeControllers".
  static CAtom BlendshapeControllersDummyName();

  // Sets "Flags" bits 0xF8 and the name "__BlendshapeControllers".
  CObject3DHiddenInTree();
  ~CObject3DHiddenInTree() override;
};
