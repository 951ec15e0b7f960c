/*
 * Registers a vertex's influence list with the object model and implements its lookup, editing and
 * clean-up. GetWeight and SetWeight both stop at the first match, so a second entry for the same
 * joint stays hidden from them.
 */
#include "mesh/VertexWeightArray.h"

#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/SerializerSmartStruct.h"

#include <algorithm>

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

void CVertexWeightArray::Sort() {
  if (WeightArray.empty()) return;
  std::sort(WeightArray.begin(), WeightArray.end(),
            [](const CVertexWeight& a, const CVertexWeight& b) { return a.Weight > b.Weight; });
  float sum = 0.f;
  size_t kept = 0;
  while (kept < WeightArray.size() && !(WeightArray[kept].Weight < 1e-5f)) sum += WeightArray[kept++].Weight;
  WeightArray.resize(kept);
  const float difference = sum - 1.f;
  if (difference > -1e-5f && difference < 1e-5f) return;
  // With every influence dropped, sum is 0 but the list is empty, so nothing is divided by it.
  // Otherwise kept weights of 0.6 and 0.2 become 0.75 and 0.25.
  for (CVertexWeight& influence : WeightArray) influence.Weight /= sum;
}
