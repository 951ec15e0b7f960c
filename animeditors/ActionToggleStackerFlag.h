#pragma once

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

#include <cstdint>

class CAnimStack;

// Toggles bits of a layer's "Flags": the Stacker's loop button and the Mixer's per-layer switches.
// Parameters: the layer (`CAnimStack*`), the mask (`unsigned int`). A null layer changes nothing.
class CActionToggleStackerFlag : public CUserAction {
  POM_USER_ACTION(CActionToggleStackerFlag)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;

  // The work of the command on `stack`: every bit of `mask` is cleared when any of them is set,
  // otherwise all are set. When looping is switched on, a closing entry that is not after the
  // last key moves past it: 10 frames for a single key, else by the previous gap repeated.
  static void ToggleStackerFlagOnThisStack(CAnimStack* stack, uint32_t mask);
};
