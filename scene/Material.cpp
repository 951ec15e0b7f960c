/*
 * Registers a material's colour and scalar channels with the object model and gives access to them
 * by index. Two parallel sets of tables back this: member pointers reach a channel's data in a
 * given material, and descriptors name the same channel to an accessor. The constructor and
 * OnRefDeleted write through accessors, while GetColor and GetScalar read straight through the
 * member pointers. Both sets must list the channels in the same order, since OnRefDeleted finds a
 * channel in one and changes it through the other.
 */
#include "scene/Material.h"

#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "render/Texture.h"

POM_DATA_OBJECT_CLASS(CMaterial, CDataObject, "Material", 0, "");
POM_MEMBER(CMaterial, Ambient, _ambient, 0);
POM_MEMBER(CMaterial, Diffuse, _diffuse, 0);
POM_MEMBER(CMaterial, Specular, _specular, 0);
POM_MEMBER(CMaterial, Emissive, _emissive, 0);
POM_MEMBER(CMaterial, Transparency, _transparency, 0);
POM_MEMBER(CMaterial, NormalMap, _normalMap, 0);
POM_MEMBER(CMaterial, Bump, _bump, 0);
POM_MEMBER(CMaterial, Displacement, _displacement, 0);
POM_MEMBER(CMaterial, VectorDisplacement, _vectorDisplacement, 0);
POM_MEMBER(CMaterial, Reflection, _reflection, 0);
POM_MEMBER(CMaterial, AmbientFactor, _ambientFactor, 0);
POM_MEMBER(CMaterial, DiffuseFactor, _diffuseFactor, 0);
POM_MEMBER(CMaterial, SpecularFactor, _specularFactor, 0);
POM_MEMBER(CMaterial, EmissiveFactor, _emissiveFactor, 0);
POM_MEMBER(CMaterial, TransparencyFactor, _transparencyFactor, 0);
POM_MEMBER(CMaterial, BumpFactor, _bumpFactor, 0);
POM_MEMBER(CMaterial, DisplacementFactor, _displacementFactor, 0);
POM_MEMBER(CMaterial, VectorDisplacementFactor, _vectorDisplacementFactor, 0);
POM_MEMBER(CMaterial, ReflectionFactor, _reflectionFactor, 0);
POM_MEMBER(CMaterial, Shininess, _shininess, 0);

// A friend of CMaterial, so that it can name the private fields. No scalar goes with the normal
// map, so an index may differ in meaning between the tables: 5 is _normalMap among the colours but
// _bumpFactor among the scalars.
struct CMaterialMembers {
  static constexpr CColorComponent CMaterial::*Colors[CMaterial::ColorCount] = {
      &CMaterial::_ambient,   &CMaterial::_diffuse,      &CMaterial::_specular,
      &CMaterial::_emissive,  &CMaterial::_transparency, &CMaterial::_normalMap,
      &CMaterial::_bump,      &CMaterial::_displacement, &CMaterial::_vectorDisplacement,
      &CMaterial::_reflection};
  static constexpr CScalarComponent CMaterial::*Scalars[CMaterial::ScalarCount] = {
      &CMaterial::_ambientFactor,      &CMaterial::_diffuseFactor,
      &CMaterial::_specularFactor,     &CMaterial::_emissiveFactor,
      &CMaterial::_transparencyFactor, &CMaterial::_bumpFactor,
      &CMaterial::_displacementFactor, &CMaterial::_vectorDisplacementFactor,
      &CMaterial::_reflectionFactor,   &CMaterial::_shininess};
};

// The index is not checked: ColorCount or more reads past the table.
const CMemberStructAtom<CColorComponent>& CMaterial::ColorMember(size_t index) {
  static const CMemberStructAtom<CColorComponent>* const members[ColorCount] = {
      &__Ambient,   &__Diffuse, &__Specular,     &__Emissive,           &__Transparency,
      &__NormalMap, &__Bump,    &__Displacement, &__VectorDisplacement, &__Reflection};
  return *members[index];
}

const CMemberStructAtom<CScalarComponent>& CMaterial::ScalarMember(size_t index) {
  static const CMemberStructAtom<CScalarComponent>* const members[ScalarCount] = {
      &__AmbientFactor,      &__DiffuseFactor, &__SpecularFactor,     &__EmissiveFactor,
      &__TransparencyFactor, &__BumpFactor,    &__DisplacementFactor, &__VectorDisplacementFactor,
      &__ReflectionFactor,   &__Shininess};
  return *members[index];
}

// Each channel gets the material as owner of its texture reference, which OnRefDeleted relies on.
CMaterial::CMaterial()
    : _ambient(this),
      _diffuse(this),
      _specular(this),
      _emissive(this),
      _transparency(this),
      _normalMap(this),
      _bump(this),
      _displacement(this),
      _vectorDisplacement(this),
      _reflection(this),
      _ambientFactor(this),
      _diffuseFactor(this),
      _specularFactor(this),
      _emissiveFactor(this),
      _transparencyFactor(this),
      _bumpFactor(this),
      _displacementFactor(this),
      _vectorDisplacementFactor(this),
      _reflectionFactor(this),
      _shininess(this) {
  // Every factor but "Shininess" starts at 1.
  for (size_t i = 0; i + 1 < ScalarCount; ++i) {
    // The loop ends after index 8, so _shininess must stay last in the tables, at index 9, to keep
    // its 0.
    CAccessor accessor(this, ScalarMember(i));
    accessor.Value().Value = 1.f;
  }
}

CMaterial::~CMaterial() = default;

const CColorComponent& CMaterial::GetColor(size_t index) const {
  return this->*CMaterialMembers::Colors[index];
}

const CScalarComponent& CMaterial::GetScalar(size_t index) const {
  return this->*CMaterialMembers::Scalars[index];
}

// Finds the channel by the address of its reference, not by the texture, so one call clears at
// most one channel; others with the same texture hold references of their own. For the reference
// in _bump, the colour loop stops at index 6 and ColorMember(6) gives __Bump. A reference of no
// channel passes through both loops without effect.
void CMaterial::OnRefDeleted(CReferenceBase* reference, CDataObject* target) {
  CDataObject::OnRefDeleted(reference, target);
  for (size_t i = 0; i < ColorCount; ++i) {
    if (reference != &(this->*CMaterialMembers::Colors[i]).Texture) continue;
    CAccessor accessor(this, ColorMember(i));
    accessor.Value().Texture = nullptr;
    return;
  }
  for (size_t i = 0; i < ScalarCount; ++i) {
    if (reference != &(this->*CMaterialMembers::Scalars[i]).Texture) continue;
    CAccessor accessor(this, ScalarMember(i));
    accessor.Value().Texture = nullptr;
    return;
  }
}
