/*
 * Ties each material channel of CMaterial to its MaterialPhongInfo entry through member pointers,
 * so one loop can serve them all.
 */
#include "exchange/PropertyMatch.h"

#include "scene/Material.h"

const PropertyMatch* PropertyMatch::Table() {
  using M = MaterialPhongInfo;
  // Built once and shared by later calls. Colour rows are 0 to 7, 15 and 16, the rest are scalar,
  // so a loop must test each row for null rather than split the table at one index. A row too many
  // fails to compile, but one too few leaves a last row of nulls.
  static const PropertyMatch table[Count] = {
      {&CMaterial::__Ambient, nullptr, &M::ambient, nullptr},
      {&CMaterial::__Diffuse, nullptr, &M::diffuse, nullptr},
      {&CMaterial::__Emissive, nullptr, &M::emissive, nullptr},
      {&CMaterial::__Transparency, nullptr, &M::transparentColor, nullptr},
      {&CMaterial::__NormalMap, nullptr, &M::normalMap, nullptr},
      {&CMaterial::__Bump, nullptr, &M::bump, nullptr},
      {&CMaterial::__Displacement, nullptr, &M::displacementColor, nullptr},
      {&CMaterial::__VectorDisplacement, nullptr, &M::vectorDisplacementColor, nullptr},
      {nullptr, &CMaterial::__AmbientFactor, nullptr, &M::ambientFactor},
      {nullptr, &CMaterial::__DiffuseFactor, nullptr, &M::diffuseFactor},
      {nullptr, &CMaterial::__EmissiveFactor, nullptr, &M::emissiveFactor},
      {nullptr, &CMaterial::__TransparencyFactor, nullptr, &M::transparencyFactor},
      {nullptr, &CMaterial::__BumpFactor, nullptr, &M::bumpFactor},
      {nullptr, &CMaterial::__DisplacementFactor, nullptr, &M::displacementFactor},
      {nullptr, &CMaterial::__VectorDisplacementFactor, nullptr, &M::vectorDisplacementFactor},
      {&CMaterial::__Specular, nullptr, &M::specular, nullptr},
      {&CMaterial::__Reflection, nullptr, &M::reflection, nullptr},
      {nullptr, &CMaterial::__SpecularFactor, nullptr, &M::specularFactor},
      {nullptr, &CMaterial::__Shininess, nullptr, &M::shininess},
      {nullptr, &CMaterial::__ReflectionFactor, nullptr, &M::reflectionFactor},
  };
  // Returned as a bare pointer, so callers bound their walk by Count.
  return table;
}
