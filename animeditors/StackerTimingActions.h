#pragma once

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

#include <cstdint>
#include <vector>

class CAnimStack;

// The Stacker's timing commands. Times and gaps are typed in the displayed unit (frames, or
// milliseconds at the frame rate of the layer's scene, as the time bar's "TimeUnit" says) and
// stored in frames. Each command is one undo step; entries stay strictly ascending; the time bar's
// frame moves with the entry it lies on. Entry times change one by one, in ascending order,
// through CAnimStack::TimeArraySetKeyTimeVirtual.

// Sets the time of one entry; the later entries follow. Parameters: the layer (`CAnimStack*`),
// the entry index (`unsigned int`), the time (`int`, displayed unit). A time not after the
// previous entry becomes one frame after it. Nothing for a null layer or an index past the end.
class CActionSetKeyTime : public CUserAction {
  POM_USER_ACTION(CActionSetKeyTime)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Sets one gap, or every selected gap when the edited key is selected; the later entries follow.
// Parameters: the layer (`CAnimStack*`), the gap index (`unsigned int`, the gap ending at entry
// index + 1), the gap (`int`, displayed unit). Nothing with fewer than two entries.
class CActionSetKeyGap : public CUserAction {
  POM_USER_ACTION(CActionSetKeyGap)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;

  // The work: `gap` in the displayed unit (below one frame counts as one frame); `selection` is
  // one byte per entry or null.
  static void PublicExecute(CAnimStack* stack, int gap, uint32_t gapIndex,
                            const std::vector<uint8_t>* selection);
};

// Widens the gap of every selected key of the current layer by the Stacker preference's step
// ("IncreaseDecreaseFrame" in frames, "IncreaseDecreaseTiming" in milliseconds). No parameters.
class CActionIncreaseKeyGap : public CUserAction {
  POM_USER_ACTION(CActionIncreaseKeyGap)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();

  // The step of the current unit from the Stacker preferences.
  static int32_t PreferenceStep();
  // StepSelectedGaps on the current layer.
  static void PublicExecute(int step);
  // Changes the gap of each selected key of the layer's own selection (ascending, key 0 skipped) by
  // `step` in the displayed unit; stops at the first key whose gap would fall below 1. Nothing for
  // a null layer or one without a selection.
  static void StepSelectedGaps(CAnimStack* stack, int step);
};

// Narrows the same gaps by the same step.
class CActionDecreaseKeyGap : public CUserAction {
  POM_USER_ACTION(CActionDecreaseKeyGap)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
};

// Scales the selected gaps so that their sum becomes the total. Parameters: the layer
// (`CAnimStack*`), the total (`int`, displayed unit). Nothing with fewer than two entries or
// without a selected gap.
class CActionSetKeyGapSum : public CUserAction {
  POM_USER_ACTION(CActionSetKeyGapSum)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  // The work, `total` in the displayed unit.
  static void PublicExecute(CAnimStack* stack, int total);
};

// Shows or hides a layer's ghosts after the current time ("FlagsNoModify" bit 1). Parameter: the
// layer (`CAnimStack*`). Run without parameters (the N key) it takes the current layer.
class CActionStackerToggleNextGhosts : public CUserAction {
  POM_USER_ACTION(CActionStackerToggleNextGhosts)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  // A current layer that can show ghosts.
  static bool CanSelfExec();
  static void SelfExec();
};

// The same for the ghosts before the current time ("FlagsNoModify" bit 0; the B key).
class CActionStackerTogglePreviousGhosts : public CUserAction {
  POM_USER_ACTION(CActionStackerTogglePreviousGhosts)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool CanSelfExec();
  static void SelfExec();
};
