#include "animation/KeyMRS.h"

#include "animation/AnimTrackElementsAccessor.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/SerializerSmartStruct.h"
#include "scene/Object3D.h"

#include <cassert>

POM_SMART_STRUCT_CLASS(CKeyMRS, CKeyBase);
POM_MEMBER(CKeyMRS, Key, _key, 0);
POM_MEMBER(CKeyMRS, Space, _space, 0);
POM_MEMBER(CKeyMRS, TrackMRS, _trackMRS, 0);

// A key does nothing with the member notices of its space or its track, and every key of a track
// names the track: its references are left out of those notices.
CKeyMRS::CKeyMRS()
    : _space(this, CReferenceBase::ValueNotices::Ignored),
      _trackMRS(this, CReferenceBase::ValueNotices::Ignored) {}

CKeyMRS::CKeyMRS(const CKeyMRS& other)
    : CKeyBase(other),
      CRefOwner(),
      _space(this, CReferenceBase::ValueNotices::Ignored),
      _trackMRS(this, CReferenceBase::ValueNotices::Ignored) {}

CKeyMRS& CKeyMRS::operator=(const CKeyMRS& other) {
  if (this == &other) return *this;
  CKeyBase::operator=(other);
  _key = other._key;
  // AssignTarget leaves a reference alone, and its proxies untold, when the target is the same.
  _space.AssignTarget(other._space.GetTarget());
  _trackMRS.AssignTarget(other._trackMRS.GetTarget());
  return *this;
}

CKeyMRS::~CKeyMRS() = default;

CSmartStructRegBase* CKeyMRS::SmartStructRegVirtual() const {
  return SmartStructReg();
}

void CKeyMRS::SetMRS(const CMRSKey& value) {
  _key.translationX = value.translationX;
  _key.translationY = value.translationY;
  _key.translationZ = value.translationZ;
  _key.rotation = value.rotation;
  _key.scaleX = value.scaleX;
  _key.scaleY = value.scaleY;
  _key.scaleZ = value.scaleZ;
}

CObject3D* CKeyMRS::GetSpace() const {
  return _space.Get();
}

CAnimTrackMRS* CKeyMRS::GetTrackMRS() const {
  return _trackMRS.Get();
}

void CKeyMRS::SetTrackMRS(CAnimTrackMRS* track) {
  _trackMRS.Assign(track);
}

void CKeyMRS::SetSpace(CObject3D* space) {
  CAnimTrackMRS* track = GetTrackMRS();
  assert(track && "a key's track is set before its space");
  CObject3D* target = track ? track->GetTarget() : nullptr;
  if (space && target && space == target->GetParent()) space = nullptr;
  _space.Assign(space);
}

namespace {

// The position of `key` in the track's "KeyList", found by identity.
bool FindKey(const CAnimTrackMRS& track, const CKeyMRS* key, uint32_t& index) {
  const CAnimTrackBase::KeyList& keys = track.GetKeyList();
  for (index = 0; index < keys.size(); ++index)
    if (keys[index].Get() == key) return true;
  return false;
}

}  // namespace

CAnimTrackMRS* CKeyMRS::LiveTrackFor(const CReferenceBase* reference) const {
  if (reference != &_space) return nullptr;
  CAnimTrackMRS* track = GetTrackMRS();
  if (!track || !track->IsInDocument() || track->IsDocumentLoading()) return nullptr;
  if (track->GetObjectFlags() & CDataObject::ObjectFlagBeingDestroyed) return nullptr;
  // A track whose target is gone is being erased with it.
  if (!track->GetTarget() || !track->GetAnimStack()) return nullptr;
  return track;
}

void CKeyMRS::OnPreRefDeleted(CReferenceBase* reference, CDataObject* /*target*/) {
  // The space is about to go: the value is re-expressed in the object's parent so that the object
  // keeps its global transform at this key.
  CAnimTrackMRS* track = LiveTrackFor(reference);
  if (!track) return;
  uint32_t index = 0;
  if (!FindKey(*track, this, index)) return;
  CArrayAccessorTrackElements<CSmartPointer<CKeyBase>> accessor(track, CAnimTrackBase::__KeyList);
  accessor.MarkElementsUpTo(index);
  CAnimation::ConvertKeyToNewSpace(_key, track->GetTarget(), track->GetAnimStack(), static_cast<int>(index),
                                   nullptr, nullptr);
}

void CKeyMRS::OnRefDeleted(CReferenceBase* reference, CDataObject* /*target*/) {
  CAnimTrackMRS* track = LiveTrackFor(reference);
  if (!track) return;
  uint32_t index = 0;
  if (!FindKey(*track, this, index)) return;
  {
    CArrayAccessorTrackElements<CSmartPointer<CKeyBase>> accessor(track, CAnimTrackBase::__KeyList);
    accessor.MarkElementsUpTo(index);
    _space.Assign(nullptr);
  }
  track->CleanCache();
}
