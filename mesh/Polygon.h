#pragma once

#include "objectmodel/RegistrationDeclare.h"

#include <cstdint>
#include <vector>

// One polygon of a mesh: its corners in winding order (corner indices into the mesh's per-corner
// index arrays) and the index of its material in the mesh's "MaterialArray".
struct CPolygon {
  POM_SMART_STRUCT(CPolygon)

  static CMemberArrayStructAtom<uint32_t> __IndexArray;
  static CMemberStructAtom<uint32_t> __MatIndex;

  std::vector<uint32_t> IndexArray;
  uint32_t MatIndex = 0;

  bool operator==(const CPolygon& other) const {
    return IndexArray == other.IndexArray && MatIndex == other.MatIndex;
  }
  bool operator!=(const CPolygon& other) const { return !(*this == other); }
};
