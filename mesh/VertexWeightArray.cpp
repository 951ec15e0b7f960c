#include "mesh/VertexWeightArray.h"

#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/SerializerSmartStruct.h"

POM_SMART_STRUCT_ROOT_CLASS(CVertexWeightArray);
POM_MEMBER(CVertexWeightArray, WeightArray, WeightArray, 0);
POM_SMART_STRUCT_SERIALIZER(CVertexWeightArray, "CVertexWeightArray");

float CVertexWeightArray::GetWeight(uint32_t bone) const {
  for (const CVertexWeight& influence : WeightArray)
    if (influence.BoneIndex == bone) return influence.Weight;
  return 0.f;
}

void CVertexWeightArray::SetWeight(uint32_t bone, float weight) {
  for (CVertexWeight& influence : WeightArray)
    if (influence.BoneIndex == bone) {
      influence.Weight = weight;
      return;
    }
  WeightArray.emplace_back(bone, weight);
}
