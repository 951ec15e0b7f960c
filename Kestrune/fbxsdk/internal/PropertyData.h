#pragma once

#include <string>
#include <vector>

#include "Kestrune/fbxsdk/FbxDataType.h"

namespace fbxsdk {

class FbxObject;

// The record behind an FbxProperty handle, owned by its object.
struct FbxPropertyData {
  std::string name;
  FbxDataType type;
  FbxObject* owner = nullptr;
  double numbers[4] = {0, 0, 0, 0};
  long long integer = 0;
  std::string text;
  int flags = 0;
  bool hasMin = false;
  bool hasMax = false;
  double minLimit = 0.0;
  double maxLimit = 0.0;
  // Objects connected to this property, in connection order.
  std::vector<FbxObject*> sources;
};

// Number of numeric components that a value of this kind carries.
int ComponentCountOf(EFbxType type);

}  // namespace fbxsdk
