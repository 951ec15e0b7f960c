#pragma once

// The twenty material channels that cross the FBX boundary: each a member of CMaterial and the
// matching entry of MaterialPhongInfo, in the order the import and the export walk them.

#include "Kestrune/Kestrune/ExchangeTypes.h"
#include "objectmodel/MemberAtom.h"

#include <cstddef>

struct CColorComponent;
struct CScalarComponent;

struct PropertyMatch {
  // Exactly one of the two members is set: a colour channel or a scalar channel.
  const CMemberStructAtom<CColorComponent>* color;
  const CMemberStructAtom<CScalarComponent>* scalar;
  ColorProperty MaterialPhongInfo::*colorEntry;
  FactorProperty MaterialPhongInfo::*factorEntry;

  static constexpr size_t Count = 20;
  // The table, rows 0 (Ambient) to 19 (ReflectionFactor).
  static const PropertyMatch* Table();
};
