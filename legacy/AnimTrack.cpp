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
#include <unordered_map>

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

namespace {

// Whether the conversion of a legacy track for `target` into `newTrack` replaces `sibling`, a child
// of the legacy track's layer: a current move/rotate/scale track for the same target.
bool IsReplaced(const CDataObject* sibling, const CObject3D* target, const CAnimTrackMRS* newTrack) {
  return sibling != newTrack && sibling->IsKindOf(CAnimTrackMRS::ClassReg()) &&
         static_cast<const CAnimTrackMRS*>(sibling)->GetTarget() == target;
}

// The current tracks of each layer by target (CLegacyTrackReplacementScope). Everything is held
// weakly: an erased track, layer or last child reads null.
class ReplacementIndex {
 public:
  // Appends to `replaced` the children of `layer` that IsReplaced answers true for, in the layer's
  // order, as the walk of the layer would.
  void Collect(const CDataObject& layer, const CObject3D* target, const CAnimTrackMRS* newTrack,
               CReferenceArray<CDataObject>& replaced) {
    Layer& entry = Refresh(layer);
    const auto found = entry.byTarget.find(target);
    if (found == entry.byTarget.end()) return;
    const CReferenceArray<CDataObject>& tracks = found->second;
    for (size_t i = 0; i < tracks.GetCount(); ++i) {
      CDataObject* track = tracks.GetAt(i);
      // A track moved to another layer or target since it was indexed is passed over.
      if (track && track->GetParent() == &layer && IsReplaced(track, target, newTrack))
        replaced.Append(track);
    }
  }

  // After a conversion in `layer` into `newTrack`: the erased tracks read null, and the new track
  // (made last in the layer when it was made for the conversion) joins the index.
  void Converted(const CDataObject& layer, CAnimTrackMRS* newTrack) {
    const auto found = _layers.find(&layer);
    if (found == _layers.end()) return;
    Layer& entry = found->second;
    if (newTrack && newTrack->GetParent() == &layer) {
      CReferenceArray<CDataObject>& tracks = entry.byTarget[newTrack->GetTarget()];
      if (tracks.IndexOf(newTrack) < 0) tracks.Append(newTrack);
    }
    Stamp(entry, layer);
  }

 private:
  struct Layer {
    CReferenceArray<CDataObject> layer;
    CReferenceArray<CDataObject> last;
    uint32_t children = 0;
    std::unordered_map<const CObject3D*, CReferenceArray<CDataObject>> byTarget;
  };

  static void Stamp(Layer& entry, const CDataObject& layer) {
    entry.children = layer.GetChildCount();
    entry.last.Clear();
    entry.last.Append(layer.GetLastChild());
  }

  static void Index(Layer& entry, CDataObject* child) {
    if (child->IsKindOf(CAnimTrackMRS::ClassReg()))
      entry.byTarget[static_cast<const CAnimTrackMRS*>(child)->GetTarget()].Append(child);
  }

  // The entry of `layer`, brought up to its children: children appended after the last one indexed
  // are taken in; any other change (or a layer not seen yet, or a new layer at a former one's
  // address) indexes the layer again.
  Layer& Refresh(const CDataObject& layer) {
    Layer& entry = _layers[&layer];
    const bool known = entry.layer.GetCount() == 1 && entry.layer.GetAt(0) == &layer;
    CDataObject* last = entry.last.GetCount() == 1 ? entry.last.GetAt(0) : nullptr;
    if (known && entry.children == layer.GetChildCount() && last == layer.GetLastChild()) return entry;
    if (known && last && last->GetParent() == &layer) {
      uint32_t appended = 0;
      for (CDataObject* child = last->GetNextSibling(); child; child = child->GetNextSibling()) ++appended;
      if (entry.children + appended == layer.GetChildCount()) {
        for (CDataObject* child = last->GetNextSibling(); child; child = child->GetNextSibling())
          Index(entry, child);
        Stamp(entry, layer);
        return entry;
      }
    }
    entry.byTarget.clear();
    entry.layer.Clear();
    entry.layer.Append(const_cast<CDataObject*>(&layer));
    for (CDataObject* child : layer.GetChildren()) Index(entry, child);
    Stamp(entry, layer);
    return entry;
  }

  std::unordered_map<const CDataObject*, Layer> _layers;
};

ReplacementIndex* s_replacementIndex = nullptr;

}  // namespace

CLegacyTrackReplacementScope::CLegacyTrackReplacementScope() {
  if (s_replacementIndex) return;
  s_replacementIndex = new ReplacementIndex;
  _owner = true;
}

CLegacyTrackReplacementScope::~CLegacyTrackReplacementScope() {
  if (!_owner) return;
  delete s_replacementIndex;
  s_replacementIndex = nullptr;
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
  if (parent) {
    if (s_replacementIndex)
      s_replacementIndex->Collect(*parent, target, newTrack, replaced);
    else
      for (CDataObject* sibling : parent->GetChildren())
        if (IsReplaced(sibling, target, newTrack)) replaced.Append(sibling);
  }
  for (size_t i = 0; i < replaced.GetCount(); ++i)
    if (CDataObject* track = replaced.GetAt(i)) track->Erase();
  if (!newTrack) {
    stack->CleanTrackList();
    newTrack = CAnimTrackMRS::Create_();
    newTrack->SetupAdditionalInfo(stack, target);
  }
  if (parent && s_replacementIndex) s_replacementIndex->Converted(*parent, newTrack);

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
