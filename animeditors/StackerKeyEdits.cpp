/*
 * Number fields for a key's time, for the gap after a key and for the sum of the selected gaps.
 * Each reads the layer at every call and shows frames converted to the displayed unit. A write
 * does not touch the layer directly: it runs an action with the typed value, still in the
 * displayed unit. The allowed range depends on neighboring keys or on the selection, so it is set
 * again before the base class refreshes or validates.
 */
#include "animeditors/StackerKeyEdits.h"

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animeditors/RenderKeyList.h"
#include "animeditors/StackerKeyTimes.h"
#include "animeditors/StackerTimingActions.h"
#include "animeditors/internal/StackerCommandSupport.h"
#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/actions/UserActionManager.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "ui/core/HostServices.h"

#include <algorithm>

namespace {

constexpr unsigned kTimeText = 695;    // "Key timing"
constexpr unsigned kGapText = 690;     // "Timing between previous and current keys"
constexpr unsigned kGapSumText = 689;  // "Total time for selected keys"
constexpr int kTextFont = 3;
// Both limits are in frames and are converted to the displayed unit only in Bounds.
constexpr int kFirstKeyFloor = -9999;
constexpr int kLastKeyCeiling = 9999;

float FactorOf(const CAnimStack* stack) {
  return stackercommands::UnitFactorOf(stack);
}

// The parameters go in the order layer, index, value, shared by the key time and key gap actions.
void Run(const CUserActionInfoBase& info, CAnimStack* stack, unsigned index, int value) {
  CUserActionManager::Get()->ExecuteAction(
      info,
      CParamList(3, new CParameterDirect<CAnimStack*>(stack), new CParameterDirect<unsigned int>(index),
                 new CParameterDirect<int>(value)),
      nullptr);
}

}  // namespace

// ---- Key time ----

CRenderKeyTimeEdit::CRenderKeyTimeEdit(CRenderKeyList* list, unsigned index)
    : CRenderIntEditBase<int>(list, CLocalString(kTimeText), CHostServices::GetFont(kTextFont), 0),
      _list(list),
      _index(index) {}

// Gives the range a key's time may take, in the displayed unit. False, with both outputs
// untouched, when there is no layer, no row or no such entry.
bool CRenderKeyTimeEdit::Bounds(const CAnimStack* stack, unsigned index, int& minimum, int& maximum) {
  if (!stack) return false;
  const uint32_t entries = stack->GetTimeArraySize();
  const int rows = stack->GetNbKeysConsideringLoop();
  if (index >= entries || rows <= 0) return false;
  const float f = FactorOf(stack);
  const int64_t time = stack->Time(index);
  // A key stays at least one frame after the one before it; the first key has only the fixed
  // floor.
  const int64_t lower = index > 0 ? static_cast<int64_t>(stack->Time(index - 1)) + 1 : kFirstKeyFloor;
  // The upper bound is the time at which an equal shift would bring the last row to 9999. A key at
  // 20 with the last row at 120 may go up to 9899.
  const int64_t upper = time + kLastKeyCeiling - stack->Time(static_cast<uint32_t>(rows - 1));
  minimum = StackerKeyTimes::ToDisplay(lower, f);
  maximum = StackerKeyTimes::ToDisplay(upper, f);
  return true;
}

int CRenderKeyTimeEdit::ReadValue(int* out) const {
  const CAnimStack* stack = _list->GetStack();
  if (!stack || _index >= stack->GetTimeArraySize()) return ValueNone;
  // A caller may pass null to learn only whether the value can be edited.
  if (out) *out = StackerKeyTimes::ToDisplay(stack->Time(_index), FactorOf(stack));
  return ValueEditable;
}

void CRenderKeyTimeEdit::WriteValue(int value) {
  if (CAnimStack* stack = _list->GetStack()) Run(CActionSetKeyTime::ActionInfo, stack, _index, value);
}

void CRenderKeyTimeEdit::RefreshValue() {
  int minimum = 0, maximum = 0;
  // If the bounds cannot be computed, the previous range stays.
  if (Bounds(_list->GetStack(), _index, minimum, maximum)) SetRange(minimum, maximum);
  CRenderIntEditBase<int>::RefreshValue();
}

void CRenderKeyTimeEdit::ValidateValue(bool force) {
  int minimum = 0, maximum = 0;
  // The neighbors may have moved since the last refresh, so the range is computed again before the
  // typed value is checked.
  if (Bounds(_list->GetStack(), _index, minimum, maximum)) SetRange(minimum, maximum);
  CRenderIntEditBase<int>::ValidateValue(force);
}

// ---- Gap ----

CRenderKeyGapEdit::CRenderKeyGapEdit(CRenderKeyList* list, unsigned index)
    : CRenderIntEditBase<int>(list, CLocalString(kGapText), CHostServices::GetFont(kTextFont), 0),
      _list(list),
      _index(index) {}

int CRenderKeyGapEdit::ReadValue(int* out) const {
  const CAnimStack* stack = _list->GetStack();
  if (!stack) return ValueNone;
  const float f = FactorOf(stack);
  // Keys with their own length show that length, read-only, and the last entry has one too.
  if (stack->KeysHaveOwnLength()) {
    if (_index >= stack->GetTimeArraySize()) return ValueNone;
    if (out) *out = StackerKeyTimes::ToDisplay(stack->GetKeyLengthFrames(_index), f);
    return ValueReadOnly;
  }
  // The gap runs from this entry to the next, so the last entry has none. With times 0, 10, 25,
  // index 1 shows 15 frames.
  if (_index + 1 >= stack->GetTimeArraySize()) return ValueNone;
  if (out)
    *out = StackerKeyTimes::ToDisplay(
        static_cast<int64_t>(stack->Time(_index + 1)) - static_cast<int64_t>(stack->Time(_index)), f);
  return ValueEditable;
}

void CRenderKeyGapEdit::WriteValue(int value) {
  if (CAnimStack* stack = _list->GetStack()) Run(CActionSetKeyGap::ActionInfo, stack, _index, value);
}

void CRenderKeyGapEdit::RefreshValue() {
  // One frame in the displayed unit, truncated; no upper bound.
  SetRange(std::max(1, static_cast<int>(FactorOf(_list->GetStack()))), NoMaximum());
  CRenderIntEditBase<int>::RefreshValue();
}

void CRenderKeyGapEdit::ValidateValue(bool force) {
  // A unit factor of 40 gives a minimum of 40; a factor below 1 truncates to 0 and is raised to 1.
  SetRange(std::max(1, static_cast<int>(FactorOf(_list->GetStack()))), NoMaximum());
  CRenderIntEditBase<int>::ValidateValue(force);
}

QString CRenderKeyGapEdit::GetToolTipText(unsigned) {
  const CAnimStack* stack = _list->GetStack();
  return stack ? stack->GetKeyTimingToolTipText() : QString(CLocalString(kGapText));
}

void CRenderKeyGapEdit::Paint() {
  const CAnimStack* stack = _list->GetStack();
  const CAnimStackSelection* selection = stackercommands::SelectionOf(stack);
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  // The gap belongs to the key that ends it, so it is highlighted when entry _index + 1 is
  // selected, the same pairing the gap sum uses. The highlight is drawn first so that the number
  // lies on top.
  if (engine && selection && _index + 1 < selection->GetSelectionArray().size() &&
      selection->GetSelectionArray()[_index + 1] != 0)
    engine->DrawRect(GetDrawRect(), CInterfaceDrawEngine::colorHighlight);
  CRenderIntEditBase<int>::Paint();
}

// ---- Gap sum ----

namespace {

// The selected gaps of the current layer: their count and their sum in frames. False when the edit
// has nothing to show.
bool SelectedGaps(const CAnimStack* stack, int64_t& count, int64_t& sum) {
  // Keys with their own length have no gaps to add up. A selection without any selected gap still
  // returns true, with count and sum 0.
  if (!stack || stack->KeysHaveOwnLength()) return false;
  const CAnimStackSelection* selection = stackercommands::SelectionOf(stack);
  if (!selection) return false;
  const std::vector<uint8_t>& bytes = selection->GetSelectionArray();
  const uint32_t entries = stack->GetTimeArraySize();
  const uint32_t rows = static_cast<uint32_t>(std::max(stack->GetNbKeysConsideringLoop(), 0));
  count = sum = 0;
  // Starts at 1 because the first key has no gap before it, and stops at the shortest of the three
  // sizes. With times 0, 10, 25, 40 and keys 1 and 3 selected, the count is 2 and the sum 10 + 15
  // = 25.
  for (uint32_t k = 1; k < std::min<uint32_t>({rows, entries, static_cast<uint32_t>(bytes.size())}); ++k) {
    if (!bytes[k]) continue;
    ++count;
    sum += static_cast<int64_t>(stack->Time(k)) - stack->Time(k - 1);
  }
  return true;
}

}  // namespace

CRenderKeyGapSumEdit::CRenderKeyGapSumEdit(CRenderControl* parent)
    : CRenderIntEditBase<int>(parent, CLocalString(kGapSumText), CHostServices::GetFont(kTextFont), 0) {}

int CRenderKeyGapSumEdit::ReadValue(int* out) const {
  const CAnimStack* stack = stackercommands::CurrentStack();
  int64_t count = 0, sum = 0;
  if (!SelectedGaps(stack, count, sum)) return ValueNone;
  if (out) *out = StackerKeyTimes::ToDisplay(sum, FactorOf(stack));
  return ValueEditable;
}

// Passes only the layer and the new total; sharing it out among the selected gaps is left to the
// action.
void CRenderKeyGapSumEdit::WriteValue(int value) {
  CAnimStack* stack = stackercommands::CurrentStack();
  if (!stack) return;
  CUserActionManager::Get()->ExecuteAction(
      CActionSetKeyGapSum::ActionInfo,
      CParamList(2, new CParameterDirect<CAnimStack*>(stack), new CParameterDirect<int>(value)), nullptr);
}

void CRenderKeyGapSumEdit::UpdateRange() {
  const CAnimStack* stack = stackercommands::CurrentStack();
  int64_t count = 0, sum = 0;
  // With nothing to show, the previous range stays.
  if (!SelectedGaps(stack, count, sum)) return;
  // One frame per selected gap, in the displayed unit.
  SetRange(StackerKeyTimes::ToDisplay(count, FactorOf(stack)), NoMaximum());
}

void CRenderKeyGapSumEdit::RefreshValue() {
  UpdateRange();
  CRenderIntEditBase<int>::RefreshValue();
}

void CRenderKeyGapSumEdit::ValidateValue(bool force) {
  // The selection sets the minimum, so it is counted again before the typed total is checked:
  // three selected gaps need at least three frames.
  UpdateRange();
  CRenderIntEditBase<int>::ValidateValue(force);
}
