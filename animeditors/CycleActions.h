#pragma once
// The cycle maker's commands on a layer, for walk-like cycles. Parameters: the layer
// (`CAnimStack*`) and the channel mask (unsigned 32-bit, bit i for channel i). Each is one undo
// step; run without parameters they take the dialog manager's current layer and the Transform
// window's channel selection.

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

#include <cstdint>
#include <vector>

class CAnimStack;

// Doubles the layer's keys: a second step after the last key repeats the spacing of the first
// and carries the left/right mirrored poses of the first step's keys (each object's key j goes,
// mirrored, onto its partner's new key j). The step length is the span from the last key to the
// closing entry in a looping layer, else the span between the last two keys (5 with one key); a
// looping layer's closing entry moves one step length after the last new key. A layer with no key
// before its closing entry is left alone.
class CActionCycleStep : public CUserAction {
  POM_USER_ACTION(CActionCycleStep)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();

  // The new times of CycleStep for a layer whose entries are at `times` (the last closing it): the
  // whole new time array. `times` must hold at least two entries.
  static std::vector<int32_t> SteppedTimes(const std::vector<int32_t>& times, bool looping);
};

// Mirrors, for the selected objects, every key of the cycle onto the partner's key half a cycle
// later (key i onto key (count / 2 + i) mod count). With an odd number of keys nothing changes and
// a warning is logged (text 961).
class CActionCycleSide : public CUserAction {
  POM_USER_ACTION(CActionCycleSide)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();

  // The target keys of keys 0 to count - 1: (count / 2 + i) mod count. Empty for no key.
  static std::vector<unsigned> HalfCycleTargets(unsigned count);
};
