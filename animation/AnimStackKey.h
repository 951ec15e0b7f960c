#pragma once

#include "objectmodel/RegistrationDeclare.h"

#include <cstdint>

// One entry of a layer's time array: the frame of key i of every track of the layer, its mark and
// its fades. A smart struct stored as "CAnimStackKey" (Time, Flags, FadeIn, FadeOut), copied by
// value.
struct CAnimStackKey {
  POM_SMART_STRUCT(CAnimStackKey)

  // Key marks shown by the editors ("Flags").
  enum : uint32_t { MarkNone = 0, MarkExtreme = 1, MarkBreakdown = 2 };

  static CMemberStructAtom<int32_t> __Time;
  static CMemberStructAtom<uint32_t> __Flags;
  static CMemberStructAtom<uint16_t> __FadeIn;
  static CMemberStructAtom<uint16_t> __FadeOut;

  int32_t Time = 0;
  uint32_t Flags = 0;
  // Fade lengths in frames ahead of and after the key; 0 means no fade.
  uint16_t FadeIn = 0;
  uint16_t FadeOut = 0;

  friend bool operator==(const CAnimStackKey& a, const CAnimStackKey& b) {
    return a.Time == b.Time && a.Flags == b.Flags && a.FadeIn == b.FadeIn && a.FadeOut == b.FadeOut;
  }
  friend bool operator!=(const CAnimStackKey& a, const CAnimStackKey& b) { return !(a == b); }
};
