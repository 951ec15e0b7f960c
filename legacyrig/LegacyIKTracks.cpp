/*
 * Registers the legacy IK and reverse-foot tracks with the info children that hold their per-key
 * values, and moves that content into current tracks. A transfer first makes sure there is a track
 * to fill, lets the base class move the common key part, then pairs key i of the new track with
 * entry i of the info child. The info is found by class among the track's children, so it must be
 * attached before a transfer runs. The channel mask and the cache refresh come last, once the keys
 * are filled.
 */
#include "legacyrig/LegacyIKTracks.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/TangentInfoListBase.h"
#include "legacyrig/LegacyReverseFoot.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/DataObjectRegistration.h"
#include "rig/AnimTrackIK_VK.h"
#include "rig/AnimTrackReverseFoot_VK.h"
#include "rig/KeyIK.h"
#include "rig/KeyReverseFoot.h"
#include "scene/Object3D.h"

#include <algorithm>

// The lists run in parallel: entry i of each belongs to key i of the parent track. Their lengths
// may differ, which is why the transfer clamps its count and reads the tangents through At.
POM_DATA_OBJECT_CLASS(CIKTrackInfo, CAnimTrackExtraInfo, "IKTrackInfo", 0, "");
POM_MEMBER(CIKTrackInfo, InfoList, InfoList, CMemberAtomBase::FlagComputed);
POM_MEMBER(CIKTrackInfo, PoleAngleTInList, PoleAngleTInList, CMemberAtomBase::FlagComputed);
POM_MEMBER(CIKTrackInfo, PoleAngleTOutList, PoleAngleTOutList, CMemberAtomBase::FlagComputed);
POM_MEMBER(CIKTrackInfo, RefPoleAngleTInList, RefPoleAngleTInList, CMemberAtomBase::FlagComputed);
POM_MEMBER(CIKTrackInfo, RefPoleAngleTOutList, RefPoleAngleTOutList, CMemberAtomBase::FlagComputed);

// The reverse-foot transfer below looks only for a CReverseFootTrackInfo2, so values held here
// reach a current track only after CReverseFootController2 has copied them into one of those.
POM_DATA_OBJECT_CLASS(CReverseFootTrackInfo, CAnimTrackExtraInfo, "ReverseFootTrackInfo", 0, "");
POM_MEMBER(CReverseFootTrackInfo, InfoList, InfoList, CMemberAtomBase::FlagComputed);
POM_MEMBER(CReverseFootTrackInfo, PoleAngleTInList, PoleAngleTInList, CMemberAtomBase::FlagComputed);
POM_MEMBER(CReverseFootTrackInfo, PoleAngleTOutList, PoleAngleTOutList, CMemberAtomBase::FlagComputed);
POM_MEMBER(CReverseFootTrackInfo, RollAngleTInList, RollAngleTInList, CMemberAtomBase::FlagComputed);
POM_MEMBER(CReverseFootTrackInfo, RollAngleTOutList, RollAngleTOutList, CMemberAtomBase::FlagComputed);
POM_MEMBER(CReverseFootTrackInfo, TwistAngleTInList, TwistAngleTInList, CMemberAtomBase::FlagComputed);
POM_MEMBER(CReverseFootTrackInfo, TwistAngleTOutList, TwistAngleTOutList, CMemberAtomBase::FlagComputed);
POM_MEMBER(CReverseFootTrackInfo, BankAngleTInList, BankAngleTInList, CMemberAtomBase::FlagComputed);
POM_MEMBER(CReverseFootTrackInfo, BankAngleTOutList, BankAngleTOutList, CMemberAtomBase::FlagComputed);
POM_MEMBER(CReverseFootTrackInfo, AnkleToControllerLTMs, AnkleToControllerLTMs,
           CMemberAtomBase::FlagComputed);

// Registered under the same display name as CReverseFootTrackInfo, so the name cannot tell the two
// apart; FirstInfoOf asks by class registration instead.
POM_DATA_OBJECT_CLASS(CReverseFootTrackInfo2, CAnimTrackExtraInfo, "ReverseFootTrackInfo", 0, "");
POM_MEMBER(CReverseFootTrackInfo2, InfoList, InfoList, CMemberAtomBase::FlagComputed);
POM_MEMBER(CReverseFootTrackInfo2, PoleAngleTInList, PoleAngleTInList, CMemberAtomBase::FlagComputed);
POM_MEMBER(CReverseFootTrackInfo2, PoleAngleTOutList, PoleAngleTOutList, CMemberAtomBase::FlagComputed);
POM_MEMBER(CReverseFootTrackInfo2, RollAngleTInList, RollAngleTInList, CMemberAtomBase::FlagComputed);
POM_MEMBER(CReverseFootTrackInfo2, RollAngleTOutList, RollAngleTOutList, CMemberAtomBase::FlagComputed);
POM_MEMBER(CReverseFootTrackInfo2, TwistAngleTInList, TwistAngleTInList, CMemberAtomBase::FlagComputed);
POM_MEMBER(CReverseFootTrackInfo2, TwistAngleTOutList, TwistAngleTOutList, CMemberAtomBase::FlagComputed);
POM_MEMBER(CReverseFootTrackInfo2, BankAngleTInList, BankAngleTInList, CMemberAtomBase::FlagComputed);
POM_MEMBER(CReverseFootTrackInfo2, BankAngleTOutList, BankAngleTOutList, CMemberAtomBase::FlagComputed);

POM_DATA_OBJECT_CLASS(CAnimTrackIK, CAnimTrack, "TrackIK", 0, "");
POM_DATA_OBJECT_CLASS(CAnimTrackReverseFoot, CAnimTrack, "TrackRF", 0, "");

CIKTrackInfo::CIKTrackInfo() = default;
CIKTrackInfo::~CIKTrackInfo() = default;
CReverseFootTrackInfo::CReverseFootTrackInfo() = default;
CReverseFootTrackInfo::~CReverseFootTrackInfo() = default;
CReverseFootTrackInfo2::CReverseFootTrackInfo2() = default;
CReverseFootTrackInfo2::~CReverseFootTrackInfo2() = default;
CAnimTrackIK::CAnimTrackIK() = default;
CAnimTrackIK::~CAnimTrackIK() = default;
CAnimTrackReverseFoot::CAnimTrackReverseFoot() = default;
CAnimTrackReverseFoot::~CAnimTrackReverseFoot() = default;

// Grows or cuts at the end, so the entries that remain keep their index. With 3 entries and a
// count of 5 it inserts 2 at index 3; with 5 entries and a count of 3 it removes 2 from index 3.
// The tangent lists are not resized here.
void CReverseFootTrackInfo2::Init(CReverseFootController2* /*controller*/, unsigned count) {
  CArrayElementsAccessor<ReverseFootTrackKey2> accessor(this, __InfoList);
  const auto size = static_cast<uint32_t>(accessor.Array().size());
  if (count > size)
    accessor.Insert(size, count - size);
  else if (count < size)
    accessor.Remove(count, size - count);
  for (uint32_t i = 0; i < count; ++i) {
    // The write below goes straight into the vector, so the accessor learns of the change through
    // this mark, which has to come first.
    accessor.MarkElement(i);
    // Five is also the length CopyTrackInfoFrom gives the array, so both ways of filling a key
    // agree.
    accessor.Array()[i].IKTrackKeySub.RefArray.resize(5);
  }
}

namespace {

// The layer of a legacy track, or null.
CAnimStack* StackOf(const CAnimTrack& track) {
  // The kind test guards the cast: a missing parent or one of another class gives null.
  CDataObject* parent = track.GetParent();
  return parent && parent->IsKindOf(CAnimStack::ClassReg()) ? static_cast<CAnimStack*>(parent) : nullptr;
}

// Sets the tangent mode of channel `channel` of the new track's key `key`, where the list has it.
void SetChannelMode(CAnimTrackMRS& track, uint32_t key, unsigned channel, const CTangentInfo& mode) {
  // Only the mode is copied; the rest of the new track's tangent info stays. A key without a list,
  // or with one too short, is passed over: channel 2 needs at least 3 entries.
  CTangentInfoListBase* modes = track.GetTangentInfoList(key);
  if (modes && channel < modes->TangentInfoChannels.size())
    modes->TangentInfoChannels[channel].TangentMode = mode.TangentMode;
}

// Callers pass the value the tangent key already holds as fallback, so a short list leaves the
// later tangents unchanged. With 2 entries, index 2 returns the fallback.
float At(const std::vector<float>& list, uint32_t i, float fallback) {
  return i < list.size() ? list[i] : fallback;
}

// Makes the current track of class T for a legacy track that has none to fill: in the legacy
// track's layer, for `object` or, without one, the legacy track's own target. False outside a
// layer.
template <class T>
bool MakeNewTrack(CAnimTrack& legacy, CAnimTrackMRS*& newTrack, CObject3D* object) {
  // A track given by the caller is taken as it is, whatever its class or layer; the key casts in
  // the transfers sort out keys of another type.
  if (newTrack) return true;
  CAnimStack* stack = StackOf(legacy);
  if (!stack) return false;
  stack->CleanTrackList();
  T* created = T::Create_();
  created->SetupAdditionalInfo(stack, object ? object : legacy.GetTarget());
  // Handed back only after the set-up, so the caller receives a track that already has its layer
  // and target.
  newTrack = created;
  return true;
}

}  // namespace

void CAnimTrackIK::TransferDataToNewTrack_AC_to_V2000(CAnimTrackMRS*& newTrack, CObject3D* object) {
  if (!MakeNewTrack<CAnimTrackIK_VK>(*this, newTrack, object)) return;
  // Has to run before the IK part: the new track's key count, read below, limits how many entries
  // can be placed.
  CAnimTrack::TransferDataToNewTrack_AC_to_V2000(newTrack, object);
  const CIKTrackInfo* info = FirstInfoOf<CIKTrackInfo>(*this);
  // Leaving here also skips the mask copy and the cache refresh at the end.
  if (!info) return;
  // Keys either side lacks are left out: a document's counts are not trusted.
  const auto count = static_cast<uint32_t>(
      std::min({GetKeyList().size(), info->InfoList.size(), static_cast<size_t>(newTrack->GetKeyCount())}));
  {
    // The count is the smallest of three: with 10 legacy keys, 8 info entries and 10 new keys,
    // only keys 0 to 7 get IK values. The block ends the accessor's life before the mask and the
    // caches are touched.
    CArrayAccessorTrackElements<CSmartPointer<CKeyBase>> keys(newTrack, CAnimTrackBase::__KeyList);
    for (uint32_t i = 0; i < count; ++i) {
      auto* key = dynamic_cast<CKeyIK*>(newTrack->GetKeyMRS(i));
      // A key of another class has no IK fields and keeps what the base transfer gave it.
      if (!key) continue;
      keys.MarkElement(i);
      const IKTrackKey& e = info->InfoList[i];
      key->Flags = e.Flags;
      if (&key->RefArray != &e.RefArray) key->RefArray = e.RefArray;
      key->PoleAngle = e.PoleAngle;
      key->RefPoleAngle = e.RefPoleAngle;
      SetChannelMode(*newTrack, i, TrackTypeIndexIK_RF::PoleAngle, e.PoleAngleTangentInfo);
      // The tangents live in key objects of their own, which a key may lack.
      if (auto* in = dynamic_cast<CKeyIK*>(newTrack->GetTInKey(i))) {
        in->PoleAngle = At(info->PoleAngleTInList, i, in->PoleAngle);
        in->RefPoleAngle = At(info->RefPoleAngleTInList, i, in->RefPoleAngle);
      }
      if (auto* out = dynamic_cast<CKeyIK*>(newTrack->GetTOutKey(i))) {
        out->PoleAngle = At(info->PoleAngleTOutList, i, out->PoleAngle);
        out->RefPoleAngle = At(info->RefPoleAngleTOutList, i, out->RefPoleAngle);
      }
    }
  }
  SetMemberValue(newTrack, CAnimTrackBase::__ChannelMask, GetChannelMask());
  // Done after all key writes, since anything cached earlier would still reflect the old key
  // values.
  newTrack->CleanCache();
  newTrack->InvalidateAllTangentMembers();
}

// Takes the same steps as the IK transfer, but reads only a CReverseFootTrackInfo2. A track that
// carries a CReverseFootTrackInfo gets just the base part.
void CAnimTrackReverseFoot::TransferDataToNewTrack_AC_to_V2000(CAnimTrackMRS*& newTrack, CObject3D* object) {
  if (!MakeNewTrack<CAnimTrackReverseFoot_VK>(*this, newTrack, object)) return;
  CAnimTrack::TransferDataToNewTrack_AC_to_V2000(newTrack, object);
  const CReverseFootTrackInfo2* info = FirstInfoOf<CReverseFootTrackInfo2>(*this);
  if (!info) return;
  const auto count = static_cast<uint32_t>(
      std::min({GetKeyList().size(), info->InfoList.size(), static_cast<size_t>(newTrack->GetKeyCount())}));
  {
    CArrayAccessorTrackElements<CSmartPointer<CKeyBase>> keys(newTrack, CAnimTrackBase::__KeyList);
    for (uint32_t i = 0; i < count; ++i) {
      auto* key = dynamic_cast<CKeyReverseFoot*>(newTrack->GetKeyMRS(i));
      if (!key) continue;
      keys.MarkElement(i);
      const ReverseFootTrackKey2& e = info->InfoList[i];
      // The legacy entry nests its IK part in IKTrackKeySub, while the new key holds all the
      // angles side by side.
      key->Flags = e.IKTrackKeySub.Flags;
      key->RefArray = e.IKTrackKeySub.RefArray;
      key->PoleAngle = e.IKTrackKeySub.PoleAngle;
      key->RefPoleAngle = e.IKTrackKeySub.RefPoleAngle;
      key->LocalDrivingRefPoleAngle = e.LocalDrivingRefPoleAngle;
      key->RollAngle = e.RollAngle;
      key->BankAngle = e.BankAngle;
      key->TwistAngle = e.TwistAngle;
      SetChannelMode(*newTrack, i, TrackTypeIndexIK_RF::PoleAngle, e.IKTrackKeySub.PoleAngleTangentInfo);
      SetChannelMode(*newTrack, i, TrackTypeIndexIK_RF::RollAngle, e.RollAngleTangentInfo);
      SetChannelMode(*newTrack, i, TrackTypeIndexIK_RF::BankAngle, e.BankAngleTangentInfo);
      SetChannelMode(*newTrack, i, TrackTypeIndexIK_RF::TwistAngle, e.TwistAngleTangentInfo);
      // This info class has no tangent lists for the reference pole angle, so the new tangent keys
      // keep their own value for it.
      if (auto* in = dynamic_cast<CKeyReverseFoot*>(newTrack->GetTInKey(i))) {
        in->PoleAngle = At(info->PoleAngleTInList, i, in->PoleAngle);
        in->RollAngle = At(info->RollAngleTInList, i, in->RollAngle);
        in->BankAngle = At(info->BankAngleTInList, i, in->BankAngle);
        in->TwistAngle = At(info->TwistAngleTInList, i, in->TwistAngle);
      }
      if (auto* out = dynamic_cast<CKeyReverseFoot*>(newTrack->GetTOutKey(i))) {
        out->PoleAngle = At(info->PoleAngleTOutList, i, out->PoleAngle);
        out->RollAngle = At(info->RollAngleTOutList, i, out->RollAngle);
        out->BankAngle = At(info->BankAngleTOutList, i, out->BankAngle);
        out->TwistAngle = At(info->TwistAngleTOutList, i, out->TwistAngle);
      }
    }
  }
  SetMemberValue(newTrack, CAnimTrackBase::__ChannelMask, GetChannelMask());
  newTrack->CleanCache();
  newTrack->InvalidateAllTangentMembers();
}

void CAnimTrackReverseFoot::SetupAdditionalInfo(CDataObject* parent, CObject3D* object) {
  CAnimTrack::SetupAdditionalInfo(parent, object);
  // The full set is added first and the object then takes away what it does not support; without
  // an object the mask stays as wide as it is here.
  uint32_t mask = GetChannelMask() | TrackTypeIK_RF::AllTracksMRSAndAngle;
  if (object) object->UpdateAvailableTrackMask(mask);
  SetMemberValue(this, __ChannelMask, mask);
  // The info class must match the target's generation, because CopyTrackInfoFrom and the transfer
  // look for a CReverseFootTrackInfo2. A null object gets the first-generation info.
  CDataObject* info = object && object->IsKindOf(CReverseFootController2::ClassReg())
                          ? static_cast<CDataObject*>(CReverseFootTrackInfo2::Create_())
                          : static_cast<CDataObject*>(CReverseFootTrackInfo::Create_());
  // Becoming a child of the track is what lets FirstInfoOf find the info later.
  info->SetParent(this);
}
