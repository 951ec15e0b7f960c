#pragma once

#include "objectmodel/RegistrationDeclare.h"

#include <cstdint>

// The tangent types of one channel at one key: a smart struct of one 32-bit word ("TangentMode"),
// bits 0-3 the incoming type, bits 4-7 the outgoing type, bit 8 unified (both edited as one).
// A plain value type (no virtual operations), so that a vector of them is stored as one block.
struct CTangentInfo {
  POM_SMART_STRUCT(CTangentInfo)

  enum ETangentType : uint32_t {
    Spline = 0,
    Linear = 1,
    Auto = 2,
    Clamped = 3,
    AutoIK = 4,
    Stepped = 5,
    Custom = 15,
  };
  static constexpr uint32_t InMask = 0xF;
  static constexpr uint32_t OutMask = 0xF0;
  static constexpr uint32_t UnifiedBit = 0x100;
  // Spline in, spline out, unified.
  static constexpr uint32_t DefaultMode = UnifiedBit;

  static CMemberStructAtom<uint32_t> __TangentMode;

  uint32_t GetInType() const { return TangentMode & InMask; }
  uint32_t GetOutType() const { return (TangentMode & OutMask) >> 4; }
  bool IsUnified() const { return (TangentMode & UnifiedBit) != 0; }
  // Writes the low 4 bits of `type` into the incoming or outgoing field; other bits unchanged.
  void SetType(uint32_t type, bool in) {
    TangentMode =
        in ? (TangentMode & ~InMask) | (type & 0xF) : (TangentMode & ~OutMask) | ((type & 0xF) << 4);
  }
  void SetUnified(bool unified) {
    TangentMode = unified ? TangentMode | UnifiedBit : TangentMode & ~UnifiedBit;
  }

  uint32_t TangentMode = DefaultMode;
};
