#include "legacy/AnimTrack.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/AnimTrackMRS.h"
#include "animation/KeyMRS.h"
#include "animation/TangentInfoListBase.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/ReferenceArray.h"
#include "scene/Object3D.h"

#include <algorithm>

POM_DATA_OBJECT_CLASS(CAnimTrack, CDataObject, "AnimTrack", 0, "");
POM_MEMBER(CAnimTrack, Target, _target, 0);
POM_MEMBER(CAnimTrack, ChannelMask, _channelMask, 0);
POM_MEMBER(CAnimTrack, KeyList, _keyList, CMemberAtomBase::FlagComputed);
POM_MEMBER(CAnimTrack, TangentInfoArray, _tangentInfoArray, 0);
POM_MEMBER(CAnimTrack, TInList, _tInList, CMemberAtomBase::FlagComputed);
POM_MEMBER(CAnimTrack, TOutList, _tOutList, CMemberAtomBase::FlagComputed);

CAnimTrack::CAnimTrack() = default;

CAnimTrack::~CAnimTrack() = default;

CObject3D* CAnimTrack::GetTarget() const {
  return _target.Get();
}

void CAnimTrack::TransferDataToNewTrack_AC_to_V2000(CAnimTrackMRS*& newTrack, CObject3D* object) {
  CDataObject* parent = GetParent();
  CAnimStack* stack =
      parent && parent->IsKindOf(CAnimStack::ClassReg()) ? static_cast<CAnimStack*>(parent) : nullptr;
  // A track outside a layer has no time entries to give its keys.
  if (!stack && !newTrack) return;
  CObject3D* target = object ? object : GetTarget();
  // A current track of the layer for the same target is replaced, unless it is the one to fill.
  // Held weakly: erasing one may take another with it in a damaged file.
  CReferenceArray<CDataObject> replaced;
  if (parent)
    for (CDataObject* sibling : parent->GetChildren())
      if (sibling != newTrack && sibling->IsKindOf(CAnimTrackMRS::ClassReg()) &&
          static_cast<CAnimTrackMRS*>(sibling)->GetTarget() == target)
        replaced.Append(sibling);
  for (size_t i = 0; i < replaced.GetCount(); ++i)
    if (CDataObject* track = replaced.GetAt(i)) track->Erase();
  if (!newTrack) {
    stack->CleanTrackList();
    newTrack = CAnimTrackMRS::Create_();
    newTrack->SetupAdditionalInfo(stack, target);
  }

  {
    CArrayAccessorTrackElements<CSmartPointer<CKeyBase>> keys(newTrack, CAnimTrackBase::__KeyList);
    const uint32_t count =
        std::min<uint32_t>(static_cast<uint32_t>(_keyList.size()), newTrack->GetKeyCount());
    for (uint32_t i = 0; i < count; ++i) {
      keys.MarkElement(i);
      if (CKeyMRS* key = newTrack->GetKeyMRS(i)) key->SetMRS(_keyList[i]);
      if (CKeyMRS* in = newTrack->GetTInKey(i); in && i < _tInList.size()) in->SetMRS(_tInList[i]);
      if (CKeyMRS* out = newTrack->GetTOutKey(i); out && i < _tOutList.size()) out->SetMRS(_tOutList[i]);
      CTangentInfoListBase* modes = newTrack->GetTangentInfoList(i);
      if (!modes || i >= _tangentInfoArray.size()) continue;
      const auto& legacy = _tangentInfoArray[i].TangentInfo;
      for (size_t c = 0; c < legacy.size() && c < modes->TangentInfoChannels.size(); ++c)
        modes->TangentInfoChannels[c].TangentMode = legacy[c].TangentMode;
    }
  }
  SetMemberValue(newTrack, CAnimTrackBase::__ChannelMask, _channelMask);
  newTrack->CleanCache();
  newTrack->InvalidateAllTangentMembers();
}

void CAnimTrack::SetupAdditionalInfo(CDataObject* parent, CObject3D* object) {
  uint32_t mask = TrackTypeMRS::AllTracksMRS;
  if (object) object->UpdateAvailableTrackMask(mask);
  SetMemberValue(this, __ChannelMask, mask);
  SetMemberValue(this, __Target, object);
  SetParent(parent);
}

void CAnimTrack::OnRefDeleted(CReferenceBase* reference, CDataObject* target) {
  CDataObject::OnRefDeleted(reference, target);
  if (reference != &_target) return;
  if (!IsInDocument() || (GetObjectFlags() & ObjectFlagBeingDestroyed)) return;
  Erase();
}

namespace {

// Brings `member` of `track` to `source`'s entries, resizing at the end (undoable).
template <class T>
void CopyArray(CAnimTrack* track, const CMemberArrayStructAtom<T>& member, const std::vector<T>& source) {
  CArrayElementsAccessor<T> accessor(track, member);
  const auto size = static_cast<uint32_t>(accessor.Array().size());
  const auto count = static_cast<uint32_t>(source.size());
  if (count > size)
    accessor.Insert(size, count - size);
  else if (count < size)
    accessor.Remove(count, size - count);
  for (uint32_t i = 0; i < count; ++i) {
    accessor.MarkElement(i);
    accessor.Array()[i] = source[i];
  }
}

}  // namespace

void CAnimTrack::CopyKeysFrom(const CAnimTrack& source) {
  // Every array takes the source's key count: a legacy track's arrays are kept aligned.
  const size_t count = source._keyList.size();
  auto sized = [count](auto list) {
    list.resize(count);
    return list;
  };
  CopyArray(this, __KeyList, source._keyList);
  CopyArray(this, __TInList, sized(source._tInList));
  CopyArray(this, __TOutList, sized(source._tOutList));
  CopyArray(this, __TangentInfoArray, sized(source._tangentInfoArray));
}
