#include "animation/KeyMRS.h"

#include "animation/AnimTrackElementsAccessor.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/Chunk.h"
#include "objectmodel/SerializerStaticBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/SerializerSmartStruct.h"
#include "scene/Object3D.h"

#include <cassert>
#include <cstddef>
#include <cstring>

POM_SMART_STRUCT_CLASS(CKeyMRS, CKeyBase);
POM_MEMBER(CKeyMRS, Key, _key, 0);
POM_MEMBER(CKeyMRS, Space, _space, 0);
POM_MEMBER(CKeyMRS, TrackMRS, _trackMRS, 0);

// A key does nothing with the member notices of its space or its track, and every key of a track
// names the track: its references are left out of those notices.
// The value of a key of class CKeyMRS itself, as an undo record keeps it: its id and the ten floats
// of "Key" as plain data, and the targets of "Space" and "TrackMRS". A written key then costs one
// copy instead of a stream of its class and members, and undo puts the value back into the key
// object where it stands: the key's own references re-bind, so the key stays registered with its
// space and track. Keys of derived classes (and empty pointers) keep the serialized form.
class CKeyMRSCompactForm : public CArrayElementCompactForm {
 public:
  // The value part is the ten floats of "Key".
  CKeyMRSCompactForm() : CArrayElementCompactForm(2, sizeof(Saved), offsetof(Saved, values), sizeof(float) * kFloats) {}

  bool Save(const void* element, CRefTarget** targets, void* data) const override {
    const CKeyMRS* key = Covered(element);
    if (!key) return false;
    Saved saved;
    saved.keyId = key->GetKeyId();
    ToFloats(key->_key, saved.values);
    std::memcpy(data, &saved, sizeof saved);
    targets[0] = key->_space.GetTarget();
    targets[1] = key->_trackMRS.GetTarget();
    return true;
  }
  bool Holds(const void* element, CRefTarget* const* targets, const void* data) const override {
    const CKeyMRS* key = Covered(element);
    if (!key || key->_space.GetTarget() != targets[0] || key->_trackMRS.GetTarget() != targets[1]) return false;
    // The serialized form writes the floats' bits (the id is not stored).
    float values[kFloats];
    ToFloats(key->_key, values);
    return std::memcmp(values, static_cast<const unsigned char*>(data) + offsetof(Saved, values), sizeof values) == 0;
  }
  void Load(void* element, CRefTarget* const* targets, const void* data) const override {
    auto& pointer = *static_cast<CSmartPointer<CKeyBase>*>(element);
    if (!Covered(element)) pointer.Reset(static_cast<CKeyBase*>(CKeyMRS::SmartStructReg()->CreateValue()));
    auto* key = static_cast<CKeyMRS*>(pointer.Get());
    Saved saved;
    std::memcpy(&saved, data, sizeof saved);
    key->SetKeyId(saved.keyId);
    FromFloats(saved.values, key->_key);
    key->_space.AssignTarget(targets[0]);
    key->_trackMRS.AssignTarget(targets[1]);
  }
  void Write(CRefTarget* const* targets, const void* data, CSerializerStaticBase& serializer,
             CChunk& chunk) const override {
    CSmartPointer<CKeyBase> key;
    Load(&key, targets, data);
    serializer.Write(&key, chunk);
  }
  bool SaveValue(const void* element, void* value) const override {
    const CKeyMRS* key = Covered(element);
    if (!key) return false;
    float values[kFloats];
    ToFloats(key->_key, values);
    std::memcpy(value, values, sizeof values);
    return true;
  }
  void LoadValue(void* element, const void* value) const override {
    auto* key = const_cast<CKeyMRS*>(Covered(element));
    if (!key) return;
    float values[kFloats];
    std::memcpy(values, value, sizeof values);
    FromFloats(values, key->_key);
  }

 private:
  static constexpr int kFloats = 10;
  struct Saved {
    int32_t keyId;
    float values[kFloats];
  };

  // The key held by `element` when it is of class CKeyMRS itself, else null.
  static const CKeyMRS* Covered(const void* element) {
    const CKeyBase* key = static_cast<const CSmartPointer<CKeyBase>*>(element)->Get();
    return key && key->SmartStructRegVirtual() == KeyClass() ? static_cast<const CKeyMRS*>(key) : nullptr;
  }
  // The registration of CKeyMRS, looked up once (the lookup is called for every key kept or compared).
  static const CSmartStructRegBase* KeyClass() {
    static const CSmartStructRegBase* const keyClass = CKeyMRS::SmartStructReg();
    return keyClass;
  }
  // The members of "Key" in their stored order.
  static void ToFloats(const CMRSKey& key, float* values) {
    values[0] = key.translationX;
    values[1] = key.translationY;
    values[2] = key.translationZ;
    values[3] = key.rotation.x;
    values[4] = key.rotation.y;
    values[5] = key.rotation.z;
    values[6] = key.rotation.w;
    values[7] = key.scaleX;
    values[8] = key.scaleY;
    values[9] = key.scaleZ;
  }
  static void FromFloats(const float* values, CMRSKey& key) {
    key.translationX = values[0];
    key.translationY = values[1];
    key.translationZ = values[2];
    key.rotation.x = values[3];
    key.rotation.y = values[4];
    key.rotation.z = values[5];
    key.rotation.w = values[6];
    key.scaleX = values[7];
    key.scaleY = values[8];
    key.scaleZ = values[9];
  }
};

namespace {
// Never destroyed: undo records freed by other static destructors at exit still read it.
const CKeyMRSCompactForm& s_keyMRSCompactForm = *new CKeyMRSCompactForm;
// The key lists of every track hold CSmartPointer<CKeyBase>: their undo records keep the values of
// CKeyMRS keys in the compact form.
[[maybe_unused]] const bool s_keyMRSCompactFormInstalled =
    (CArrayElementOpsT<CSmartPointer<CKeyBase>>::Instance().SetCompactForm(&s_keyMRSCompactForm), true);
}  // namespace

CKeyMRS::CKeyMRS()
    : _space(this, CReferenceBase::ValueNotices::Ignored, CReferenceBase::HierarchyNotices::Ignored),
      _trackMRS(this, CReferenceBase::ValueNotices::Ignored, CReferenceBase::HierarchyNotices::Ignored) {}

CKeyMRS::CKeyMRS(const CKeyMRS& other)
    : CKeyBase(other),
      _space(this, CReferenceBase::ValueNotices::Ignored, CReferenceBase::HierarchyNotices::Ignored),
      _trackMRS(this, CReferenceBase::ValueNotices::Ignored, CReferenceBase::HierarchyNotices::Ignored) {}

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
  // Asked for every key a pass over a track visits: the registration made is read directly.
  return _smartStructReg ? _smartStructReg : SmartStructReg();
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
