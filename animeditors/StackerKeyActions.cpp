/*
 * Creates and deletes keys of an animation layer while keeping its entry times, selection, current
 * time and parent spaces consistent. SelfExec starts from the current layer and hands it to the
 * action manager as a parameter; Execute unpacks the parameters and calls PublicExecute, which
 * changes the layer. The last entry of the time array closes the layer and is not a key to delete,
 * so both commands treat it apart. Deletion first computes the new times in PlanKeyDeletion,
 * without touching the layer, and then applies them.
 */
#include "animeditors/StackerKeyActions.h"

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "animation/SpaceSwitchingDialog.h"
#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/TimelinePreferences.h"
#include "app/services/LogProgressManager.h"
#include "objectmodel/AccessorBase.h"
#include "scene/Object3D.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "ui/dialogs/DialogManager.h"

#include <algorithm>
#include <limits>

CUserActionInfo<CActionStackerCreateKey> CActionStackerCreateKey::ActionInfo("CActionStackerCreateKey", 0);
CUserActionInfo<CActionStackerDeleteKey> CActionStackerDeleteKey::ActionInfo("CActionStackerDeleteKey", 0);

namespace {

// The gap a copy of the first key takes, which has no gap before it.
constexpr int32_t kFirstKeyInterval = 10;

// Null when there is no dialog manager, no current layer, or a current object of another type.
CAnimStack* CurrentStack() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? dynamic_cast<CAnimStack*>(manager->GetCurrentStack()) : nullptr;
}

CAnimStackSelection* SelectionOf(const CAnimStack& stack) {
  return static_cast<CAnimStackSelection*>(stack.GetChild(CAnimStackSelection::ClassReg()));
}

// The layer's key selection, made when it has none.
CAnimStackSelection* EnsureSelection(CAnimStack& stack) {
  CAnimStackSelection* selection = SelectionOf(stack);
  if (!selection) {
    selection = CAnimStackSelection::Create_();
    // Attached as a child of the layer, which is where SelectionOf looks for it.
    selection->SetParent(&stack);
  }
  return selection;
}

// The frame the time bar shows for the layer's own document and animation (as the layer finds its
// current key): 0 in the rigging context.
int32_t CurrentTime(const CAnimStack& stack) {
  const CScene* scene = scenedocument::SceneOf(&stack);
  if (!scene || scene->GetInterfaceContextIndex() == 0) return 0;
  // With a unified timeline the scene holds the time; otherwise the layer's own animation does.
  // SetCurrentTime makes the same choice, so a time written there is the one read here.
  if (CTimelinePreferences::IsTimelineUnified()) return scene->GetTime();
  const CAnimation* animation = stack.GetAnimation();
  return animation ? animation->GetCurrentTime() : 0;
}

void SetCurrentTime(const CAnimStack& stack, int32_t time) {
  CScene* scene = scenedocument::SceneOf(&stack);
  if (!scene) return;
  if (CTimelinePreferences::IsTimelineUnified())
    SetMemberValue(scene, CScene::__Time, time);
  else if (CAnimation* animation = stack.GetAnimation())
    SetMemberValue(animation, CAnimation::__CurrentTime, time);
}

void LogError(const QString& text) {
  CLogProgressManager::Get()->PostLogMessage(text, CLogProgressManager::LogError, false);
}

CAnimStack* ReadStack(const CParamListBase& params) {
  CAnimStack* stack = nullptr;
  params.ReadParams(1, new CReadParameterDirect<CAnimStack*>(&stack));
  return stack;
}

// The move/rotate/scale tracks of the layer that have a target.
std::vector<CAnimTrackMRS*> TargetedMRSTracks(const CAnimStack& stack) {
  std::vector<CAnimTrackMRS*> tracks;
  for (CAnimTrackBase* track : *stack.GetTrackList()) {
    auto* mrs = dynamic_cast<CAnimTrackMRS*>(track);
    // Tracks without a target are left out, which lets the callers use GetTarget without a test.
    if (mrs && mrs->GetTarget()) tracks.push_back(mrs);
  }
  return tracks;
}

// Key `index` of every move/rotate/scale track of the layer is re-expressed in the space its target
// has at the key's frame over the animation, when another keyed layer has a key there (where
// another layer switches spaces, every layer's keys there share the space).
void FollowOtherLayersSpaces(CAnimStack& stack, uint32_t index, bool skipDefaultSpaces) {
  CAnimation* animation = stack.GetAnimation();
  // The closing entry holds no key of its own to re-express, so the index must lie before it.
  if (!animation || index + 1 >= stack.GetTimeArraySize()) return;
  const int32_t time = stack.Time(index);
  if (!animation->IsThereAMRSKeyAtThisFrameInAnotherMRSStack(&stack, time)) return;
  for (CAnimTrackMRS* track : TargetedMRSTracks(stack)) {
    unsigned isDefault = 0;
    CObject3D* space =
        track->GetTarget()->GetSpaceFromFrame(animation, static_cast<unsigned>(time), isDefault, nullptr);
    // Deletion passes true and leaves keys alone where the animation gives the default space;
    // creation passes false and applies that space too.
    if (skipDefaultSpaces && isDefault == 1) continue;
    CSpaceSwitchingDialog::ModifySpaceSwitchingSpace(space, {index}, {track}, nullptr, true, nullptr);
  }
}

}  // namespace

// ---- Create ----

void CActionStackerCreateKey::Execute(const CParamListBase& params, CParamList**) {
  CAnimStack* stack = nullptr;
  QString data;
  params.ReadParams(2, new CReadParameterDirect<CAnimStack*>(&stack),
                    new CReadParameterDirect<QString>(&data));
  if (!stack) {
    LogError(QStringLiteral("Create key: no layer was given; nothing changed."));
    return;
  }
  PublicExecute(stack, data);
}

bool CActionStackerCreateKey::CanSelfExec() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  // CurrentStack is tested first: it is non-null only when a manager exists, so the manager can be
  // used without its own test.
  return CurrentStack() && manager->GetInterfaceContext() > 0;
}

void CActionStackerCreateKey::SelfExec() {
  CAnimStack* stack = CurrentStack();
  if (!stack) return;
  QString data;
  // The layer may refuse here, and then no action is run. The data it stores travels as a
  // parameter, so Execute passes it on without asking the layer again.
  if (!stack->PreprocessKeyCreationAndStoreData(data)) return;
  CUserActionManager::Get()->ExecuteAction(
      ActionInfo,
      CParamList(2, new CParameterDirect<CAnimStack*>(stack), new CParameterDirect<QString>(data)), nullptr);
}

void CActionStackerCreateKey::PublicExecute(CAnimStack* stack, const QString& data) {
  if (!stack || stack->GetTimeArraySize() == 0) return;
  // Must be read before the creation: afterwards the current time lies on the new key in both
  // cases, and a duplicate could no longer be told from an insertion.
  const bool onKey = stack->GetCurrentKeyIndex() != CAnimStack::NoKey;
  CreateKeyFromAStack(stack, data);
  if (onKey) return;

  // A key inserted between keys takes, on each track, the space its object has at the key before
  // (at the next entry for a new first key); where another layer keys the same frame, the space
  // the animation gives there.
  int index = -1;
  // The index is looked up after the insertion, since the new key shifts the entries behind it.
  if (!stack->GetFrameKeyIndexIfExistingExcludingLoopIndex(CurrentTime(*stack), index, true) || index < 0)
    return;
  const auto key = static_cast<uint32_t>(index);
  CAnimation* animation = stack->GetAnimation();
  const uint32_t source = key == 0 ? 1 : key - 1;
  for (CAnimTrackMRS* track : TargetedMRSTracks(*stack)) {
    // A track with fewer keys than the layer has entries is skipped.
    if (key >= track->GetKeyCount()) continue;
    CObject3D* space = track->GetTarget()->GetSpaceFromIndexFromParticularStack(animation, source, stack);
    {
      // The element is marked before its space changes, and the block ends the accessor's life
      // before the track's cache is cleaned.
      CArrayAccessorTrackElements<CSmartPointer<CKeyBase>> accessor(track, CAnimTrackBase::__KeyList);
      accessor.MarkElement(key);
      if (CKeyMRS* mrs = track->GetKeyMRS(key)) mrs->SetSpace(space);
    }
    track->CleanCache();
  }
  // Runs last, so that the space another layer sets at this frame replaces the one taken from the
  // neighboring key.
  FollowOtherLayersSpaces(*stack, key, false);
}

// Duplicates the key under the current time, or inserts one at that time. Duplicating key 1 of the
// times 0, 10, 25, 40 uses its gap of 10 and gives 0, 10, 20, 35, 50, with the current time moved
// to 20. Every step after the first change relies on the array having n + 1 entries.
void CActionStackerCreateKey::CreateKeyFromAStack(CAnimStack* stack, const QString& data) {
  if (!stack || stack->GetTimeArraySize() == 0) return;
  const uint32_t n = stack->GetTimeArraySize();
  const int32_t current = CurrentTime(*stack);
  const uint32_t k = stack->GetCurrentKeyIndex();
  const bool onKey = k != CAnimStack::NoKey && k < n;

  if (onKey) {
    // Computed in 64 bits so that neither the difference nor the overflow test below can wrap
    // around.
    const int64_t interval = k == 0 ? kFirstKeyInterval : int64_t(stack->Time(k)) - stack->Time(k - 1);
    // Every later entry moves on by the interval: refused when the last one would leave the frames.
    if (int64_t(stack->Time(n - 1)) + interval > std::numeric_limits<int32_t>::max()) {
      LogError(QStringLiteral("Create key: the layer's keys would pass the last frame; nothing changed."));
      return;
    }
    // The new order names the old indices and lists k twice, which makes the copy: for n = 4 and k
    // = 1 it is 0, 1, 1, 2, 3.
    std::vector<uint32_t> order;
    order.reserve(n + 1);
    for (uint32_t i = 0; i < n; ++i) {
      order.push_back(i);
      if (i == k) order.push_back(k);
    }
    stack->TimeArrayReorderRCP(order);
    // The copy starts with its source's time, so it moves by the interval like the entries behind
    // it. The loop includes n because the array has grown by one.
    for (uint32_t i = k + 1; i <= n; ++i)
      stack->TimeArraySetKeyTimeVirtual(i, static_cast<int32_t>(int64_t(stack->Time(i)) + interval));
    CAnimStackSelection* selection = EnsureSelection(*stack);
    // Sized after the reorder, so that there is one byte per entry, the copy included.
    std::vector<uint8_t> bytes(stack->GetTimeArraySize(), 0);
    bytes[k + 1] = 1;
    selection->SetSelectionArray(bytes);
    // The current time moves onto the copy, so running the command again duplicates the copy.
    SetCurrentTime(*stack, stack->Time(k + 1));
  } else {
    // The key goes before the first later entry, or before the closing entry when none is later.
    // With times 0, 10, 25, both time 17 and time 30 give index 2.
    uint32_t insertAt = n - 1;
    for (uint32_t i = 0; i < n; ++i) {
      if (stack->Time(i) > current) {
        insertAt = i;
        break;
      }
    }
    // The closing time and the last key's length are read now, because the insertion changes the
    // entries they come from.
    const int32_t closing = stack->Time(n - 1);
    const int64_t lastLength = n >= 2 ? int64_t(closing) - stack->Time(n - 2) : kFirstKeyInterval;
    // The new key becomes the only selected one.
    EnsureSelection(*stack);
    stack->CopyFrameToKey(current, insertAt, true);
    // A key made on or after the closing entry: the closing entry moves on, so that the new last
    // key keeps the former last key's length and the entries stay in strictly ascending order.
    const uint32_t last = stack->GetTimeArraySize() - 1;
    if (last >= 1 && stack->Time(last) <= stack->Time(last - 1)) {
      // With times 0, 10, 25 and a key made at 30, the entries are 0, 10, 30, 25. The last length
      // was 15, so the closing entry moves to 45. The length is at least one frame, and the result
      // is capped at the largest frame number.
      const int64_t end = int64_t(stack->Time(last - 1)) + std::max<int64_t>(lastLength, 1);
      stack->TimeArraySetKeyTimeVirtual(
          last, static_cast<int32_t>(std::min<int64_t>(end, std::numeric_limits<int32_t>::max())));
    }
  }
  // Reached by both branches, with onKey telling the layer which one ran; a refused duplication
  // returns earlier and does not get here.
  stack->PostprocessKeyCreation(data, onKey);
}

// ---- Delete ----

bool stackerkeys::PlanKeyDeletion(const std::vector<int32_t>& times, const std::vector<uint8_t>& deleted,
                                  int32_t current, bool closeByLength, std::vector<int32_t>& remaining,
                                  int& currentIndex) {
  // Deleting key 1 of 0, 10, 25, 40 shows the two modes. By length, its 15 frames are taken out of
  // the later entries, giving 0, 10, 25. By gap, each later entry keeps its distance to its old
  // predecessor, giving 0, 15, 30.
  const size_t n = times.size();
  if (n == 0 || deleted.size() != n) return false;
  remaining.clear();
  currentIndex = -1;
  int64_t shift = 0;
  bool currentOnDeleted = false;
  for (size_t u = 0; u < n; ++u) {
    // The closing entry never counts as removed, so the read of times[u + 1] below stays in range
    // and at least one entry remains.
    const bool removed = u + 1 < n && deleted[u] != 0;
    if (closeByLength) {
      if (removed) {
        // The shift adds up over all deleted clips so far, so later clips close several holes at
        // once.
        shift += int64_t(times[u + 1]) - times[u];
      } else {
        remaining.push_back(static_cast<int32_t>(int64_t(times[u]) - shift));
      }
      if (times[u] == current) {
        // A deleted clip hands the current time to the clip that slides into its place.
        currentIndex = static_cast<int>(remaining.size()) - (removed ? 0 : 1);
        currentOnDeleted = removed;
      }
      continue;
    }
    if (!removed) {
      // The first entry kept takes the old first time, whichever key it was: deleting key 0 of 0,
      // 10, 25 gives 0, 15. If only the closing entry is left, it takes its own gap instead, here
      // 15.
      int64_t time = times[0];
      if (!remaining.empty())
        time = int64_t(remaining.back()) + (int64_t(times[u]) - times[u - 1]);
      else if (u + 1 == n && n >= 2)
        time = int64_t(times[u]) - times[u - 1];
      remaining.push_back(static_cast<int32_t>(time));
    }
    // On a deleted key the current time falls back to the nearest kept key before it, or to index
    // 0 when there is none.
    if (times[u] == current) currentIndex = remaining.empty() ? 0 : static_cast<int>(remaining.size()) - 1;
  }
  if (currentOnDeleted) currentIndex = std::min(currentIndex, static_cast<int>(remaining.size()) - 1);
  return true;
}

void CActionStackerDeleteKey::Execute(const CParamListBase& params, CParamList**) {
  CAnimStack* stack = ReadStack(params);
  if (!stack) {
    LogError(QStringLiteral("Delete keys: no layer was given; nothing changed."));
    return;
  }
  PublicExecute(stack);
}

// Enabled only when the layer has a selection with at least one byte set.
bool CActionStackerDeleteKey::CanSelfExec() {
  const CAnimStack* stack = CurrentStack();
  const CAnimStackSelection* selection = stack ? SelectionOf(*stack) : nullptr;
  if (!selection) return false;
  const std::vector<uint8_t>& bytes = selection->GetSelectionArray();
  return std::any_of(bytes.begin(), bytes.end(), [](uint8_t byte) { return byte != 0; });
}

void CActionStackerDeleteKey::SelfExec() {
  CAnimStack* stack = CurrentStack();
  if (!stack) return;
  CUserActionManager::Get()->ExecuteAction(ActionInfo,
                                           CParamList(1, new CParameterDirect<CAnimStack*>(stack)), nullptr);
}

void CActionStackerDeleteKey::PublicExecute(CAnimStack* stack) {
  const CAnimStackSelection* selection = stack ? SelectionOf(*stack) : nullptr;
  if (!selection) return;
  const uint32_t n = stack->GetTimeArraySize();
  // A copy, so clearing the closing entry's byte leaves the layer's selection as it is. A
  // selection whose size does not match the entries is ignored.
  std::vector<uint8_t> mask = selection->GetSelectionArray();
  if (n == 0 || mask.size() != n) return;
  mask.back() = 0;
  const bool anyKey = std::any_of(mask.begin(), mask.end(), [](uint8_t byte) { return byte != 0; });
  // A layer of this kind goes away when every entry before the closing one is selected, or when
  // only the closing entry exists. Nothing may use the layer after Erase.
  if (stack->IsErasedWithItsLastKey() &&
      (n == 1 || std::all_of(mask.begin(), mask.end() - 1, [](uint8_t byte) { return byte != 0; }))) {
    stack->Erase();
    return;
  }
  // Tested after the erase case, because a layer with a single entry has no byte left set and must
  // still reach it.
  if (!anyKey) return;

  std::vector<int32_t> times;
  times.reserve(n);
  for (const CAnimStackKey& entry : stack->GetTimeArray()) times.push_back(entry.Time);
  std::vector<int32_t> remaining;
  int currentIndex = -1;
  // The plan needs the old times and the current time, so it is made before any entry is removed.
  if (!stackerkeys::PlanKeyDeletion(times, mask, CurrentTime(*stack), stack->ClosesLeadingGapOnKeyDeletion(),
                                    remaining, currentIndex))
    return;

  stack->TimeArrayRemoveKey(mask);
  // The planned times line up by index with the entries that stay; only those that differ are
  // written.
  for (uint32_t i = 0; i < remaining.size() && i < stack->GetTimeArraySize(); ++i)
    if (stack->Time(i) != remaining[i]) stack->TimeArraySetKeyTimeVirtual(i, remaining[i]);
  // A layer always keeps a key before its closing entry.
  if (stack->GetTimeArraySize() == 1) {
    // After both keys of 0, 10, 25 are deleted by gap, only the closing entry at 15 is left; the
    // key added at 0 makes the layer 0, 15.
    stack->TimeArrayAddKey(0, 1);
    stack->TimeArraySetKeyTimeVirtual(0, 0);
  }
  // Counted again, since a key may just have been added.
  const uint32_t count = stack->GetTimeArraySize();
  for (uint32_t i = 0; i + 1 < count; ++i) FollowOtherLayersSpaces(*stack, i, true);
  // An index of -1 means the current time was on no entry, and it then stays where it is.
  if (currentIndex >= 0)
    SetCurrentTime(*stack, stack->Time(std::min<uint32_t>(static_cast<uint32_t>(currentIndex), count - 1)));
}
