/*
 * Carries out the Mixer's layer-list commands on an animation and its layers. Each Execute reads
 * its parameters into locals preset to null or a default, checks them, then changes the model
 * through a setter, SetMemberValue or a reference array accessor. The two selection commands take
 * their animation from the first layer given, so they need no animation parameter. DropOrder turns
 * a drag of rows into the kind of order that the reorder command accepts, and IsPermutation guards
 * that command against a bad one.
 */
#include "animeditors/StackListActions.h"

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"
#include "app/services/LogProgressManager.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "ui/dialogs/DialogManager.h"

#include <QString>

#include <algorithm>

// These are the single definitions of the static info objects, each carrying its class name as
// text. Callers hand such an object to the action manager to say which action to run.
CUserActionInfo<CActionStackRename> CActionStackRename::ActionInfo("CActionStackRename", 0);
CUserActionInfo<CActionSetGlobalIKFlagIndex> CActionSetGlobalIKFlagIndex::ActionInfo(
    "CActionSetGlobalIKFlagIndex", 0);
CUserActionInfo<CActionSetCurrentStack> CActionSetCurrentStack::ActionInfo("CActionSetCurrentStack", 0);
CUserActionInfo<CActionDeselectAllStacks> CActionDeselectAllStacks::ActionInfo("CActionDeselectAllStacks", 0);
CUserActionInfo<CActionSelectStackArray> CActionSelectStackArray::ActionInfo("CActionSelectStackArray", 0);
CUserActionInfo<CActionDeselectStackArray> CActionDeselectStackArray::ActionInfo("CActionDeselectStackArray",
                                                                                 0);
CUserActionInfo<CActionSetStackType> CActionSetStackType::ActionInfo("CActionSetStackType", 0);
CUserActionInfo<CActionMixerReorderStacks> CActionMixerReorderStacks::ActionInfo("CActionMixerReorderStacks",
                                                                                 0);

namespace {

void LogError(const QString& text) {
  CLogProgressManager::Get()->PostLogMessage(text, CLogProgressManager::LogError, false);
}

// The animation of the first layer of `stacks`, or null.
CAnimation* AnimationOfFirst(const std::vector<CAnimStack*>* stacks) {
  // A null first entry yields no animation even when later entries are valid, so both selection
  // commands then do nothing.
  if (!stacks || stacks->empty() || !stacks->front()) return nullptr;
  return stacks->front()->GetAnimation();
}

}  // namespace

void CActionStackRename::Execute(const CParamListBase& params, CParamList**) {
  CAnimStack* stack = nullptr;
  QString name;
  params.ReadParams(2, new CReadParameterDirect<CAnimStack*>(&stack),
                    new CReadParameterDirect<QString>(&name));
  // The name goes through SetName rather than a direct member write, so whatever rules the setter
  // applies to names hold here too.
  if (stack) stack->SetName(CAtom(name));
}

void CActionSetGlobalIKFlagIndex::Execute(const CParamListBase& params, CParamList**) {
  CAnimation* animation = nullptr;
  bool flag = false;
  params.ReadParams(2, new CReadParameterDirect<CAnimation*>(&animation),
                    new CReadParameterDirect<bool>(&flag));
}

void CActionSetCurrentStack::Execute(const CParamListBase& params, CParamList**) {
  CAnimation* animation = nullptr;
  CAnimStack* stack = nullptr;
  params.ReadParams(2, new CReadParameterDirect<CAnimation*>(&animation),
                    new CReadParameterDirect<CAnimStack*>(&stack));
  if (!animation) return;
  // A null layer passes this check on purpose of the `stack &&` test: it clears the current layer,
  // while a layer from another animation is refused.
  if (stack && animation->GetStackList().IndexOf(stack) < 0) {
    LogError(QStringLiteral("Set current layer: the layer is not in the animation; nothing changed."));
    return;
  }
  // The animation is updated before the dialogs are told. The manager may not exist, in which case
  // the model change stands alone.
  SetMemberValue(animation, CAnimation::__CurrentStack, stack);
  if (CDialogManager* manager = CDialogManager::GetOrNot()) manager->SetCurrentStack(stack);
}

void CActionDeselectAllStacks::Execute(const CParamListBase& params, CParamList**) {
  CAnimation* animation = nullptr;
  params.ReadParams(1, new CReadParameterDirect<CAnimation*>(&animation));
  if (animation) animation->ClearSelectedStackList();
}

void CActionSelectStackArray::Execute(const CParamListBase& params, CParamList**) {
  std::vector<CAnimStack*>* stacks = nullptr;
  params.ReadParams(1, new CReadParameterDirect<std::vector<CAnimStack*>*>(&stacks));
  CAnimation* animation = AnimationOfFirst(stacks);
  if (!animation) return;
  CRefArrayAccessor<CAnimStack> selected(animation, CAnimation::__SelectedStackList);
  // The selection is searched anew for each layer, so one inserted a moment ago is found again:
  // {A, B, A} adds A and B once each.
  for (CAnimStack* stack : *stacks) {
    // Only layers of that animation join its selection.
    if (!stack || stack->GetAnimation() != animation || animation->GetSelectedStackList().IndexOf(stack) >= 0)
      continue;
    // The current count is the index just past the end. It has to be read again each time because
    // the list grows: with two layers selected, the next ones go to 2 and then 3.
    selected.Insert(static_cast<uint32_t>(animation->GetSelectedStackList().GetCount()), stack);
  }
}

void CActionDeselectStackArray::Execute(const CParamListBase& params, CParamList**) {
  std::vector<CAnimStack*>* stacks = nullptr;
  params.ReadParams(1, new CReadParameterDirect<std::vector<CAnimStack*>*>(&stacks));
  CAnimation* animation = AnimationOfFirst(stacks);
  if (!animation) return;
  CRefArrayAccessor<CAnimStack> selected(animation, CAnimation::__SelectedStackList);
  // Null entries are skipped, but the owner is not compared: each other layer is looked for in the
  // first layer's animation.
  for (CAnimStack* stack : *stacks)
    if (stack) selected.Remove(stack);
}

void CActionSetStackType::Execute(const CParamListBase& params, CParamList**) {
  CAnimStack* stack = nullptr;
  unsigned type = Override;
  params.ReadParams(2, new CReadParameterDirect<CAnimStack*>(&stack),
                    new CReadParameterDirect<unsigned>(&type));
  if (!stack) return;
  // The other flag bits are kept in both directions. With the additive bit being 0x8, flags 0x5
  // become 0xD as additive and 0x5 again as override. The cast makes the complement a 32-bit
  // unsigned mask.
  const uint32_t flags = type == Additive ? stack->GetFlags() | CAnimStack::FlagAdditive
                                          : stack->GetFlags() & ~uint32_t(CAnimStack::FlagAdditive);
  // Choosing the type the layer already has writes nothing.
  if (flags != stack->GetFlags()) SetMemberValue(stack, CAnimStack::__Flags, flags);
}

bool CActionMixerReorderStacks::IsPermutation(const std::vector<unsigned>& order, size_t count) {
  // Equal size, indices in range and no repeats together prove that no row is missing, so no final
  // scan of `seen` is needed.
  if (order.size() != count) return false;
  std::vector<bool> seen(count, false);
  for (unsigned index : order) {
    // The range test must come first, because it keeps `seen` from being read out of bounds. For a
    // count of 3, {2, 0, 1} passes and {0, 0, 2} fails at the second 0.
    if (index >= count || seen[index]) return false;
    seen[index] = true;
  }
  return true;
}

std::vector<unsigned> CActionMixerReorderStacks::DropOrder(size_t count, const std::vector<unsigned>& dragged,
                                                           unsigned drop) {
  std::vector<unsigned> order;
  order.reserve(count);
  bool inserted = false;
  // With 5 rows, {1, 3} dragged and drop 2, row 0 is kept, row 1 skipped, and row 2 triggers the
  // insertion: 0, 1, 3, 2, 4. The dragged rows are copied unchecked, so they must be distinct and
  // below `count` for the result to be a permutation.
  for (unsigned row = 0; row < count; ++row) {
    if (std::find(dragged.begin(), dragged.end(), row) != dragged.end()) continue;
    // The test is >= because the drop row may itself be dragged and skipped above. Dropping {1, 3}
    // at 3 inserts them before row 4, giving 0, 2, 1, 3, 4.
    if (!inserted && row >= drop) {
      order.insert(order.end(), dragged.begin(), dragged.end());
      inserted = true;
    }
    order.push_back(row);
  }
  // No remaining row lay at or after the drop, as with drop 5 of 5 rows: {1, 3} go last, giving 0,
  // 2, 4, 1, 3.
  if (!inserted) order.insert(order.end(), dragged.begin(), dragged.end());
  return order;
}

void CActionMixerReorderStacks::Execute(const CParamListBase& params, CParamList**) {
  CAnimation* animation = nullptr;
  std::vector<unsigned>* order = nullptr;
  params.ReadParams(2, new CReadParameterDirect<CAnimation*>(&animation),
                    new CReadParameterDirect<std::vector<unsigned>*>(&order));
  if (!animation || !order) return;
  // Anything but a permutation of all rows would leave layers twice in the list or out of it.
  if (!IsPermutation(*order, animation->GetStackList().GetCount())) {
    LogError(
        QStringLiteral("Reorder layers: the order does not name every layer exactly once; nothing changed."));
    return;
  }
  CRefArrayAccessor<CAnimStack> accessor(animation, CAnimation::__StackList);
  // The order lists old positions, not destinations: layers A, B, C with {2, 0, 1} become C, A, B.
  // The copy converts the element type for the accessor and leaves the caller's vector as it was.
  accessor.ReorderRCP(std::vector<uint32_t>(order->begin(), order->end()));
}
