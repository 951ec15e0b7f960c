#pragma once

#include "mesh/VertexWeight.h"
#include "objectmodel/RegistrationDeclare.h"

#include <vector>

// The influence list of one vertex, in list order.
struct CVertexWeightArray {
  POM_SMART_STRUCT(CVertexWeightArray)

  static CMemberArrayStructAtom<CVertexWeight> __WeightArray;

  // The weight of the first influence naming joint `bone`; 0 when none does.
  float GetWeight(uint32_t bone) const;
  // Gives the first influence naming `bone` the weight, or appends one: no sorting, pruning or
  // normalising.
  void SetWeight(uint32_t bone, float weight);
  // Orders the influences greatest weight first (equal weights in no defined order), drops the
  // first influence below 1e-5 and everything behind it (negative weights included), then divides
  // the kept weights by their sum unless it already lies within 1e-5 of 1.
  void Sort();

  std::vector<CVertexWeight> WeightArray;
};
