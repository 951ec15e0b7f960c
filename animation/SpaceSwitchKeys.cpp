// The keyed layer's side of parent-space switching across layers: which entries switch an
// object's space, the frames at which other layers switch a space this layer does not key, and the
// spaces of keys moved in time.

#include "animation/AnimStack.h"

#include "animation/AnimTrackElementsAccessor.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "objectmodel/ArrayAccessor.h"
#include "scene/Character.h"
#include "scene/Object3D.h"
#include "ui/dialogs/DialogManager.h"

#include <algorithm>
#include <map>

namespace {

using KeyElementsAccessor = CArrayAccessorTrackElements<CSmartPointer<CKeyBase>>;

// The object's parent when it is a 3D object (its space where no key names another), else null.
CObject3D* Parent3D(const CObject3D* object) {
  CDataObject* parent = object->GetParent();
  return parent && parent->IsObject3D() ? static_cast<CObject3D*>(parent) : nullptr;
}

// The controllers of the dialog manager's current character, or null.
const CReferenceArray<CObject3D>* CurrentControllers() {
  CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* current = manager ? manager->GetCurrentCharacter() : nullptr;
  if (!current || !current->IsKindOf(CCharacter::ClassReg())) return nullptr;
  return &static_cast<CCharacter*>(current)->GetControllers();
}

CAnimTrackMRS* AsTrackMRS(CAnimTrackBase* track) {
  return track && track->IsKindOf(CAnimTrackMRS::ClassReg()) ? static_cast<CAnimTrackMRS*>(track) : nullptr;
}

}  // namespace

// ---- Switch keys ----

bool CAnimStack::IsASwitchKeyAtEntry(uint32_t k, CObject3D* object) const {
  CAnimation* animation = GetAnimation();
  CObject3D* here =
      object->GetSpaceFromFrameFromParticularStack(animation, static_cast<unsigned>(Time(k)), this);
  CObject3D* before = k > 0 ? object->GetSpaceFromFrameFromParticularStack(
                                  animation, static_cast<unsigned>(Time(k - 1)), this)
                            : Parent3D(object);
  return here != before;
}

bool CAnimStack::IsASwitchKey(int frame, CObject3D* object) const {
  int k = 0;
  if (!GetFrameKeyIndexIfExistingIncludingLoopIndex(frame, k, true)) return false;
  if (object) return IsASwitchKeyAtEntry(static_cast<uint32_t>(k), object);
  const CReferenceArray<CObject3D>* controllers = CurrentControllers();
  if (!controllers) return false;
  for (size_t i = 0; i < controllers->GetCount(); ++i) {
    CObject3D* controller = controllers->GetAt(i);
    if (controller && IsASwitchKeyAtEntry(static_cast<uint32_t>(k), controller)) return true;
  }
  return false;
}

bool CAnimStack::IsObjectSpaceSwitched(CObject3D* object) const {
  if (!object) return false;
  CAnimation* animation = GetAnimation();
  if (!animation || !(GetFlags() & FlagVisible)) return false;
  CObject3D* parent = Parent3D(object);
  // The layer answers a space only through the object's own move/rotate/scale track, and only one
  // that a key of it names: when no key names another space than the parent, no entry can give
  // one. The lists show this per row on every refresh, so the entries are walked only past this.
  const auto* track = dynamic_cast<const CAnimTrackMRS*>(object->GetTrack(this));
  if (!track || track->GetTarget() != object) return false;
  bool named = false;
  for (uint32_t k = 0; k < track->GetKeyCount() && !named; ++k) {
    const CKeyMRS* key = track->GetKeyMRS(k);
    named = key && key->GetSpace() && key->GetSpace() != parent;
  }
  if (!named) return false;
  for (const CAnimStackKey& entry : GetTimeArray())
    if (object->GetSpaceFromFrameFromParticularStack(animation, static_cast<unsigned>(entry.Time), this) !=
        parent)
      return true;
  return false;
}

bool CAnimStack::DoesAnotherStackHaveTheSameTargetAndHaveASwitchAtThisFrame(
    int frame, const std::vector<const CAnimStack*>& stacks) const {
  const std::vector<CAnimTrackBase*>& mine = *GetTrackList();
  for (const CAnimStack* stack : stacks) {
    if (!stack) continue;
    int k = 0;
    if (!stack->GetFrameKeyIndexIfExistingIncludingLoopIndex(frame, k, true)) continue;
    // Both track lists are indexed by controller index: a shared target sits in the same slot.
    const std::vector<CAnimTrackBase*>& theirs = *stack->GetTrackList();
    const size_t slots = std::min(mine.size(), theirs.size());
    for (size_t slot = 0; slot < slots; ++slot) {
      if (!mine[slot] || !theirs[slot]) continue;
      CObject3D* target = mine[slot]->GetTarget();
      if (target && target == theirs[slot]->GetTarget() &&
          stack->IsASwitchKeyAtEntry(static_cast<uint32_t>(k), target))
        return true;
    }
  }
  return false;
}

void CAnimation::FillFramesOfSwitchKeysWithTheirAssociatedMRSStacks(
    std::map<unsigned, std::vector<const CAnimStack*>>& frames) const {
  std::vector<const CAnimStack*> stacks;
  GetMRSStackList(stacks);
  for (const CAnimStack* stack : stacks) {
    const uint32_t n = stack->GetTimeArraySize();
    // The closing entry (the loop key of a looping layer) never counts.
    for (uint32_t i = 0; i + 1 < n; ++i) {
      const int32_t time = stack->Time(i);
      if (!stack->IsASwitchKey(time, nullptr)) continue;
      std::vector<const CAnimStack*>& list = frames[static_cast<unsigned>(time)];
      if (list.empty() || list.back() != stack) list.push_back(stack);
    }
  }
}

// ---- Warning frames ----

const std::vector<int32_t>& CAnimStack::GetWarningFrameList() {
  DoUpdateMemberValue(__WarningFrameList);
  return _warningFrameList;
}

void CAnimStack::ComputeWarningFrameList() {
  // While a document is read, its references and controller indices are not settled yet: the list
  // is computed once the layers are in place.
  if (IsDocumentLoading()) return;
  std::vector<int32_t> warnings;
  if (const CAnimation* animation = GetAnimation()) {
    // The switch frames of the layers (as FillFramesOfSwitchKeysWithTheirAssociatedMRSStacks gives
    // them), leaving out the frames this layer keys, which never warn: a layer's own switch keys
    // then cost no search through the controllers.
    std::map<unsigned, std::vector<const CAnimStack*>> frames;
    std::vector<const CAnimStack*> stacks;
    animation->GetMRSStackList(stacks);
    // This layer's times are in ascending order: each frame is looked up by halves (a frame of this
    // layer itself is always keyed here), not by a walk from the start.
    const auto keyedHere = [this](int32_t time) {
      const auto at = std::lower_bound(_timeArray.begin(), _timeArray.end(), time,
                                       [](const CAnimStackKey& key, int32_t t) { return key.Time < t; });
      return at != _timeArray.end() && at->Time == time;
    };
    for (const CAnimStack* stack : stacks) {
      if (stack == this) continue;
      const uint32_t n = stack->GetTimeArraySize();
      for (uint32_t i = 0; i + 1 < n; ++i) {
        const int32_t time = stack->Time(i);
        if (keyedHere(time)) continue;
        if (!stack->IsASwitchKey(time, nullptr)) continue;
        std::vector<const CAnimStack*>& list = frames[static_cast<unsigned>(time)];
        if (list.empty() || list.back() != stack) list.push_back(stack);
      }
    }
    for (const auto& [frame, switching] : frames) {
      const int32_t time = static_cast<int32_t>(frame);
      if (DoesAnotherStackHaveTheSameTargetAndHaveASwitchAtThisFrame(time, switching))
        warnings.push_back(time);
    }
  }
  CArrayAccessor<int32_t> accessor(this, __WarningFrameList);
  accessor.Remove(0, static_cast<uint32_t>(accessor.Array().size()));
  if (warnings.empty()) return;
  accessor.Insert(0, static_cast<uint32_t>(warnings.size()));
  accessor.Array() = warnings;
}

// ---- Moving a key ----

void CAnimStack::TimeArraySetKeyTimeVirtual(uint32_t index, int32_t time) {
  if (index >= GetTimeArraySize()) return;
  // Keys change space only where another layer keys the new frame, which the move of this layer's
  // entry does not change: otherwise no key's space is read before the move nor written after it.
  CAnimation* animation = GetAnimation();
  if (!animation || !animation->IsThereAMRSKeyAtThisFrameInAnotherMRSStack(this, time)) {
    TimeArraySetKeyTime(index, time);
    return;
  }
  std::vector<CObject3D*> spaces;
  TimeArraySetKeyTimePreAcc(index, time, spaces);
  TimeArraySetKeyTime(index, time);
  TimeArraySetKeyTimePostAcc(index, time, spaces);
}

void CAnimStack::TimeArraySetKeyTimePreAcc(uint32_t index, int32_t, std::vector<CObject3D*>& spaces) const {
  for (CAnimTrackBase* slot : *GetTrackList()) {
    const CAnimTrackMRS* track = AsTrackMRS(slot);
    if (!track) continue;
    const CKeyMRS* key = track->GetKeyMRS(index);
    spaces.push_back(key ? key->GetSpace() : nullptr);
  }
}

void CAnimStack::TimeArraySetKeyTimePostAcc(uint32_t index, int32_t time,
                                            const std::vector<CObject3D*>& spaces) {
  CAnimation* animation = GetAnimation();
  const bool other = animation && animation->IsThereAMRSKeyAtThisFrameInAnotherMRSStack(this, time);
  // Without another layer's key at the new frame every key keeps the space it was read with: there
  // is nothing to write, and nothing to record in the undo step (a shifted tail of many keys would
  // otherwise record every key of every track).
  if (!other) return;
  size_t j = 0;
  for (CAnimTrackBase* slot : *GetTrackList()) {
    CAnimTrackMRS* track = AsTrackMRS(slot);
    if (!track) continue;
    CObject3D* recorded = j < spaces.size() ? spaces[j] : nullptr;
    ++j;
    KeyElementsAccessor accessor(track, CAnimTrackBase::__KeyList);
    accessor.MarkElement(index);
    CKeyMRS* key = track->GetKeyMRS(index);
    CObject3D* target = track->GetTarget();
    if (!key || !target) continue;
    unsigned isDefault = 1;
    CObject3D* space =
        other ? target->GetSpaceFromFrame(animation, static_cast<unsigned>(time), isDefault, this) : nullptr;
    if (!other || isDefault == 1) {
      key->SetSpace(recorded);
      continue;
    }
    // The key joins the space the other layers use at that frame; its value, stored in its own
    // recorded space, is re-expressed there so that the object keeps its global transform.
    CObject3D* oldSpace = recorded ? recorded : track->GetTargetParent3D();
    if (space != oldSpace) {
      CMRSKey value = key->GetMRS();
      CAnimation::ConvertKeyToNewSpace(value, target, this, static_cast<int>(index), space, oldSpace);
      key->SetMRS(value);
    }
    key->SetSpace(space);
  }
}
