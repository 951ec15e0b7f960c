// What a plain 3D object does for the key clipboard, the symmetrical-keys command and the mixer's
// merge of layers: which objects join a copy and what is copied, how a key becomes a mirrored
// change in character space and is written onto the symmetrical object in the mirrored space, and
// how merged keys are computed and written into a new track.

#include "scene/Object3D.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/ClipboardData.h"
#include "animation/KeyMRS.h"
#include "animation/LayerMixFn.h"
#include "animation/NodeMergeInfo.h"
#include "animation/SpaceSwitchingDialog.h"
#include "animation/StackKeyOperationsData.h"
#include "objectmodel/AccessorBase.h"
#include "scene/Character.h"
#include "scene/Controller3D.h"
#include "scene/MRSKey.h"
#include "scene/SymmetricalInfo.h"

#include <memory>

namespace {

using KeyElementsAccessor = CArrayAccessorTrackElements<CSmartPointer<CKeyBase>>;

CObject3D* Parent3D(const CObject3D* object) {
  CDataObject* parent = object->GetParent();
  return parent && parent->IsObject3D() ? static_cast<CObject3D*>(parent) : nullptr;
}

bool IsExactlyCharacter(const CDataObject* object) {
  return object && object->DataObjectRegVirtual() == CCharacter::ClassReg();
}

// Writes `space` as key `key`'s space without touching its value.
void SetKeySpace(CAnimTrackMRS* track, unsigned key, CObject3D* space) {
  CKeyMRS* stored = track->GetKeyMRS(key);
  if (!stored) return;
  {
    KeyElementsAccessor accessor(track, CAnimTrackBase::__KeyList);
    accessor.MarkElement(key);
    stored->SetSpace(space);
  }
  track->CleanCache();
}

}  // namespace

bool CObject3D::GetObjectsToClipboardCopy(std::set<CObject3D*>& objects, CAnimStack* stack) {
  CController3D* constraint = GetConstraint();
  if (constraint && HasLookAtTargetConstraint()) {
    // An animated camera asks nothing of its look-at target. A target left out of the copy must
    // not follow the camera when the copied keys are pasted back: its next update keeps its keys.
    if (!constraint->IsSelected()) constraint->SetIgnoreLookerPositionReplace(true);
  } else if (constraint && !constraint->GetObjectsToClipboardCopy(objects, stack)) {
    // Any other constraint decides whether its constrained object may join.
    return false;
  }
  objects.insert(this);
  return true;
}

void CObject3D::CopyClipboardKeyData(CClipboard::ObjectKeyData& data, const CClipboard::KeyData& request,
                                     const std::vector<uint8_t>& selection, CAnimTrackBase* track,
                                     CAnimStack* stack, int frame) {
  auto* mrs = dynamic_cast<CAnimTrackMRS*>(track);
  if (!mrs) return;
  data.kind = 0;
  if (request.gaps.empty()) {
    auto element = std::make_unique<ObjectKeyDataElementMRS>();
    element->value = *mrs->GetInterpolValue(stack, frame);
    element->space = GetSpaceFromFrameFromParticularStack(stack ? stack->GetAnimation() : nullptr,
                                                          static_cast<unsigned>(std::max(frame, 0)), stack);
    data.AddElement(element.release());
    return;
  }
  CObject3D* parent = Parent3D(this);
  // The last selection entry is the closing entry of the layer, which is no key.
  for (size_t key = 0; key + 1 < selection.size() && key < mrs->GetKeyCount(); ++key) {
    if (!selection[key]) continue;
    const CKeyMRS* stored = mrs->GetKeyMRS(static_cast<uint32_t>(key));
    if (!stored) continue;
    auto element = std::make_unique<ObjectKeyDataElementMRS>();
    element->value = stored->GetMRS();
    element->space = stored->GetSpace() == parent ? nullptr : stored->GetSpace();
    data.AddElement(element.release());
  }
}

void CObject3D::CopyInfosToMirror(std::vector<SymmetricalInfo>& infos, CAnimStack* stack,
                                  CAnimTrackBase* track, std::vector<Controller3DInfo>&,
                                  const std::vector<unsigned>& keyIndices, const CMRSKey& parentReference,
                                  const CMRSKey& inverseOwnReference, const CCharacter* character,
                                  const CMirrorMatch& match, bool mirror) {
  if (infos.empty()) return;
  SymmetricalInfo& info = infos.back();
  info.controllerFlag = 0;
  const size_t count = keyIndices.size();
  info.ownSpaces.assign(count, nullptr);
  info.mirroredSpaces.assign(count, nullptr);
  info.channelValues.assign(count, std::vector<float>());
  info.crossing.assign(count, false);
  info.spaceMirrored.assign(count, false);
  info.parentNearCharacter.assign(count, false);
  info.ownSpaceIsParent.assign(count, true);
  info.targetSpaceIsParent.assign(count, true);
  for (size_t i = 0; i < count; ++i)
    CopyInfoKeyToMirror(info, stack, track, static_cast<unsigned>(i), keyIndices[i], parentReference,
                        inverseOwnReference, character, match, mirror);
}

void CObject3D::CopyInfoKeyToMirror(SymmetricalInfo& info, CAnimStack* stack, CAnimTrackBase* track,
                                    unsigned i, unsigned keyIndex, const CMRSKey& parentReference,
                                    const CMRSKey& inverseOwnReference, const CCharacter* character,
                                    const CMirrorMatch& match, bool mirror) {
  auto* mrs = dynamic_cast<CAnimTrackMRS*>(track);
  if (!stack || !mrs || i >= info.channelValues.size() || keyIndex >= mrs->GetKeyCount() ||
      keyIndex >= stack->GetTimeArray().size())
    return;
  CAnimation* animation = stack->GetAnimation();
  const unsigned time = static_cast<unsigned>(std::max(stack->GetTimeArray()[keyIndex].Time, 0));
  CObject3D* parent = Parent3D(this);

  CObject3D* space = GetSpaceFromFrameFromParticularStack(animation, time, stack);
  info.ownSpaces[i] = space;
  info.ownSpaceIsParent[i] = space == parent;
  CObject3D* target = character ? character->FindSymmetrical(this, match) : nullptr;
  if (!target) target = this;
  info.targetSpaceIsParent[i] =
      target->GetSpaceFromFrameFromParticularStack(animation, time, stack) == Parent3D(target);
  const bool crossing = target != this && mirror;
  info.crossing[i] = crossing;
  CObject3D* mirrored = character && space ? character->FindSymmetrical(space, match) : nullptr;
  info.mirroredSpaces[i] = mirrored;
  const bool spaceMirrored = mirrored && mirrored != space;
  info.spaceMirrored[i] = spaceMirrored;
  const bool parentNearCharacter =
      IsExactlyCharacter(GetParent()) || (GetParent() && IsExactlyCharacter(GetParent()->GetParent()));
  info.parentNearCharacter[i] = parentNearCharacter;

  // The same space mirrored in place is kept; a space mirrored across sides next to the character
  // is set directly. Otherwise the values are read relative to the parent.
  const bool keep = spaceMirrored && !crossing;
  const bool cross = crossing && spaceMirrored && parentNearCharacter;
  const bool throughParent = !keep && !cross && space != parent;
  // Conversions keep the object's global transform at the key and read the key's own space as the
  // one it leaves.
  if (throughParent)
    CSpaceSwitchingDialog::ModifySpaceSwitchingSpace(parent, {keyIndex}, {mrs}, nullptr, true, nullptr);

  CMRSKey value;
  if (!ComputeKeyInfoForController3DChainRelatedPosition_MirroringAndCopyPasteChain(value, stack, keyIndex))
    value = mrs->GetKeyMRS(keyIndex)->GetMRS();
  CMRSKey local;
  local.Compose(GetRefPoseLTK(), value);
  // The key's change from the reference pose, in character space.
  const CMRSKey change = Multiply(Multiply(parentReference, local), inverseOwnReference);
  std::vector<float>& values = info.channelValues[i];
  values.clear();
  change.ConvertToChannelValues(values);
  if ((mirror || cross) && !keep && values.size() >= 6) {
    // Reflection across the character's YZ plane.
    values[0] = -values[0];
    values[4] = -values[4];
    values[5] = -values[5];
  }
  if (throughParent)
    CSpaceSwitchingDialog::ModifySpaceSwitchingSpace(space, {keyIndex}, {mrs}, nullptr, true, nullptr);
}

void CObject3D::ApplyMirrorSelectedKeysToSymmetricalObject(
    const SymmetricalInfo& info, CAnimStack* stack, CAnimTrackBase* targetTrack,
    const std::vector<Controller3DInfo>&, const std::vector<unsigned>& keyIndices, unsigned channelMask,
    const CMRSKey& targetReferenceLTK, const CMRSKey& targetReference,
    const CMRSKey& inverseTargetParentReference, CObject3D*) {
  auto* mrs = dynamic_cast<CAnimTrackMRS*>(targetTrack);
  if (!mrs) return;
  for (size_t i = 0; i < keyIndices.size(); ++i)
    ApplyMirrorKeyToSymmetricalObject(info, stack, mrs, static_cast<unsigned>(i), keyIndices[i], channelMask,
                                      targetReferenceLTK, targetReference, inverseTargetParentReference);
}

void CObject3D::ApplyMirrorKeyToSymmetricalObject(const SymmetricalInfo& info, CAnimStack* stack,
                                                  CAnimTrackMRS* targetTrack, unsigned i, unsigned keyIndex,
                                                  unsigned channelMask, const CMRSKey& targetReferenceLTK,
                                                  const CMRSKey& targetReference,
                                                  const CMRSKey& inverseTargetParentReference) {
  const size_t entries = info.channelValues.size();
  if (!targetTrack || i >= entries || keyIndex >= targetTrack->GetKeyCount() ||
      info.ownSpaces.size() < entries || info.mirroredSpaces.size() < entries ||
      info.crossing.size() < entries || info.spaceMirrored.size() < entries ||
      info.parentNearCharacter.size() < entries || info.ownSpaceIsParent.size() < entries ||
      info.targetSpaceIsParent.size() < entries || info.channelValues[i].size() < 9)
    return;
  const bool keep = info.spaceMirrored[i] && !info.crossing[i];
  const bool direct = info.crossing[i] && info.spaceMirrored[i] && info.parentNearCharacter[i];
  // Conversions read the key's own space as the one it leaves; a null space is the target's parent.
  if (!keep && !direct && !info.targetSpaceIsParent[i])
    CSpaceSwitchingDialog::ModifySpaceSwitchingSpace(nullptr, {keyIndex}, {targetTrack}, nullptr, true,
                                                     nullptr);

  // Back from the character-space change to the target's local key, relative to its reference
  // local key.
  const CMRSKey local =
      Multiply(inverseTargetParentReference,
               Multiply(CMRSKey::BuildFromChannelValues(info.channelValues[i]), targetReference));
  CMRSKey relative;
  CMRSKey::ComputeKey(relative, local, targetReferenceLTK, TrackTypeMRS::AllTracksMRS);

  std::vector<float> merged;
  std::vector<float> mirrored;
  targetTrack->GetKeyMRS(keyIndex)->GetMRS().ConvertToChannelValues(merged);
  relative.ConvertToChannelValues(mirrored);
  for (unsigned channel = 0; channel < 9 && channel < merged.size() && channel < mirrored.size(); ++channel)
    if (channelMask & (1u << channel)) merged[channel] = mirrored[channel];
  CMRSKey key = CMRSKey::BuildFromChannelValues(merged);
  DeduceKeyInfoForController3DChainRelatedPosition_MirroringAndCopyPasteChain(key, stack, keyIndex);
  {
    KeyElementsAccessor accessor(targetTrack, CAnimTrackBase::__KeyList);
    accessor.MarkElement(keyIndex);
    targetTrack->GetKeyMRS(keyIndex)->SetMRS(key);
  }
  targetTrack->CleanCache();

  if (info.ownSpaceIsParent[i]) return;
  if (direct)
    SetKeySpace(targetTrack, keyIndex, info.mirroredSpaces[i]);
  else if (keep)
    SetKeySpace(targetTrack, keyIndex, info.ownSpaces[i]);
  else
    CSpaceSwitchingDialog::ModifySpaceSwitchingSpace(info.mirroredSpaces[i], {keyIndex}, {targetTrack},
                                                     nullptr, true, nullptr);
}

void CObject3D::Mixer_ComputeRelativeMixedKeys(NodeMergeInfo*& info, const std::set<int>& frames,
                                               CAnimation* animation,
                                               const std::vector<const CAnimStack*>& stacks) {
  if (!info) return;
  info->keys.resize(frames.size());
  size_t j = 0;
  for (int frame : frames)
    info->keys[j++] = CLayerMixFn::ComputeRelativeMixedMRSKey(this, animation, stacks, frame);
}

bool CObject3D::Mixer_Merge(NodeMergeInfo* info, const std::set<int>& frames, CAnimStack* target) {
  const std::unique_ptr<NodeMergeInfo> owned(info);
  if (!target || !info) return false;
  CAnimTrackBase* track = CreateTrack(target);
  auto* mrs = dynamic_cast<CAnimTrackMRS*>(track);
  if (!mrs) {
    // A track of another kind cannot take move/rotate/scale keys: it is not left in the layer, nor
    // left over when it never found a place there.
    if (track) {
      if (track->IsInDocument())
        track->Erase();
      else
        track->Destroy();
    }
    return false;
  }
  SetMemberValue(mrs, CAnimTrackBase::__ChannelMask, info->channelMask);
  {
    KeyElementsAccessor accessor(mrs, CAnimTrackBase::__KeyList);
    const size_t count = std::min<size_t>({frames.size(), info->keys.size(), mrs->GetKeyCount()});
    for (size_t j = 0; j < count; ++j) {
      accessor.MarkElement(static_cast<uint32_t>(j));
      mrs->GetKeyMRS(static_cast<uint32_t>(j))->SetMRS(info->keys[j]);
    }
  }
  mrs->CleanCache();
  return true;
}
