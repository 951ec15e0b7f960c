#include "rig/AnimTrackIK_VK.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/KeyIndexRules.h"
#include "animeditors/ObjectKeyDataElementIK.h"
#include "app/preferences/TransformPreferences.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "rig/ControllerIK.h"
#include "rig/KeyIK.h"
#include "rig/TangentInfoListIK.h"
#include "scene/Object3D.h"

POM_DATA_OBJECT_CLASS(CAnimTrackIK_VK, CAnimTrackController3D_IK_RF, "AnimTrackIK", 0, "");

namespace {

using KeyListAccessor = CArrayElementsAccessor<CSmartPointer<CKeyBase>>;
using KeyElementsAccessor = CArrayAccessorTrackElements<CSmartPointer<CKeyBase>>;
using TangentListAccessor = CArrayElementsAccessor<CSmartPointer<CTangentInfoListBase>>;

// The editors show angles in degrees; keys hold radians.
constexpr float kRadToDeg = 57.29578f;
constexpr float kDegToRad = 0.017453292f;

CKeyIK* AsKeyIK(const CSmartPointer<CKeyBase>& key) {
  CKeyBase* pointee = key.Get();
  return CAnimTrackMRS::IsKeyOfKind(pointee, CKeyIK::SmartStructReg()) ? static_cast<CKeyIK*>(pointee)
                                                                       : nullptr;
}

CKeyIK* NewKeyIK() {
  return static_cast<CKeyIK*>(CKeyIK::SmartStructReg()->CreateValue());
}

CTangentInfoListBase* NewTangentInfoListIK() {
  return static_cast<CTangentInfoListBase*>(CTangentInfoListIK::SmartStructReg()->CreateValue());
}

float AngleOf(const CKeyIK& key, unsigned channel) {
  float value = 0.f;
  key.GetAngle(channel, value);
  return value;
}

}  // namespace

CAnimTrackIK_VK::CAnimTrackIK_VK() = default;

CAnimTrackIK_VK::~CAnimTrackIK_VK() = default;

CKeyIK* CAnimTrackIK_VK::GetKeyIK(uint32_t key) const {
  return key < GetKeyList().size() ? AsKeyIK(GetKeyList()[key]) : nullptr;
}

CControllerIK* CAnimTrackIK_VK::GetControllerIK() const {
  return dynamic_cast<CControllerIK*>(GetTarget());
}

std::vector<CObject3D*> CAnimTrackIK_VK::ChainObjects() const {
  std::vector<CObject3D*> chain;
  if (const CControllerIK* controller = GetControllerIK()) {
    const CReferenceArray<CObject3D>& joints = controller->GetJointsString();
    for (size_t i = 0; i < joints.GetCount(); ++i)
      if (CObject3D* object = joints.GetAt(i)) chain.push_back(object);
  }
  return chain;
}

std::vector<bool> CAnimTrackIK_VK::ChainMask() const {
  const std::vector<CObject3D*> chain = ChainObjects();
  std::vector<bool> mask;
  for (size_t i = 0; i + 1 < chain.size(); ++i)
    mask.push_back(
        (chain[i]->GetFlags() & (CObject3D::FlagCompensateScale | CObject3D::FlagCompensateScaleToo)) == 0);
  return mask;
}

std::vector<unsigned> CAnimTrackIK_VK::AngleChannels() const {
  std::set<unsigned> indices;
  GetChannelIndicesFromChannelFlag(indices, true, TrackTypeIK_RF::AllTracksAngle);
  return std::vector<unsigned>(indices.begin(), indices.end());
}

int CAnimTrackIK_VK::KeyIndex(int position) const {
  const CAnimStack* stack = GetAnimStack();
  const size_t n = stack ? stack->GetTimeArraySize() : GetKeyCount();
  return static_cast<int>(
      ConvertPotentialOutsideToInsideArrayKeyIndex(position, n, stack && stack->IsLooping()));
}

int CAnimTrackIK_VK::KeyTime(int position) const {
  const CAnimStack* stack = GetAnimStack();
  if (!stack || stack->GetTimeArraySize() == 0) return 0;
  const int n = static_cast<int>(stack->GetTimeArraySize());
  if (n < 2) return stack->Time(0);
  if (!stack->IsLooping()) return stack->Time(static_cast<uint32_t>(KeyIndex(position)));
  // A looping layer: positions past either end lie whole loop lengths away.
  const int keys = n - 1;
  const int length = stack->Time(static_cast<uint32_t>(n - 1)) - stack->Time(0);
  const int loops = position >= 0 ? position / keys : -((keys - 1 - position) / keys);
  return stack->Time(static_cast<uint32_t>(position - loops * keys)) + loops * length;
}

// ---- Creation, copy and re-targeting ----

void CAnimTrackIK_VK::InitListsOrNotAndSetDefaultValues(bool create, uint32_t first, uint32_t count) {
  CControllerIK* controller = GetControllerIK();
  if (create) {
    // Every entry written here is announced first: the undo step keeps only those.
    TangentListAccessor tangents(this, __TangentInfoArray);
    KeyElementsAccessor keys(this, __KeyList);
    KeyListAccessor in(this, __TInList);
    KeyListAccessor out(this, __TOutList);
    for (uint32_t i = first; i < first + count && i < keys.Array().size(); ++i) {
      keys.MarkElement(i);
      in.MarkElement(i);
      out.MarkElement(i);
      tangents.MarkElement(i);
      keys.Array()[i].Reset(NewKeyIK());
      if (i < in.Array().size()) in.Array()[i].Reset(NewKeyIK());
      if (i < out.Array().size()) out.Array()[i].Reset(NewKeyIK());
      if (i < tangents.Array().size()) tangents.Array()[i].Reset(NewTangentInfoListIK());
    }
  }
  CAnimTrackController3D_IK_RF::InitListsOrNotAndSetDefaultValues(false, first, count);
  {
    KeyElementsAccessor keys(this, __KeyList);
    KeyListAccessor in(this, __TInList);
    KeyListAccessor out(this, __TOutList);
    for (uint32_t i = first; i < first + count && i < keys.Array().size(); ++i) {
      keys.MarkElement(i);
      if (CKeyIK* key = AsKeyIK(keys.Array()[i])) key->SetTargetControllerIK(controller);
      if (i < in.Array().size())
        if (CKeyIK* key = AsKeyIK(in.Array()[i])) {
          in.MarkElement(i);
          key->SetTargetControllerIK(controller);
        }
      if (i < out.Array().size())
        if (CKeyIK* key = AsKeyIK(out.Array()[i])) {
          out.MarkElement(i);
          key->SetTargetControllerIK(controller);
        }
    }
  }
  // The angle channels' tangent types, in and out, after the move/rotate/scale defaults (which set
  // every channel of a list to the controller's default tangent type).
  const uint32_t type = static_cast<uint32_t>(controller ? controller->GetDefaultAngleTangentType() : 3);
  const std::vector<unsigned> channels = AngleChannels();
  if (channels.empty() || count == 0) return;
  TangentListAccessor tangents(this, __TangentInfoArray);
  for (uint32_t i = first; i < first + count && i < tangents.Array().size(); ++i) {
    CTangentInfoListBase* list = tangents.Array()[i].Get();
    if (!list) continue;
    tangents.MarkElement(i);
    if (list->TangentInfoChannels.size() <= channels.back())
      list->TangentInfoChannels.resize(channels.back() + 1);
    for (unsigned channel : channels) {
      CTangentInfo& info = list->TangentInfoChannels[channel];
      info.TangentMode = (info.TangentMode & ~0xFFu) | ((type & 0xFu) * 0x11u);
    }
  }
}

void CAnimTrackIK_VK::PointKeysAt(CControllerIK* controller) {
  {
    KeyElementsAccessor keys(this, __KeyList);
    for (uint32_t i = 0; i < keys.Array().size(); ++i)
      if (CKeyIK* key = AsKeyIK(keys.Array()[i])) {
        keys.MarkElement(i);
        key->SetTargetControllerIK(controller);
      }
  }
  for (const CMemberArrayStructAtom<CSmartPointer<CKeyBase>>* member : {&__TInList, &__TOutList}) {
    KeyListAccessor tangents(this, *member);
    for (uint32_t i = 0; i < tangents.Array().size(); ++i)
      if (CKeyIK* key = AsKeyIK(tangents.Array()[i])) {
        tangents.MarkElement(i);
        key->SetTargetControllerIK(controller);
      }
  }
}

void CAnimTrackIK_VK::OnAfterCopy(const CDataObject* source) {
  CAnimTrackController3D_IK_RF::OnAfterCopy(source);
  PointKeysAt(GetControllerIK());
}

void CAnimTrackIK_VK::ChangeTarget(CObject3D* target) {
  CAnimTrackController3D_IK_RF::ChangeTarget(target);
  PointKeysAt(dynamic_cast<CControllerIK*>(target));
}

void CAnimTrackIK_VK::SetupAdditionalInfo(CDataObject* stack, CObject3D* target) {
  CAnimTrackController3D_IK_RF::SetupAdditionalInfo(stack, target);
  uint32_t mask = GetChannelMask() | TrackTypeIK_RF::PoleAngle;
  if (target) target->UpdateAvailableTrackMask(mask);
  SetMemberValue(this, __ChannelMask, mask);
  AddUpdateRequests(0x20);
}

// ---- Member upkeep ----

void CAnimTrackIK_VK::OnMemberChanged(const CAtom& name, CChunk* oldValue) {
  CAnimTrackController3D_IK_RF::OnMemberChanged(name, oldValue);
  bool cleaned = false;
  CleanInterpolateCache(cleaned);
}

void CAnimTrackIK_VK::OnMemberModified(const CAtom& name) {
  CAnimTrackController3D_IK_RF::OnMemberModified(name);
  // Through the chain controllers' base, whose overload takes the stack.
  if (CController3D_IK_RF* controller = GetControllerIK()) controller->InvalidateAll(GetAnimStack());
}

void CAnimTrackIK_VK::UpdateMemberValue(const CMemberAtomBase& member) {
  CAnimTrackController3D_IK_RF::UpdateMemberValue(member);
  // The move/rotate/scale recomputation of "TInList" rewrites "TOutList" too and leaves it current:
  // both lists' angles are recomputed with it.
  if (&member == &__TInList) {
    UpdateMemberValueAnglesTangent(true);
    UpdateMemberValueAnglesTangent(false);
  } else if (&member == &__TOutList) {
    UpdateMemberValueAnglesTangent(false);
  }
}

// ---- Locks ----

bool CAnimTrackIK_VK::IsLockedKey(int key) const {
  const CKeyIK* ik = key >= 0 ? GetKeyIK(static_cast<uint32_t>(key)) : nullptr;
  return ik && ik->IsLocked();
}

bool CAnimTrackIK_VK::OverrideInterpolate(int key) const {
  const int n = static_cast<int>(GetKeyCount());
  const int c = n - 1;
  if (key >= c) return IsLockedKey(key);
  if (!IsLockedKey(key)) return false;
  return IsLockedKey((key + 1) % c);
}

bool CAnimTrackIK_VK::IsLockedAtFrame(int frame) const {
  const CAnimStack* stack = GetAnimStack();
  if (!stack) return false;
  uint32_t lower = 0;
  uint32_t upper = 0;
  bool outside = false;
  stack->FrameToKeyIndex(frame, lower, upper, outside);
  if (lower == upper && !outside) return IsLockedKey(static_cast<int>(lower));
  return OverrideInterpolate(static_cast<int>(lower));
}

// ---- Update bookkeeping ----

void CAnimTrackIK_VK::SetKeyUpdateRequest(uint32_t key, uint32_t request) {
  std::vector<uint32_t>& words = KeyUpdateRequests(GetKeyCount());
  if (key < words.size()) words[key] |= request;
}

std::vector<uint32_t>& CAnimTrackIK_VK::KeyUpdateRequests(uint32_t keyCount) {
  _keyUpdateRequests.resize(keyCount, 0u);
  return _keyUpdateRequests;
}

void CAnimTrackIK_VK::ClearKeyUpdateRequests(uint32_t keyCount) {
  _keyUpdateRequests.assign(keyCount, 0u);
}

// ---- Channels for the editors ----

unsigned CAnimTrackIK_VK::GetAllTracksMask() const {
  return TrackTypeMRS::AllTracksMRS | TrackTypeIK_RF::PoleAngle;
}

void CAnimTrackIK_VK::GetChannelIndicesFromChannelFlag(std::set<unsigned>& indices, bool includeMRS,
                                                       unsigned flags) const {
  if (includeMRS) CAnimTrackController3D_IK_RF::GetChannelIndicesFromChannelFlag(indices, true, flags);
  if (flags & TrackTypeIK_RF::PoleAngle) indices.insert(TrackTypeIndexIK_RF::PoleAngle);
}

void CAnimTrackIK_VK::ConvertKeyToChannelValues(int key, std::vector<float>& values) const {
  CAnimTrackController3D_IK_RF::ConvertKeyToChannelValues(key, values);
  const CKeyIK* ik = key >= 0 ? GetKeyIK(static_cast<uint32_t>(key)) : nullptr;
  if (!ik) return;
  for (unsigned channel : AngleChannels()) values.push_back(AngleOf(*ik, channel) * kRadToDeg);
}

void CAnimTrackIK_VK::BuildKeyFromChannelValues(int key, const std::vector<float>& values) {
  CAnimTrackController3D_IK_RF::BuildKeyFromChannelValues(key, values);
  if (key < 0 || !GetKeyIK(static_cast<uint32_t>(key))) return;
  KeyElementsAccessor accessor(this, __KeyList);
  accessor.MarkElement(static_cast<uint32_t>(key));
  CKeyIK* ik = GetKeyIK(static_cast<uint32_t>(key));
  for (unsigned channel : AngleChannels())
    if (channel < values.size()) ik->SetAngle(channel, values[channel] * kDegToRad);
}

void CAnimTrackIK_VK::ConvertTangentKeyToChannelValues(int key, bool in, std::vector<float>& values) const {
  // The base brings the tangent lists up to date, the angle tangents with them.
  CAnimTrackController3D_IK_RF::ConvertTangentKeyToChannelValues(key, in, values);
  if (key < 0) return;
  const CKeyMRS* tangent =
      in ? GetTInKey(static_cast<uint32_t>(key)) : GetTOutKey(static_cast<uint32_t>(key));
  const auto* ik = dynamic_cast<const CKeyIK*>(tangent);
  if (!ik) return;
  for (unsigned channel : AngleChannels()) values.push_back(AngleOf(*ik, channel) * kRadToDeg);
}

void CAnimTrackIK_VK::BuildTangentKeyFromChannelValues(int key, bool in, const std::vector<float>& values) {
  CAnimTrackController3D_IK_RF::BuildTangentKeyFromChannelValues(key, in, values);
  if (key < 0) return;
  KeyListAccessor accessor(this, in ? __TInList : __TOutList);
  if (static_cast<size_t>(key) >= accessor.Array().size()) return;
  CKeyIK* ik = AsKeyIK(accessor.Array()[static_cast<size_t>(key)]);
  if (!ik) return;
  accessor.MarkElement(static_cast<uint32_t>(key));
  for (unsigned channel : AngleChannels())
    if (channel < values.size()) ik->SetAngle(channel, values[channel] * kDegToRad);
}

void CAnimTrackIK_VK::GetAnglesValues(int key, std::vector<float>& values) const {
  const std::vector<unsigned> channels = AngleChannels();
  values.assign(channels.size(), 0.f);
  const CKeyIK* ik = key >= 0 ? GetKeyIK(static_cast<uint32_t>(key)) : nullptr;
  if (!ik) return;
  for (size_t i = 0; i < channels.size(); ++i) values[i] = AngleOf(*ik, channels[i]);
}

bool CAnimTrackIK_VK::SetAngleValue(unsigned channel, int key, float value) {
  if (channel != TrackTypeIndexIK_RF::PoleAngle || key < 0 || !GetKeyIK(static_cast<uint32_t>(key)))
    return false;
  KeyElementsAccessor accessor(this, __KeyList);
  accessor.MarkElement(static_cast<uint32_t>(key));
  GetKeyIK(static_cast<uint32_t>(key))->SetAngle(channel, value);
  return true;
}

// ---- Clipboard ----

void CAnimTrackIK_VK::CopyObjectKeyDataElementBase(int frame, ObjectKeyDataElementBase*& element,
                                                   bool& created) {
  if (!created) {
    element = new ObjectKeyDataElementIK;
    created = true;
  }
  CAnimTrackController3D_IK_RF::CopyObjectKeyDataElementBase(frame, element, created);
  auto* ik = dynamic_cast<ObjectKeyDataElementIK*>(element);
  if (!ik) return;
  CAnimStack* stack = GetAnimStack();
  ik->poleAngle = 0.f;
  ik->flag = 0;
  CControllerIK* controller = GetControllerIK();
  if (!stack || !controller) return;
  ik->poleAngle = controller->GetInterpolValueAngle(TrackTypeIndexIK_RF::PoleAngle, stack, frame);
  ik->flag = IsLockedAtFrame(frame) ? 1 : 0;
  // The element carries the controller's own local value in this layer at that frame.
  CMRSKey value = ik->value;
  CMRSKey::ComputeKey(value, controller->GetLTKInterpol(stack, frame), controller->GetUsefulLTK(),
                      TrackTypeMRS::AllTracksMRS);
  ik->value = value;
}

void CAnimTrackIK_VK::PasteObjectKeyDataElementBase(unsigned key, const ObjectKeyDataElementBase* element,
                                                    unsigned channelMask, bool deduce) {
  CControllerIK* controller = GetControllerIK();
  if (!controller) {
    CAnimTrackController3D_IK_RF::PasteObjectKeyDataElementBase(key, element, channelMask, deduce);
    return;
  }
  if (!GetKeyIK(key)) return;
  const auto* ik = dynamic_cast<const ObjectKeyDataElementIK*>(element);
  // The pole angle only when the paste carries its channel: a paste of other channels leaves it.
  if (channelMask & TrackTypeIK_RF::PoleAngle)
    SetAngleValue(TrackTypeIndexIK_RF::PoleAngle, static_cast<int>(key), ik ? ik->poleAngle : 0.f);

  const std::vector<CObject3D*> chain = ChainObjects();
  {
    KeyElementsAccessor accessor(this, __KeyList);
    accessor.MarkElement(key);
    CKeyIK* target = GetKeyIK(key);
    if (target->RefArray.size() < controller->GetJointsString().GetCount() || !deduce) {
      std::vector<CMRSKey> current;
      if (CAnimStack* stack = GetAnimStack())
        for (CObject3D* object : chain) current.push_back(object->GetLTK(stack, key));
      target->SetRefArrayCurrentValues(current);
    }
    const auto* controllerElement = dynamic_cast<const ObjectKeyDataElementController*>(element);
    if (controllerElement && controllerElement->flag) {
      target->RefPoleAngle = target->PoleAngle;
      target->Flags |= CKeyIK::FlagLocked;
    } else {
      target->Flags &= ~uint32_t(CKeyIK::FlagLocked);
    }
  }
  if (channelMask & TrackTypeMRS::AllTracksMRS) {
    SetKeyUpdateRequest(key, 0x100);
    CAnimTrackController3D_IK_RF::PasteObjectKeyDataElementBase(key, element, channelMask, deduce);
  } else {
    SetKeyUpdateRequest(key, 0x20);
  }
}

void CAnimTrackIK_VK::PasteClipboardKey(unsigned key, const ObjectKeyDataElementBase* element,
                                        unsigned channelMask, unsigned kind) {
  if (!GetKeyIK(key)) {
    CAnimTrackController3D_IK_RF::PasteClipboardKey(key, element, channelMask, kind);
    return;
  }
  const uint32_t before = GetKeyIK(key)->Flags;
  CAnimTrackController3D_IK_RF::PasteClipboardKey(key, element, channelMask, kind);
  // Without a transform preference node the lock is not carried over.
  const CTransformPreferences* preferences = CTransformPreferences::Find();
  const bool carryLock = preferences && preferences->GetCopyPasteIKColor();
  const auto* controllerElement = dynamic_cast<const ObjectKeyDataElementController*>(element);
  const bool locked =
      carryLock ? controllerElement && controllerElement->flag : (before & CKeyIK::FlagLocked) != 0;
  KeyElementsAccessor accessor(this, __KeyList);
  accessor.MarkElement(key);
  CKeyIK* target = GetKeyIK(key);
  if (locked)
    target->Flags |= CKeyIK::FlagLocked;
  else
    target->Flags &= ~uint32_t(CKeyIK::FlagLocked);
}

// ---- Reset, mixer and Spinner ----

bool CAnimTrackIK_VK::ResetChannel(unsigned /*channel*/, CAnimTrackBase* source, unsigned value,
                                   const std::vector<uint8_t>& keyMask) {
  CAnimTrackBase* track = source ? source : this;
  CAnimStack* stack = track->GetAnimStack();
  auto* controller = dynamic_cast<CControllerIK*>(track->GetTarget());
  {
    KeyElementsAccessor accessor(this, __KeyList);
    for (uint32_t i = 0; i < keyMask.size() && i < GetKeyCount(); ++i) {
      if (!keyMask[i]) continue;
      CKeyIK* key = GetKeyIK(i);
      if (!key) continue;
      accessor.MarkElement(i);
      key->Flags = 0;
      key->PoleAngle = 0.f;
      key->RefPoleAngle = 0.f;
      key->SetSpace(nullptr);
      SetKeyUpdateRequest(i, 0x20);
    }
  }
  if (!stack || !controller) return true;
  const std::vector<CAnimTrackBase*>* tracks = stack->GetTrackList();
  if (!tracks) return true;
  ResetConcernedObjectsReferenceArray(controller->GetJointsString(), *tracks, value, keyMask);
  return true;
}

void CAnimTrackIK_VK::ResetConcernedObjectsReferenceArray(const CReferenceArray<CObject3D>& objects,
                                                          const std::vector<CAnimTrackBase*>& tracks,
                                                          unsigned value,
                                                          const std::vector<uint8_t>& keyMask) {
  for (size_t i = 0; i < objects.GetCount(); ++i)
    if (const CObject3D* object = objects.GetAt(i)) ResetConcernedObject(*object, tracks, value, keyMask);
}

void CAnimTrackIK_VK::ForceFKOnTargets() {
  if (CControllerIK* controller = GetControllerIK())
    controller->SimulateFKOnChainRoot_MixerDialog(GetAnimStack());
}

bool CAnimTrackIK_VK::Spinner_MustGrayManipulator() const {
  if (CAnimTrackController3D_IK_RF::Spinner_MustGrayManipulator()) return true;
  const CAnimStack* stack = GetAnimStack();
  if (!stack) return false;
  // A chain object without a track in this layer has nothing to grey.
  for (CObject3D* object : ChainObjects())
    if (const CAnimTrackBase* track = object->GetTrack(stack))
      if (track->Spinner_MustGrayManipulator()) return true;
  return false;
}

void CAnimTrackIK_VK::OnMixerModification() {
  AddUpdateRequests(0x04);
}

// ---- Older documents ----

void CAnimTrackIK_VK::PoleAngleAscendCompatibility() {
  KeyElementsAccessor accessor(this, __KeyList);
  for (uint32_t i = 0; i < GetKeyCount(); ++i)
    if (CKeyIK* key = GetKeyIK(i)) {
      accessor.MarkElement(i);
      key->PoleAngle *= 2.f;
    }
}

void CAnimTrackIK_VK::RefPoleAngleAscendCompatibility() {
  KeyElementsAccessor accessor(this, __KeyList);
  for (uint32_t i = 0; i < GetKeyCount(); ++i)
    if (CKeyIK* key = GetKeyIK(i)) {
      accessor.MarkElement(i);
      key->RefPoleAngle = 0.f;
    }
}

void CAnimTrackIK_VK::CheckLoadedEntries() const {
  CAnimTrackController3D_IK_RF::CheckLoadedEntries();
  CheckKeyKinds(CKeyIK::SmartStructReg());
}
