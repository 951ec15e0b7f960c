#pragma once

#include "objectmodel/RegistrationDeclare.h"

#include <cstdint>

// One skin influence of one vertex: the influencing joint (its index in the owning character's
// "JointArray") and its share of the vertex's deformation.
struct CVertexWeight {
  POM_SMART_STRUCT(CVertexWeight)

  static CMemberStructAtom<uint32_t> __BoneIndex;
  static CMemberStructAtom<float> __Weight;

  CVertexWeight() = default;
  CVertexWeight(uint32_t bone, float weight) : BoneIndex(bone), Weight(weight) {}

  uint32_t BoneIndex = 0;
  float Weight = 0.f;
};
