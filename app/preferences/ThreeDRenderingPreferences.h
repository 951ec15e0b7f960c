#pragma once

#include "app/preferences/PreferenceNode.h"

// The preference node "3D Rendering preferences" (order key 0.0): whether meshes are drawn with
// back faces culled. The mesh drawing reads it before each mesh.
class C3DRenderingPreferences : public CPreferenceNode {
  POM_DATA_OBJECT(C3DRenderingPreferences)

 public:
  static CMemberStructAtom<bool> __BackFaceCull;

  C3DRenderingPreferences();
  ~C3DRenderingPreferences() override;

  bool GetBackFaceCull() const { return _backFaceCull; }

 private:
  bool _backFaceCull = false;
};
