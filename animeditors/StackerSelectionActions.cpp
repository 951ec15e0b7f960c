/*
 * Selects, marks, moves and copies the keys of one layer. The selecting commands edit a copy of
 * the selection bytes, one per entry, and hand it to WriteSelection. Moving and copying share
 * ReadKeyList for their checks, then work out an order and new times from the old times before
 * they touch the layer, reorder the entries and write the times last. The time bar is state these
 * commands keep in step with the keys, because a range click starts from the key it lies on.
 */
#include "animeditors/StackerSelectionActions.h"

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/Animation.h"
#include "animeditors/StackerKeyTimes.h"
#include "animeditors/internal/StackerCommandSupport.h"
#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionManager.h"
#include "ui/dialogs/DialogManager.h"

#include <QString>

#include <algorithm>

CUserActionInfo<CActionQuickSelectKeys> CActionQuickSelectKeys::ActionInfo("CActionQuickSelectKeys", 0);
// The three shortcut classes inherit Execute and differ only in the mode they pass. Each has its
// own info so that SelfExecMode can run it as a command of its own.
CUserActionInfo<CActionQuickSelectAllKeys> CActionQuickSelectAllKeys::ActionInfo("CActionQuickSelectAllKeys",
                                                                                 0);
CUserActionInfo<CActionQuickSelectFirstHalfKeys> CActionQuickSelectFirstHalfKeys::ActionInfo(
    "CActionQuickSelectFirstHalfKeys", 0);
CUserActionInfo<CActionQuickSelectSecondHalfKeys> CActionQuickSelectSecondHalfKeys::ActionInfo(
    "CActionQuickSelectSecondHalfKeys", 0);
CUserActionInfo<CActionSelectKeys> CActionSelectKeys::ActionInfo("CActionSelectKeys", 0);
CUserActionInfo<CActionSetKeyFlags> CActionSetKeyFlags::ActionInfo("CActionSetKeyFlags", 0);
CUserActionInfo<CActionStackerMoveKeys> CActionStackerMoveKeys::ActionInfo("CActionStackerMoveKeys", 0);
CUserActionInfo<CActionStackerCopyKeys> CActionStackerCopyKeys::ActionInfo("CActionStackerCopyKeys", 0);

// Execute receives a position in this table, not a value from it, so the order here has to match
// the enum of marks.
const unsigned CActionSetKeyFlags::Entries[5] = {857, 856, 1040, 1039, 0};

using namespace stackercommands;

namespace {

// Writes `bytes` into the selection when they differ from what it holds.
void WriteSelection(CAnimStackSelection* selection, const std::vector<uint8_t>& bytes) {
  if (selection->GetSelectionArray() != bytes) selection->SetSelectionArray(bytes);
}

// Reads the layer, target and key list of a move or copy; false (with an error line in the log,
// nothing changed) for a list the commands cannot take, which only a replayed log can hand over.
bool ReadKeyList(const CParamListBase& params, const char* command, CAnimStack*& stack, unsigned int& target,
                 std::vector<unsigned int>& keys) {
  std::vector<unsigned int>* list = nullptr;
  params.ReadParams(3, new CReadParameterDirect<CAnimStack*>(&stack),
                    new CReadParameterDirect<unsigned int>(&target),
                    new CReadParameterDirect<std::vector<unsigned int>*>(&list));
  if (!stack) {
    LogError(QStringLiteral("%1: no layer to change").arg(QLatin1String(command)));
    return false;
  }
  // A null list leaves keys empty, and the check below then judges it like any other list.
  if (list) keys = *list;
  // This check comes before any change. The callers index the old times by these keys and the new
  // ones by the target without testing them again, so an index let through here would read outside
  // those vectors.
  if (!StackerKeyTimes::IsValidKeyList(stack->GetTimeArraySize(), target, keys)) {
    LogError(
        QStringLiteral("%1: the keys of layer \"%2\" must be distinct, ascending and before its final entry, "
                       "and the target at most the final entry; nothing was changed")
            .arg(QLatin1String(command), stack->GetName().GetName()));
    return false;
  }
  return true;
}

}  // namespace

// ---- Quick selection ----

void CActionQuickSelectKeys::Execute(const CParamListBase& params, CParamList**) {
  CAnimStack* stack = nullptr;
  int mode = All;
  params.ReadParams(2, new CReadParameterDirect<CAnimStack*>(&stack), new CReadParameterDirect<int>(&mode));
  QuickSelect(stack, mode);
}

// Splits the keys at keys / 2: with 5 keys the first half is entries 0 and 1, the second 2 to 4,
// so an odd key goes to the second half. An unknown mode leaves both ends at their defaults and
// selects all keys.
void CActionQuickSelectKeys::QuickSelect(CAnimStack* stack, int mode) {
  if (!stack || stack->GetTimeArraySize() == 0) return;
  CAnimStackSelection* selection = GetOrCreateSelection(stack);
  const uint32_t keys = static_cast<uint32_t>(stack->GetNbKeysConsideringLoop());
  const uint32_t half = keys / 2;
  uint32_t first = 0;
  uint32_t end = keys;
  if (mode == FirstHalf) end = half;
  if (mode == SecondHalf) first = half;
  const int32_t current = CurrentTimeOf(stack);
  std::vector<uint8_t> bytes = selection->GetSelectionArray();
  bool atCurrent = false;
  // Bytes from `keys` onwards keep their old value. The second bound covers a selection array
  // shorter than the key count.
  for (uint32_t i = 0; i < keys && i < bytes.size(); ++i) {
    const bool inside = i >= first && i < end;
    bytes[i] = inside ? 1 : 0;
    if (inside && stack->Time(i) == current) atCurrent = true;
  }
  WriteSelection(selection, bytes);
  // A time bar already on a key of the range stays there: with entries 2 to 4 selected and the bar
  // on entry 3, nothing moves. Otherwise it goes to the start of the range.
  if (!atCurrent && first < stack->GetTimeArraySize()) SetCurrentTime(stack, stack->Time(first));
}

bool CActionQuickSelectKeys::CanQuickSelectCurrentStack() {
  const CDialogManager* dialogs = CDialogManager::GetOrNot();
  const CAnimStack* stack = CurrentStack();
  return stack && dialogs->GetInterfaceContext() == 1 && stack->CanQuickSelectKeys();
}

// Goes through the action manager with the layer and mode as parameters instead of calling
// QuickSelect, so a shortcut ends in the same Execute as the command with parameters. Without a
// current layer nothing runs.
void CActionQuickSelectKeys::SelfExecMode(const CUserActionInfoBase& info, int mode) {
  if (CAnimStack* stack = CurrentStack())
    CUserActionManager::Get()->ExecuteAction(
        info, CParamList(2, new CParameterDirect<CAnimStack*>(stack), new CParameterDirect<int>(mode)),
        nullptr);
}

// ---- Click selection ----

void CActionSelectKeys::Execute(const CParamListBase& params, CParamList**) {
  CAnimStack* stack = nullptr;
  unsigned int index = 0;
  unsigned int mouse = 0;
  bool press = false;
  params.ReadParams(4, new CReadParameterDirect<CAnimStack*>(&stack),
                    new CReadParameterDirect<unsigned int>(&index),
                    new CReadParameterDirect<unsigned int>(&mouse), new CReadParameterDirect<bool>(&press));
  if (!stack) return;
  // The layer becomes current before the index is checked, so an index outside the layer still
  // switches layers but leaves the key selection as it is.
  if (CAnimation* animation = stack->GetAnimation()) animation->SetCurrentStack(stack);
  CAnimStackSelection* selection = GetOrCreateSelection(stack);
  std::vector<uint8_t> bytes = selection->GetSelectionArray();
  if (index >= bytes.size() || index >= stack->GetTimeArraySize()) return;
  const int32_t time = stack->Time(index);
  const bool selected = bytes[index] != 0;

  // Control is tested before Shift and wins when both are held.
  if (mouse & MouseControl) {
    // A press can only add a key and a release can only remove one. A press that adds a key also
    // moves the time bar onto it, so the release that follows finds it at the current time and
    // leaves it selected.
    if (selected == press) return;
    // The key at the current time stays selected: it is the key being edited.
    if (time == CurrentTimeOf(stack)) return;
    bytes[index] = selected ? 0 : 1;
    WriteSelection(selection, bytes);
    if (!selected) SetCurrentTime(stack, time);
    return;
  }
  if (mouse & MouseShift) {
    const uint32_t current = stack->GetCurrentKeyIndex();
    // Without a key under the time bar the range has no starting point, so the selection stays and
    // only the time may change.
    if (current == CAnimStack::NoKey) {
      if (selected) SetCurrentTime(stack, time);
      return;
    }
    const uint32_t low = std::min(current, index);
    // The upper end is cut to the last selection byte because the current key index may lie beyond
    // the array. The lower end needs no such cut, as it is at most `index`, which was checked
    // above.
    const uint32_t high =
        std::min<uint32_t>(std::max(current, index), static_cast<uint32_t>(bytes.size()) - 1);
    // Keys outside the range keep their state, so the range is added: with the current key 2 and a
    // click on 5, entries 2 to 5 become selected and a selected entry 0 stays so.
    for (uint32_t i = low; i <= high; ++i) bytes[i] = 1;
    WriteSelection(selection, bytes);
    SetCurrentTime(stack, time);
    return;
  }
  // A press on a selected key keeps the group, so that it can be dragged; the release without a
  // drag leaves the key alone.
  if (!selected || !press) {
    std::fill(bytes.begin(), bytes.end(), uint8_t{0});
    bytes[index] = 1;
    WriteSelection(selection, bytes);
  }
  // Also reached when a press keeps the group, so the time bar moves to the pressed key in that
  // case too.
  SetCurrentTime(stack, time);
}

// ---- Key marks ----

void CActionSetKeyFlags::Execute(const CParamListBase& params, CParamList**) {
  CAnimStack* stack = nullptr;
  unsigned int entry = 0;
  params.ReadParams(2, new CReadParameterDirect<CAnimStack*>(&stack),
                    new CReadParameterDirect<unsigned int>(&entry));
  if (!stack || entry > RemoveAllMarks) return;
  const uint32_t count = stack->GetTimeArraySize();
  // Handled ahead of the selection lookup, since this entry works without a selection.
  if (entry == RemoveAllMarks) {
    // Every entry, the final one included.
    for (uint32_t i = 0; i < count; ++i)
      if (stack->GetTimeArray()[i].Flags != 0) stack->TimeArraySetFlags(i, 0);
    return;
  }
  const CAnimStackSelection* selection = SelectionOf(stack);
  if (!selection) return;
  const std::vector<uint8_t> bytes = selection->GetSelectionArray();
  // The value replaces the whole Flags field, so the marks exclude each other: an extreme key with
  // 1 becomes 2 as a breakdown, not 3. RemoveSelectedMarks ends up as 0.
  const uint32_t value = entry == MarkExtreme ? 1u : entry == MarkBreakdown ? 2u : 0u;
  for (uint32_t i = 0; i < count && i < bytes.size(); ++i)
    if (bytes[i] && stack->GetTimeArray()[i].Flags != value) stack->TimeArraySetFlags(i, value);
}

// ---- Move and copy ----

void CActionStackerMoveKeys::Execute(const CParamListBase& params, CParamList**) {
  CAnimStack* stack = nullptr;
  unsigned int target = 0;
  std::vector<unsigned int> keys;
  if (!ReadKeyList(params, "StackerMoveKeys", stack, target, keys)) return;
  const std::vector<int32_t> times = TimesOf(stack);
  // order[p] is the old index of the entry that goes to position p.
  const std::vector<uint32_t> order = StackerKeyTimes::MoveOrder(stack->GetTimeArraySize(), target, keys);
  const std::vector<int32_t> retimed = StackerKeyTimes::RetimeInOrder(times, order);
  // A result of another length cannot be matched to the order, so the command ends here, before
  // its first write.
  if (retimed.size() != order.size()) return;
  // The time bar follows the entry it lay on to its new place.
  const int32_t current = CurrentTimeOf(stack);
  int32_t moved = current;
  // With the order {2, 0, 1, 3} and the time bar on old entry 2, the match is at p = 0 and the bar
  // goes to retimed[0]. A bar that lies on no entry keeps its frame.
  for (size_t p = 0; p < order.size(); ++p)
    if (times[order[p]] == current) {
      moved = retimed[p];
      break;
    }
  // The entries must be in their new places first, because `retimed` is indexed by new position.
  stack->TimeArrayReorderRCP(order);
  WriteTimes(stack, retimed, current, moved);
}

void CActionStackerCopyKeys::Execute(const CParamListBase& params, CParamList**) {
  CAnimStack* stack = nullptr;
  unsigned int target = 0;
  std::vector<unsigned int> keys;
  if (!ReadKeyList(params, "StackerCopyKeys", stack, target, keys)) return;
  const std::vector<int32_t> times = TimesOf(stack);
  const std::vector<uint32_t> order = StackerKeyTimes::CopyOrder(stack->GetTimeArraySize(), target, keys);
  const std::vector<int32_t> retimed = StackerKeyTimes::RetimeInOrder(times, order);
  if (retimed.size() != order.size()) return;
  // The copy of the key at the current time becomes current.
  const int32_t current = CurrentTimeOf(stack);
  int32_t moved = current;
  // Copy j sits at position target + j. With keys {1, 2} and target 3, a time bar on entry 2 goes
  // to retimed[4]. If the bar is not on a copied key, its frame stays.
  for (size_t j = 0; j < keys.size(); ++j)
    if (times[keys[j]] == current) moved = retimed[target + j];
  stack->TimeArrayReorderRCP(order);
  WriteTimes(stack, retimed, current, moved);
  CAnimStackSelection* selection = GetOrCreateSelection(stack);
  // Sized after the reorder, when the layer already counts the copies. Starting from zeros drops
  // the earlier selection, whose indices no longer fit the shifted entries.
  std::vector<uint8_t> bytes(stack->GetTimeArraySize(), 0);
  for (size_t j = 0; j < keys.size() && target + j < bytes.size(); ++j) bytes[target + j] = 1;
  WriteSelection(selection, bytes);
}
