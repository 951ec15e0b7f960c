// Keeping an IK controller's keys and its chain's keys in step: the update pass that decides, key by
// key, whether the chain follows the controller (a solve) or the controller follows the chain, the
// notices that schedule it, and the controller's answers to its chain objects' tracks about the
// frames between locked keys.
#include "rig/ControllerIK.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "animation/SpaceLookupMemo.h"
#include "objectmodel/UndoRedoManager.h"
#include "rig/AnimTrackIK_VK.h"
#include "rig/KeyIK.h"
#include "scene/Character.h"
#include "scene/Transform.h"

#include <glm/gtc/matrix_inverse.hpp>

#include <algorithm>
#include <cmath>

namespace {

using KeyElementsAccessor = CArrayAccessorTrackElements<CSmartPointer<CKeyBase>>;

// `object`'s move/rotate/scale track in `stack`, or null: objects without one are neither read nor
// written by the pass. The class registration is tested, which costs less than a dynamic_cast.
CAnimTrackMRS* MRSTrackOf(const CObject3D* object, const CAnimStack* stack) {
  CAnimTrackBase* track = object && stack ? object->GetTrack(stack) : nullptr;
  return track && track->IsKindOf(CAnimTrackMRS::ClassReg()) ? static_cast<CAnimTrackMRS*>(track) : nullptr;
}

// The running action's record of the keys written into `track`'s "KeyList", looked up only.
const std::vector<bool>* WrittenKeys(CAnimTrackBase* track) {
  return track ? CUndoRedoManager::Get()->GetTrackElementsArray(track, CAnimTrackBase::__KeyList,
                                                                CUndoRedoManager::LookOnly)
               : nullptr;
}

bool Written(const std::vector<bool>* keys, size_t index) {
  return keys && index < keys->size() && (*keys)[index];
}

// Whether the running action wrote key `entry` of a space above `object` at that entry's time, or of
// one of their constraints. `spaces` is room the caller keeps between calls.
bool SpaceWrittenAt(CObject3D* object, CAnimation* animation, CAnimStack* stack, uint32_t entry,
                    std::vector<CObject3D*>& spaces) {
  spaces.clear();
  object->GetAscendingSpacesAndAscendingSpacesConstraints(spaces, animation, stack->Time(entry));
  for (CObject3D* space : spaces) {
    if (!space || space->GetControllerIndex() < 0) continue;
    // A space of another character has no track of its own in this layer's list.
    CAnimTrackBase* track = space->GetTrack(stack);
    if (!track || track->GetTarget() != space) continue;
    if (Written(WrittenKeys(track), entry)) return true;
  }
  return false;
}

// Resets the track's update guard when the pass ends, whichever way it ends.
class UpdateGuard {
 public:
  explicit UpdateGuard(CAnimTrackIK_VK* track) : _track(track) {
    _track->SetUpdateGuard(CControllerIK::UpdateGuardRunning);
  }
  ~UpdateGuard() { _track->SetUpdateGuard(0); }
  UpdateGuard(const UpdateGuard&) = delete;
  UpdateGuard& operator=(const UpdateGuard&) = delete;

 private:
  CAnimTrackIK_VK* _track;
};

}  // namespace

CAnimTrackIK_VK* CControllerIK::IKTrackBeside(const CAnimTrackBase* track) const {
  return track ? GetIKTrack(track->GetAnimStack()) : nullptr;
}

// ---- The update pass ----

void CControllerIK::UpdateMRSKeyValue(CAnimTrackMRS* track) {
  auto* ik = dynamic_cast<CAnimTrackIK_VK*>(track);
  if (ik && ik->GetTarget() == this) {
    SubUpdate(track, false);
    return;
  }
  CController3D_IK_RF::UpdateMRSKeyValue(track);
}

void CControllerIK::SubUpdate(CAnimTrackMRS* track, bool fromResolve) {
  auto* ik = dynamic_cast<CAnimTrackIK_VK*>(track);
  if (!ik || ik->GetUpdateGuard() == UpdateGuardRunning) return;
  CAnimStack* stack = ik->GetAnimStack();
  if (!stack) return;
  const UpdateGuard guard(ik);
  // The pass writes key values only, never a key's space: each object's space at each key is
  // walked out once.
  const CSpaceLookupMemo spaces;
  const uint32_t pending = ik->GetUpdateRequests();

  std::vector<unsigned> dirty;
  WhoIsDirty(dirty, stack);
  const uint32_t count = static_cast<uint32_t>(dirty.size());
  const std::vector<uint32_t> keyRequests = ik->KeyUpdateRequests(ik->GetKeyCount());

  // What each key needs: the chain keys or the controller's key were written, or a request asks.
  std::vector<unsigned> actions(count, 0u);
  {
    KeyElementsAccessor keys(ik, CAnimTrackBase::__KeyList);
    for (uint32_t i = 0; i < count; ++i) {
      keys.MarkElement(i);
      const uint32_t requests = (i < keyRequests.size() ? keyRequests[i] : 0u) | pending;
      const CKeyIK* key = ik->GetKeyIK(i);
      const bool locked = key && key->IsLocked();
      const unsigned any = requests | dirty[i];
      const bool chainMoved = (any & (DirtyChain | DirtyRootSpace)) != 0;
      if (!(requests & RequestKeepController) && !fromResolve &&
          ((requests & RequestStringToController) || (!locked && chainMoved)))
        actions[i] |= ActionStringToController;
      if ((dirty[i] & DirtyController) || (chainMoved && locked)) actions[i] |= ActionSolve;
    }
  }

  CleanZeroScale(ik, actions);

  const CReferenceArray<CObject3D>& chain = GetJointsString();
  const size_t chainCount = chain.GetCount();
  // Keys short of reference records take the chain objects' rig keys, which nothing in the pass
  // writes: they are worked out at the first such key and copied into the others.
  std::vector<IKBaseRefInfo> defaults;
  bool haveDefaults = false;
  for (uint32_t i = 0; i < count; ++i) {
    {
      KeyElementsAccessor keys(ik, CAnimTrackBase::__KeyList);
      keys.MarkElement(i);
      CKeyIK* key = ik->GetKeyIK(i);
      if (key && key->RefArray.size() < chainCount) {
        const bool ours = key->GetTargetControllerIK() == this;
        if (ours && haveDefaults) {
          key->RefArray.resize(chainCount);
          for (size_t j = 0; j < chainCount; ++j)
            if (chain.GetAt(j)) key->RefArray[j] = defaults[j];
        } else {
          key->SetRefArrayDefaultValues();
          if (ours && key->RefArray.size() == chainCount) {
            defaults = key->RefArray;
            haveDefaults = true;
          }
        }
      }
    }
    StringToController(stack, i, actions[i]);
  }

  for (uint32_t i = 0; i < count; ++i) {
    if (!(actions[i] & ActionSolve)) continue;
    CKeyIK* key = ik->GetKeyIK(i);
    if (!key) continue;
    {
      KeyElementsAccessor keys(ik, CAnimTrackBase::__KeyList);
      keys.MarkElement(i);
      // A straight chain has no bending plane: its records are bent slightly first.
      if (IsAligned(key->RefArray)) {
        BindPoseAlignedArrayPriming(key->RefArray);
        if (IsAligned(key->RefArray)) ArbitraryAlignedArrayPriming(key->RefArray);
      }
    }
    Solve(ik, *key, i, key->Flags & CKeyIK::FlagKeepEndRotation);
    // The request to keep the end's rotation is served once.
    KeyElementsAccessor keys(ik, CAnimTrackBase::__KeyList);
    keys.MarkElement(i);
    if (CKeyIK* solved = ik->GetKeyIK(i)) solved->Flags &= ~CKeyIK::FlagKeepEndRotation;
  }

  UpdateRenderKeys(ik, actions);

  if (!fromResolve) {
    ik->ClearUpdateRequests();
    ik->ClearKeyUpdateRequests(ik->GetKeyCount());
    return;
  }
  // The keys just solved were not written by the user.
  ForgetChainKeysWritten(stack);
}

void CControllerIK::ForgetChainKeysWritten(CAnimStack* stack) {
  const CReferenceArray<CObject3D>& chain = GetJointsString();
  for (size_t j = 0; j < chain.GetCount(); ++j) {
    CAnimTrackMRS* chainTrack = MRSTrackOf(chain.GetAt(j), stack);
    if (!chainTrack) continue;
    std::vector<bool>* written = CUndoRedoManager::Get()->GetTrackElementsArray(
        chainTrack, CAnimTrackBase::__KeyList, CUndoRedoManager::LookOnly);
    if (written) written->assign(written->size(), false);
  }
}

void CControllerIK::WhoIsDirty(std::vector<unsigned>& dirty, CAnimStack* stack) {
  dirty.clear();
  CAnimTrackIK_VK* own = GetIKTrack(stack);
  if (!own) return;
  const std::vector<bool>* controllerKeys = WrittenKeys(own);
  std::vector<const std::vector<bool>*> chainKeys;
  const CReferenceArray<CObject3D>& chain = GetJointsString();
  for (size_t j = 0; j < chain.GetCount(); ++j)
    if (CAnimTrackMRS* track = MRSTrackOf(chain.GetAt(j), stack)) chainKeys.push_back(WrittenKeys(track));

  const uint32_t count = own->GetKeyCount();
  dirty.reserve(count);
  {
    // The controller's record is sized to its keys as the loop reads them.
    const KeyElementsAccessor keys(own, CAnimTrackBase::__KeyList);
    if (!controllerKeys) controllerKeys = keys.GetBits();
    for (uint32_t i = 0; i < count; ++i) {
      unsigned word = 0;
      if (Written(controllerKeys, i)) word |= DirtyController;
      for (const std::vector<bool>* written : chainKeys)
        if (Written(written, i)) word |= DirtyChain;
      dirty.push_back(word);
    }
  }

  // The spaces above the chain's root and above the controller are walked only at the keys whose
  // word they can still change: every reader takes DirtyRootSpace together with DirtyChain, and a
  // written space above the controller adds the DirtyController its written key already gave.
  CAnimation* animation = stack->GetAnimation();
  const uint32_t entries = std::min(count, stack->GetTimeArraySize());
  CObject3D* root = GetChainRootObject();
  std::vector<CObject3D*> spaces;
  for (uint32_t i = 0; i < entries; ++i) {
    if (root && !(dirty[i] & DirtyChain) && SpaceWrittenAt(root, animation, stack, i, spaces))
      dirty[i] |= DirtyRootSpace;
    if (!(dirty[i] & DirtyController) && SpaceWrittenAt(this, animation, stack, i, spaces))
      dirty[i] |= DirtyController;
  }
}

void CControllerIK::StringToController(CAnimStack* stack, unsigned keyIndex, unsigned actionWord) {
  if (!(actionWord & ActionStringToController)) return;
  CAnimTrackIK_VK* ik = GetIKTrack(stack);
  CObject3D* end = GetChainEndObject();
  if (!ik || !end || keyIndex >= stack->GetTimeArraySize() || !ik->GetKeyIK(keyIndex)) return;
  const int t = stack->Time(keyIndex);
  const CReferenceArray<CObject3D>& chain = GetJointsString();
  {
    KeyElementsAccessor keys(ik, CAnimTrackBase::__KeyList);
    keys.MarkElement(keyIndex);
    CKeyIK* key = ik->GetKeyIK(keyIndex);
    key->RefPoleAngle = key->PoleAngle;
    if (key->RefArray.size() < chain.GetCount()) key->RefArray.resize(chain.GetCount());
    for (size_t j = 0; j < chain.GetCount(); ++j) {
      CObject3D* object = chain.GetAt(j);
      if (!MRSTrackOf(object, stack)) continue;
      key->RefArray[j] = IKBaseRefInfo::FromKey(object->GetPartiallyMixedLTK(stack, t));
    }
  }
  // The controller's key that puts it where the chain's end is.
  const Mat4f endMatrix = end->GetPartiallyMixedCTT(stack, t).matrix;
  const Mat4f local = glm::inverse(GetPartiallyMixedTargetSpaceCTM(stack, t)) * endMatrix;
  KeyElementsAccessor keys(ik, CAnimTrackBase::__KeyList);
  keys.MarkElement(keyIndex);
  CKeyIK* key = ik->GetKeyIK(keyIndex);
  CMRSKey value = key->CKeyMRS::GetMRS();
  CMRSKey::ComputeKey(value, local, GetUsefulLTK(), TrackTypeMRS::AllTracksMRS);
  key->SetMRS(value);
}

Mat4f CControllerIK::GetPartiallyMixedTargetSpaceCTM(CAnimStack* stack, int time) {
  CAnimation* animation = stack ? stack->GetAnimation() : nullptr;
  CObject3D* space = GetSpaceFromFrame(animation, static_cast<unsigned>(time), nullptr);
  return space ? space->GetPartiallyMixedCTT(stack, time).matrix : Mat4f(1.f);
}

void CControllerIK::CleanZeroScale(CAnimTrackMRS* track, const std::vector<unsigned>& actionWords) {
  CAnimStack* stack = track ? track->GetAnimStack() : nullptr;
  if (!stack) return;
  std::vector<CObject3D*> group;
  GetFunctionalObjectsGroup(0, group);
  for (CObject3D* object : group) {
    CAnimTrackMRS* objectTrack = MRSTrackOf(object, stack);
    if (!objectTrack) continue;
    KeyElementsAccessor keys(objectTrack, CAnimTrackBase::__KeyList);
    for (uint32_t i = 0; i < actionWords.size() && i < objectTrack->GetKeyCount(); ++i) {
      if (!actionWords[i]) continue;
      keys.MarkElement(i);
      CKeyMRS* key = objectTrack->GetKeyMRS(i);
      if (!key) continue;
      CMRSKey value = key->CKeyMRS::GetMRS();
      bool changed = false;
      for (float* scale : {&value.scaleX, &value.scaleY, &value.scaleZ}) {
        if (*scale > -1e-5f && *scale < 1e-5f) {
          *scale = 0.001f;
          changed = true;
        }
      }
      if (!changed) continue;
      keys.MarkElement(i);
      key->SetMRS(value);
    }
  }
}

void CControllerIK::UpdateRenderKeys(CAnimTrackIK_VK* track, const std::vector<unsigned>& actionWords) {
  CAnimStack* stack = track ? track->GetAnimStack() : nullptr;
  CObject3D* end = GetChainEndObject();
  if (!stack || !end) return;
  const Mat4f offset = GetLeafToControllerBaseOffset();
  for (uint32_t i = 0; i < actionWords.size() && i < stack->GetTimeArraySize(); ++i) {
    if (!actionWords[i] || !track->GetKeyIK(i)) continue;
    const int t = stack->Time(i);
    const Mat4f endMatrix = end->GetPartiallyMixedCTT(stack, t).matrix;
    const Mat4f controllerMatrix = GetPartiallyMixedCTT(stack, t).matrix;
    KeyElementsAccessor keys(track, CAnimTrackBase::__KeyList);
    keys.MarkElement(i);
    track->GetKeyIK(i)->RenderKey = CMRSKey::Decompose(glm::inverse(endMatrix * offset) * controllerMatrix);
  }
}

// ---- Invalidation and notices ----

void CControllerIK::InvalidateAll(CAnimStack* stack) {
  CAnimation* animation = stack ? stack->GetAnimation() : nullptr;
  if (!animation || _invalidating) return;
  const int32_t index = GetControllerIndex();
  if (index < 0 || static_cast<size_t>(index) >= stack->GetTrackList()->size()) return;
  const CReferenceArray<CAnimStack>& stacks = animation->GetStackList();
  for (size_t s = 0; s < stacks.GetCount(); ++s)
    if (CAnimTrackIK_VK* track = GetIKTrack(stacks.GetAt(s))) InvalidateAll(track);
}

void CControllerIK::InvalidateAll(CAnimTrackIK_VK* track) {
  CAnimStack* stack = track ? track->GetAnimStack() : nullptr;
  if (!stack || _invalidating) return;
  const CReferenceArray<CObject3D>& chain = GetJointsString();
  // Marking a member already out of date does nothing: when every member below is, so is the whole
  // call. Each written IK track of a controller marks the tracks of all its layers, so in a step
  // that writes many layers the same marks come back once per layer.
  const auto stale = [](const CAnimTrackBase* marked, const CMemberAtomBase& member) {
    return marked->IsMemberInvalid(member);
  };
  bool allStale = stale(track, CAnimTrackBase::__KeyList) && stale(track, CAnimTrackBase::__TInList) &&
                  stale(track, CAnimTrackBase::__TOutList);
  for (size_t j = 0; allStale && j < chain.GetCount(); ++j)
    if (const CAnimTrackMRS* chainTrack = MRSTrackOf(chain.GetAt(j), stack))
      allStale = stale(chainTrack, CAnimTrackBase::__KeyList);
  if (allStale) return;
  // Each mark tells the marked track, whose notices come back here: they are left to this loop.
  _invalidating = true;
  track->InvalidateMember(CAnimTrackBase::__KeyList);
  track->InvalidateAllTangentMembers();
  for (size_t j = 0; j < chain.GetCount(); ++j)
    if (CAnimTrackMRS* chainTrack = MRSTrackOf(chain.GetAt(j), stack))
      chainTrack->InvalidateMember(CAnimTrackBase::__KeyList);
  _invalidating = false;
}

void CControllerIK::CleanAllConstrainedTracks(CAnimStack* stack) {
  const CReferenceArray<CObject3D>& chain = GetJointsString();
  for (size_t j = 0; j < chain.GetCount(); ++j)
    if (CAnimTrackMRS* chainTrack = MRSTrackOf(chain.GetAt(j), stack)) chainTrack->CleanCache();
}

void CControllerIK::OnKeyModified(CAnimTrackBase* track) {
  CController3D_IK_RF::OnKeyModified(track);
  if (track) InvalidateAll(track->GetAnimStack());
}

void CControllerIK::OnKeyChanged(CAnimTrackBase* track) {
  CController3D_IK_RF::OnKeyChanged(track);
  if (auto* ik = dynamic_cast<CAnimTrackIK_VK*>(track)) {
    bool cleaned = false;
    ik->CleanInterpolateCache(cleaned);
  }
}

void CControllerIK::OnCleanCache(CAnimTrackBase* track) {
  if (auto* ik = dynamic_cast<CAnimTrackIK_VK*>(track)) {
    bool cleaned = false;
    ik->CleanInterpolateCache(cleaned);
  }
}

void CControllerIK::OnConstrainedKeyModified(CAnimTrackBase* track) {
  if (track) InvalidateAll(track->GetAnimStack());
}

void CControllerIK::OnConstrainedKeyChanged(CAnimTrackBase* track) {
  if (CAnimTrackIK_VK* ik = IKTrackBeside(track)) {
    bool cleaned = false;
    ik->CleanInterpolateCache(cleaned);
  }
}

// ---- Answers to the chain objects' tracks ----

bool CControllerIK::ConstrainsKey(CAnimTrackBase* track, unsigned key) const {
  const CAnimTrackIK_VK* ik = IKTrackBeside(track);
  const CKeyIK* ikKey = ik ? ik->GetKeyIK(key) : nullptr;
  return ikKey && ikKey->IsLocked();
}

bool CControllerIK::OverrideConstrainedInterpolate(CAnimTrackBase* track, int key) {
  const CAnimTrackIK_VK* ik = IKTrackBeside(track);
  if (!ik || key < 0) return false;
  const auto locked = [&](uint32_t index) {
    const CKeyIK* ikKey = ik->GetKeyIK(index);
    return ikKey && ikKey->IsLocked();
  };
  const uint32_t n = ik->GetKeyCount();
  const uint32_t k = static_cast<uint32_t>(key);
  // The last entry (or beyond) answers alone; otherwise both ends of the interval must be locked,
  // the interval closing the layer ending on key 0.
  if (n == 0 || k >= n - 1) return locked(k);
  return locked(k) && locked((k + 1) % (n - 1));
}

void CControllerIK::ForceCacheComputation(CAnimTrackBase* track) {
  if (CAnimTrackIK_VK* ik = IKTrackBeside(track)) ik->GetCache(ik->GetAnimStack());
}

bool CControllerIK::ComputeConstrainedOverride(CAnimTrackBase* track, std::vector<CMRSKey>& values) {
  CAnimTrackIK_VK* ik = IKTrackBeside(track);
  const CObject3D* target = track ? track->GetTarget() : nullptr;
  if (!ik || !target) return false;
  const CReferenceArray<CObject3D>& chain = GetJointsString();
  for (size_t j = 0; j < chain.GetCount(); ++j) {
    if (chain.GetAt(j) != target) continue;
    ik->ComputeStringOverride(static_cast<unsigned>(j), values);
    return true;
  }
  return false;
}

// ---- Forcing the controller onto its chain ----

void CControllerIK::OnReorient() {
  CCharacter* character = CCharacter::FindCharacter(this);
  if (!character) return;
  std::vector<CAnimStack*> stacks;
  character->GetChildrenOfKindRec(stacks);
  for (CAnimStack* stack : stacks)
    if (CAnimTrackIK_VK* track = GetIKTrack(stack)) track->AddUpdateRequests(RequestStringToController);
}

void CControllerIK::SimulateFKOnChainRoot_MixerDialog(CAnimStack* stack) {
  CAnimTrackIK_VK* track = GetIKTrack(stack);
  if (!track) return;
  {
    KeyElementsAccessor keys(track, CAnimTrackBase::__KeyList);
    for (uint32_t i = 0; i < track->GetKeyCount(); ++i) keys.MarkElement(i);
  }
  track->AddUpdateRequests(RequestStringToController);
}

void CControllerIK::SimulateFKAndInvalidateKeylist(CAnimStack* stack) {
  CAnimTrackIK_VK* track = GetIKTrack(stack);
  if (!track) return;
  track->AddUpdateRequests(RequestStringToController);
  track->InvalidateMember(CAnimTrackBase::__KeyList);
}

bool CControllerIK::POAN_CreateSetupFunctionalGroupTracksAndKeys(CAnimTrackBase* newTrack,
                                                                 CAnimTrackBase* sourceTrack) {
  CController3D_IK_RF::POAN_CreateSetupFunctionalGroupTracksAndKeys(newTrack, sourceTrack);
  auto* track = dynamic_cast<CAnimTrackIK_VK*>(newTrack);
  if (!track) return true;
  const auto* source = dynamic_cast<const CAnimTrackIK_VK*>(sourceTrack);
  track->AddUpdateRequests(POANSetupRequests());
  KeyElementsAccessor keys(track, CAnimTrackBase::__KeyList);
  for (uint32_t i = 0; i < track->GetKeyCount(); ++i) {
    CKeyIK* key = track->GetKeyIK(i);
    if (!key) continue;
    keys.MarkElement(i);
    key->SetRefArrayDefaultValues();
    const CKeyIK* sourceKey = source ? source->GetKeyIK(i) : nullptr;
    if (sourceKey && sourceKey->IsLocked()) key->Flags |= CKeyIK::FlagLocked;
  }
  return true;
}
