#pragma once

#include "objectmodel/DataObject.h"
#include "scene/MaterialComponents.h"

#include <cstddef>

// How a mesh surface is shaded: ten colour channels and ten scalar channels, each of which may take
// its value from a texture of the scene's "__Textures" folder. Kept in the scene's "__Materials"
// folder and referenced by meshes.
class CMaterial : public CDataObject {
  POM_DATA_OBJECT(CMaterial)

 public:
  static CMemberStructAtom<CColorComponent> __Ambient;
  static CMemberStructAtom<CColorComponent> __Diffuse;
  static CMemberStructAtom<CColorComponent> __Specular;
  static CMemberStructAtom<CColorComponent> __Emissive;
  static CMemberStructAtom<CColorComponent> __Transparency;
  static CMemberStructAtom<CColorComponent> __NormalMap;
  static CMemberStructAtom<CColorComponent> __Bump;
  static CMemberStructAtom<CColorComponent> __Displacement;
  static CMemberStructAtom<CColorComponent> __VectorDisplacement;
  static CMemberStructAtom<CColorComponent> __Reflection;
  static CMemberStructAtom<CScalarComponent> __AmbientFactor;
  static CMemberStructAtom<CScalarComponent> __DiffuseFactor;
  static CMemberStructAtom<CScalarComponent> __SpecularFactor;
  static CMemberStructAtom<CScalarComponent> __EmissiveFactor;
  static CMemberStructAtom<CScalarComponent> __TransparencyFactor;
  static CMemberStructAtom<CScalarComponent> __BumpFactor;
  static CMemberStructAtom<CScalarComponent> __DisplacementFactor;
  static CMemberStructAtom<CScalarComponent> __VectorDisplacementFactor;
  static CMemberStructAtom<CScalarComponent> __ReflectionFactor;
  static CMemberStructAtom<CScalarComponent> __Shininess;

  static constexpr size_t ColorCount = 10;
  static constexpr size_t ScalarCount = 10;

  // Colours (0, 0, 0, 1), the nine factors 1 (through accessors), "Shininess" 0, no texture.
  CMaterial();
  ~CMaterial() override;

  // The colour channels in member order ("Ambient" .. "Reflection", index < ColorCount), and their
  // descriptors.
  const CColorComponent& GetColor(size_t index) const;
  static const CMemberStructAtom<CColorComponent>& ColorMember(size_t index);
  // The scalar channels in member order ("AmbientFactor" .. "Shininess", index < ScalarCount).
  const CScalarComponent& GetScalar(size_t index) const;
  static const CMemberStructAtom<CScalarComponent>& ScalarMember(size_t index);

  // A deleted texture leaves the channels that used it with their value and no texture.
  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;

 private:
  friend struct CMaterialMembers;

  CColorComponent _ambient;
  CColorComponent _diffuse;
  CColorComponent _specular;
  CColorComponent _emissive;
  CColorComponent _transparency;
  CColorComponent _normalMap;
  CColorComponent _bump;
  CColorComponent _displacement;
  CColorComponent _vectorDisplacement;
  CColorComponent _reflection;
  CScalarComponent _ambientFactor;
  CScalarComponent _diffuseFactor;
  CScalarComponent _specularFactor;
  CScalarComponent _emissiveFactor;
  CScalarComponent _transparencyFactor;
  CScalarComponent _bumpFactor;
  CScalarComponent _displacementFactor;
  CScalarComponent _vectorDisplacementFactor;
  CScalarComponent _reflectionFactor;
  CScalarComponent _shininess;
};
