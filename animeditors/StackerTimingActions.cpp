/*
 * Changes the entry times of a layer and switches its ghosts. The timing commands share one path:
 * copy the times, let StackerKeyTimes change the copy and the time bar's frame, and pass both to
 * WriteTimes, so a refused edit leaves the layer untouched. Typed values are in the displayed unit
 * and are converted with the layer's unit factor on the way. The gap step commands take no
 * parameters and look up the layer and step when they run, while the ghost shortcuts pass the
 * current layer along as a parameter.
 */
#include "animeditors/StackerTimingActions.h"

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animeditors/StackerKeyTimes.h"
#include "animeditors/internal/StackerCommandSupport.h"
#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/StackerPreferences.h"
#include "app/preferences/TimelinePreferences.h"
#include "objectmodel/AccessorBase.h"

CUserActionInfo<CActionSetKeyTime> CActionSetKeyTime::ActionInfo("CActionSetKeyTime", 0);
CUserActionInfo<CActionSetKeyGap> CActionSetKeyGap::ActionInfo("CActionSetKeyGap", 0);
CUserActionInfo<CActionIncreaseKeyGap> CActionIncreaseKeyGap::ActionInfo("CActionIncreaseKeyGap", 0);
CUserActionInfo<CActionDecreaseKeyGap> CActionDecreaseKeyGap::ActionInfo("CActionDecreaseKeyGap", 0);
CUserActionInfo<CActionSetKeyGapSum> CActionSetKeyGapSum::ActionInfo("CActionSetKeyGapSum", 0);
CUserActionInfo<CActionStackerToggleNextGhosts> CActionStackerToggleNextGhosts::ActionInfo(
    "CActionStackerToggleNextGhosts", 0);
CUserActionInfo<CActionStackerTogglePreviousGhosts> CActionStackerTogglePreviousGhosts::ActionInfo(
    "CActionStackerTogglePreviousGhosts", 0);

using namespace stackercommands;

namespace {

// Toggles `bit` of the layer's "FlagsNoModify" through an accessor (a display switch: neither a
// modification of the document nor undone).
void ToggleGhosts(CAnimStack* stack, uint32_t bit) {
  if (!stack) return;
  // The exclusive or flips one bit and keeps the rest: with flags 3, toggling bit value 2 gives 1,
  // and a second run gives 3 again.
  SetMemberValue(stack, CAnimStack::__FlagsNoModify, stack->GetFlagsNoModify() ^ bit);
}

// Shared by both ghost commands, so they are available under the same condition whichever side is
// toggled.
bool CanToggleGhosts() {
  const CAnimStack* stack = CurrentStack();
  return stack && stack->CanShowGhosts();
}

}  // namespace

void CActionSetKeyTime::Execute(const CParamListBase& params, CParamList**) {
  CAnimStack* stack = nullptr;
  unsigned int index = 0;
  int time = 0;
  params.ReadParams(3, new CReadParameterDirect<CAnimStack*>(&stack),
                    new CReadParameterDirect<unsigned int>(&index), new CReadParameterDirect<int>(&time));
  if (!stack || index >= stack->GetTimeArraySize()) return;
  const int32_t current = CurrentTimeOf(stack);
  // `moved` starts as the current frame and is handed to the helper to adjust. WriteTimes receives
  // the old and the new frame, so an edit that does not affect the time bar passes the same value
  // twice.
  int32_t moved = current;
  std::vector<int32_t> times = TimesOf(stack);
  // The typed time becomes frames before it is compared with other entries, which are stored in
  // frames. A false result means there is nothing to write.
  if (!StackerKeyTimes::SetKeyTime(times, index, StackerKeyTimes::ToFrames(time, UnitFactorOf(stack)), moved))
    return;
  WriteTimes(stack, times, current, moved);
}

void CActionSetKeyGap::Execute(const CParamListBase& params, CParamList**) {
  CAnimStack* stack = nullptr;
  unsigned int gapIndex = 0;
  int gap = 0;
  params.ReadParams(3, new CReadParameterDirect<CAnimStack*>(&stack),
                    new CReadParameterDirect<unsigned int>(&gapIndex), new CReadParameterDirect<int>(&gap));
  if (!stack) return;
  const CAnimStackSelection* selection = SelectionOf(stack);
  // The gap index is passed on unchecked, and SetKeyGap gets it together with the times. A layer
  // without a selection gives null, which is kept apart from a selection with no key set.
  PublicExecute(stack, gap, gapIndex, selection ? &selection->GetSelectionArray() : nullptr);
}

void CActionSetKeyGap::PublicExecute(CAnimStack* stack, int gap, uint32_t gapIndex,
                                     const std::vector<uint8_t>* selection) {
  // A gap lies between two entries, so a layer with fewer than two has none to set.
  if (!stack || stack->GetTimeArraySize() < 2) return;
  const int32_t current = CurrentTimeOf(stack);
  int32_t moved = current;
  std::vector<int32_t> times = TimesOf(stack);
  // The selection is copied: the writes below may reach it through the layer's dependants.
  const std::vector<uint8_t> bytes = selection ? *selection : std::vector<uint8_t>();
  const int32_t frames = StackerKeyTimes::ToFrames(gap, UnitFactorOf(stack));
  // Null is passed on when the caller gave no selection, because the empty `bytes` made in that
  // case would look like a real one.
  if (!StackerKeyTimes::SetKeyGap(times, gapIndex, frames, selection ? &bytes : nullptr, moved)) return;
  WriteTimes(stack, times, current, moved);
}

void CActionIncreaseKeyGap::Execute(const CParamListBase&, CParamList**) {
  PublicExecute(PreferenceStep());
}

void CActionIncreaseKeyGap::SelfExec() {
  CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(), nullptr);
}

// Picks the step by the time bar's unit, with 1 meaning frames. Missing timeline preferences count
// as frames, and missing Stacker preferences give 4 frames or 100 milliseconds. The result stays
// in the displayed unit; StepKeyGaps receives the unit factor with it.
int32_t CActionIncreaseKeyGap::PreferenceStep() {
  const CTimelinePreferences* timeline = CTimelinePreferences::Find();
  const CStackerPreferences* stacker = CStackerPreferences::Find();
  const bool frames = !timeline || timeline->GetTimeUnit() == 1;
  if (!stacker) return frames ? 4 : 100;
  return frames ? stacker->GetIncreaseDecreaseFrame() : stacker->GetIncreaseDecreaseTiming();
}

// A missing current layer is left to StepSelectedGaps, which does nothing for null.
void CActionIncreaseKeyGap::PublicExecute(int step) {
  StepSelectedGaps(CurrentStack(), step);
}

void CActionIncreaseKeyGap::StepSelectedGaps(CAnimStack* stack, int step) {
  if (!stack) return;
  // The layer's own selection: another layer's key indices mean nothing here. Without one, no
  // key but the first counts as selected, and the first has no gap to change.
  const CAnimStackSelection* selection = SelectionOf(stack);
  if (!selection) return;
  std::vector<uint32_t> keys;
  // A reference is enough here, since the bytes are read out into `keys` before WriteTimes runs.
  const std::vector<uint8_t>& bytes = selection->GetSelectionArray();
  // Going up from 0 gives the helper its key indices in ascending order: bytes 0, 1, 0, 1 become
  // {1, 3}.
  for (uint32_t i = 0; i < bytes.size(); ++i)
    if (bytes[i]) keys.push_back(i);
  const int32_t current = CurrentTimeOf(stack);
  int32_t moved = current;
  std::vector<int32_t> times = TimesOf(stack);
  if (!StackerKeyTimes::StepKeyGaps(times, keys, step, UnitFactorOf(stack), moved)) return;
  WriteTimes(stack, times, current, moved);
}

void CActionDecreaseKeyGap::Execute(const CParamListBase&, CParamList**) {
  // Narrowing is widening by a negative step, so 4 frames become -4 and both commands share the
  // same limits.
  CActionIncreaseKeyGap::PublicExecute(-CActionIncreaseKeyGap::PreferenceStep());
}

void CActionDecreaseKeyGap::SelfExec() {
  // Uses this class's own ActionInfo, so the action manager runs the narrowing Execute and not the
  // widening one.
  CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(), nullptr);
}

void CActionSetKeyGapSum::Execute(const CParamListBase& params, CParamList**) {
  CAnimStack* stack = nullptr;
  int total = 0;
  params.ReadParams(2, new CReadParameterDirect<CAnimStack*>(&stack), new CReadParameterDirect<int>(&total));
  PublicExecute(stack, total);
}

void CActionSetKeyGapSum::PublicExecute(CAnimStack* stack, int total) {
  if (!stack || stack->GetTimeArraySize() < 2) return;
  const CAnimStackSelection* selection = SelectionOf(stack);
  // The sum is spread over selected gaps, so without a selection there is nothing to scale.
  if (!selection) return;
  // Copied for the same reason as in CActionSetKeyGap: the array must stay as it was while times
  // are written.
  const std::vector<uint8_t> bytes = selection->GetSelectionArray();
  const int32_t current = CurrentTimeOf(stack);
  int32_t moved = current;
  std::vector<int32_t> times = TimesOf(stack);
  if (!StackerKeyTimes::SetKeyGapSum(times, &bytes, StackerKeyTimes::ToFrames(total, UnitFactorOf(stack)),
                                     moved))
    return;
  WriteTimes(stack, times, current, moved);
}

void CActionStackerToggleNextGhosts::Execute(const CParamListBase& params, CParamList**) {
  CAnimStack* stack = nullptr;
  params.ReadParams(1, new CReadParameterDirect<CAnimStack*>(&stack));
  // ToggleGhosts also covers a null layer, so the parameter needs no check here.
  ToggleGhosts(stack, CAnimStack::ShowNextGhosts);
}

bool CActionStackerToggleNextGhosts::CanSelfExec() {
  return CanToggleGhosts();
}

void CActionStackerToggleNextGhosts::SelfExec() {
  // The layer is looked up again here and passed explicitly, so Execute works on its parameter and
  // does not depend on what is current.
  if (CAnimStack* stack = CurrentStack())
    CUserActionManager::Get()->ExecuteAction(
        ActionInfo, CParamList(1, new CParameterDirect<CAnimStack*>(stack)), nullptr);
}

void CActionStackerTogglePreviousGhosts::Execute(const CParamListBase& params, CParamList**) {
  CAnimStack* stack = nullptr;
  params.ReadParams(1, new CReadParameterDirect<CAnimStack*>(&stack));
  ToggleGhosts(stack, CAnimStack::ShowPreviousGhosts);
}

bool CActionStackerTogglePreviousGhosts::CanSelfExec() {
  return CanToggleGhosts();
}

void CActionStackerTogglePreviousGhosts::SelfExec() {
  if (CAnimStack* stack = CurrentStack())
    CUserActionManager::Get()->ExecuteAction(
        ActionInfo, CParamList(1, new CParameterDirect<CAnimStack*>(stack)), nullptr);
}
