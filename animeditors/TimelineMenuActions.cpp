/*
 * Deletes the selected keys of a layer, sets or clears their fades, and extends the key selection.
 * Each command reads the layer from its parameters and hands it to a static method, which stops
 * when the layer has no selection child. The selection is a byte array running parallel to the
 * keys, nonzero meaning selected. Its length can differ from the key count, so each method
 * compares or limits the lengths before using it.
 */
#include "animeditors/TimelineMenuActions.h"

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionManager.h"
#include "objectmodel/ArrayAccessor.h"
#include "ui/dialogs/DialogManager.h"

#include <algorithm>

CUserActionInfo<CActionTimelineDeleteKey> CActionTimelineDeleteKey::ActionInfo("CActionTimelineDeleteKey", 0);
CUserActionInfo<CActionTimelineAddFadeIn> CActionTimelineAddFadeIn::ActionInfo("CActionTimelineAddFadeIn", 0);
CUserActionInfo<CActionTimelineAddFadeOut> CActionTimelineAddFadeOut::ActionInfo("CActionTimelineAddFadeOut",
                                                                                 0);
CUserActionInfo<CActionTimelineRemoveFadeIn> CActionTimelineRemoveFadeIn::ActionInfo(
    "CActionTimelineRemoveFadeIn", 0);
CUserActionInfo<CActionTimelineRemoveFadeOut> CActionTimelineRemoveFadeOut::ActionInfo(
    "CActionTimelineRemoveFadeOut", 0);
CUserActionInfo<CActionTimelineSelectFollowingKeys> CActionTimelineSelectFollowingKeys::ActionInfo(
    "CActionTimelineSelectFollowingKeys", 0);

namespace {

CAnimStack* ReadStack(const CParamListBase& params) {
  CAnimStack* stack = nullptr;
  params.ReadParams(1, new CReadParameterDirect<CAnimStack*>(&stack));
  return stack;
}

// Null in gives null out, so a non-null result also proves the layer pointer is usable.
CAnimStackSelection* SelectionOf(const CAnimStack* stack) {
  return stack ? static_cast<CAnimStackSelection*>(stack->GetChild(CAnimStackSelection::ClassReg()))
               : nullptr;
}

}  // namespace

// Reorders the indices only; the layer is not changed. With key times 30, 10, 20 the indices 0, 1,
// 2 become 1, 2, 0. Indices of keys with equal times may come out in either order.
void SortKeyIndicesByTime(const CAnimStack& stack, std::vector<uint32_t>::iterator first,
                          std::vector<uint32_t>::iterator last) {
  std::sort(first, last, [&stack](uint32_t a, uint32_t b) { return stack.Time(a) < stack.Time(b); });
}

// ---- Delete keys ----

void CActionTimelineDeleteKey::Execute(const CParamListBase& params, CParamList**) {
  StaticExecute(ReadStack(params));
}

// Without a current layer the command is still sent, with a null parameter.
void CActionTimelineDeleteKey::SelfExec() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  auto* stack = manager ? dynamic_cast<CAnimStack*>(manager->GetCurrentStack()) : nullptr;
  CUserActionManager::Get()->ExecuteAction(ActionInfo,
                                           CParamList(1, new CParameterDirect<CAnimStack*>(stack)), nullptr);
}

void CActionTimelineDeleteKey::StaticExecute(CAnimStack* stack) {
  const CAnimStackSelection* selection = SelectionOf(stack);
  if (!selection) return;
  std::vector<uint8_t> mask = selection->GetSelectionArray();
  // A selection out of step with its layer marks nothing reliably: nothing is removed.
  if (mask.empty() || mask.size() != stack->GetTimeArraySize()) return;
  // The last key is never removed on its own: 0 1 1 becomes 0 1 0. The mask is a copy, so the
  // selection itself keeps its value.
  mask.back() = 0;
  if (stack->IsErasedWithItsLastKey()) {
    // The last entry was just cleared, so only those before it are tested: 1 1 0 erases the layer
    // whether or not its last key was selected.
    const bool allKeys =
        mask.size() == 1 || std::all_of(mask.begin(), mask.end() - 1, [](uint8_t b) { return b != 0; });
    if (allKeys) {
      // Must be followed by the return, since the code below would edit the erased layer.
      stack->Erase();
      return;
    }
  }
  stack->TimeArrayRemoveKey(mask);
  // Reached with one key when, say, 1 1 0 removed two of three keys; a second key is then added.
  if (stack->GetTimeArraySize() == 1) stack->TimeArrayAddKey(0, 1);
}

// ---- Fades ----

void CActionTimelineFadeBase::Execute(const CParamListBase& params, CParamList**) {
  StaticExecute(ReadStack(params), _fadeIn, _remove);
}

// Serves all four combinations of in or out and add or remove; removing simply writes a fade of 0.
void CActionTimelineFadeBase::StaticExecute(CAnimStack* stack, bool fadeIn, bool remove) {
  const CAnimStackSelection* selection = SelectionOf(stack);
  if (!selection) return;
  const std::vector<uint8_t> selected = selection->GetSelectionArray();
  const uint16_t value = remove ? 0 : AddedFade;
  // The shorter length limits the loop: five selection bytes over three keys touch keys 0 to 2
  // only.
  const uint32_t count =
      std::min<uint32_t>(stack->GetTimeArraySize(), static_cast<uint32_t>(selected.size()));
  for (uint32_t i = 0; i < count; ++i) {
    if (!selected[i]) continue;
    if (fadeIn)
      stack->TimeArraySetFadeIn(i, value);
    else
      stack->TimeArraySetFadeOut(i, value);
  }
}

// ---- Select the following keys ----

void CActionTimelineSelectFollowingKeys::Execute(const CParamListBase& params, CParamList**) {
  StaticExecute(ReadStack(params));
}

void CActionTimelineSelectFollowingKeys::StaticExecute(CAnimStack* stack) {
  CAnimStackSelection* selection = SelectionOf(stack);
  if (!selection) return;
  CArrayAccessor<uint8_t> accessor(selection, CAnimStackSelection::__SelectionArray);
  // A reference, so the fill below changes the selection in place.
  std::vector<uint8_t>& bytes = accessor.Array();
  // The key count is signed; raising it to at least 0 stops a negative value from turning into a
  // huge size.
  const size_t keys =
      std::min(bytes.size(), static_cast<size_t>(std::max(stack->GetNbKeysConsideringLoop(), 0)));
  const auto first = std::find_if(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keys),
                                  [](uint8_t b) { return b != 0; });
  // With four keys, 0 1 0 0 0 becomes 0 1 1 1 0. When nothing is selected the search returns the
  // end of the range and nothing is filled.
  std::fill(first, bytes.begin() + static_cast<std::ptrdiff_t>(keys), uint8_t{1});
}
