#pragma once

#include "objectmodel/RegistrationDeclare.h"

#include <vector>

// A blendshape key: one value per channel axis of its controller.
struct CKeyBlendshape {
  POM_SMART_STRUCT(CKeyBlendshape)

  static CMemberArrayStructAtom<float> ___values;

  std::vector<float> _values;
};
