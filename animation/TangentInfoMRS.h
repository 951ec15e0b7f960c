#pragma once

#include "animation/TangentInfo.h"
#include "objectmodel/RegistrationDeclare.h"

#include <array>

// The nine tangent modes of one key of a first-generation move/rotate/scale track ("TangentInfo",
// stored as a tuple of nine CTangentInfo). Registered so that documents of those track classes can
// be read; no current track writes it.
struct CMRSTangentInfo {
  POM_SMART_STRUCT(CMRSTangentInfo)

  static CMemberStructAtom<std::array<CTangentInfo, 9>> __TangentInfo;

  std::array<CTangentInfo, 9> TangentInfo{};
};
