#pragma once

#include "objectmodel/Reference.h"
#include "scene/Object3D.h"

#include <cstdint>
#include <vector>

// A blendshape controller of a character: it drives the targets of one mesh (member "Mesh", the driven
// mesh as a 3D object); its CBlendshapeChannel children are its channels.
class CBlendshapeController : public CObject3D {
  POM_DATA_OBJECT(CBlendshapeController)

 public:
  static CMemberRefStructAtom<CReference<CObject3D>> __Mesh;

  CBlendshapeController();
  ~CBlendshapeController() override;

  const CReference<CObject3D>& GetMesh() const { return _mesh; }

 private:
  CReference<CObject3D> _mesh;
};
