/*
 * Keeps an array of per-key channel masks in step with the key list of the parent track. Follow
 * holds the single registration through which the track's changes arrive: OnAfterConstruction
 * makes it and destruction drops it. The OnDep handlers then pass key list changes on to the
 * following_array helpers, which work on the mask array. OnCreation and OnFileLoaded bring the
 * array to the track's key count, since inserts and removals carry only positions and counts and
 * rely on entry i belonging to key i.
 */
#include "animation/AnimTrackSelection.h"

#include "animation/AnimTrackBase.h"
#include "app/selection/FollowingArray.h"
#include "app/selection/SelectionManager.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/DataObjectRegistration.h"
#include "scene/SceneDocument.h"

// The same display name and class flags as the layer's key selection (the two are told apart by
// their type atoms): selecting is not an edit, hierarchy copies leave it behind, no re-parenting.
POM_DATA_OBJECT_CLASS(CAnimTrackSelection, CDataObject, "AnimStackSelection",
                      CDataObjectRegBase::FlagNotCopied | CDataObjectRegBase::FlagNoReparent,
                      "");
POM_MEMBER(CAnimTrackSelection, SelectionArray, _selectionArray, CMemberAtomBase::FlagNotModification);

namespace {
bool IsKeyList(const CAtom& name) {
  return name == CAnimTrackBase::__KeyList;
}
}  // namespace

CAnimTrackSelection::CAnimTrackSelection() {
  SetName(CAtom(QStringLiteral("TrackSelection")));
}

CAnimTrackSelection::~CAnimTrackSelection() {
  Follow(nullptr);
}

CAnimTrackBase* CAnimTrackSelection::GetTrack() const {
  CDataObject* parent = GetParent();
  return parent && parent->IsKindOf(CAnimTrackBase::ClassReg()) ? static_cast<CAnimTrackBase*>(parent)
                                                                : nullptr;
}

void CAnimTrackSelection::SetSelectionArray(const std::vector<Masks>& selection) {
  CArrayAccessor<Masks> accessor(this, __SelectionArray);
  accessor.Array() = selection;
}

bool CAnimTrackSelection::IsAnySelected(uint32_t mask) const {
  // The update is not const, hence the cast. It has to come before the loop, which reads the field
  // directly.
  const_cast<CAnimTrackSelection*>(this)->DoUpdateMemberValue(__SelectionArray);
  for (const Masks& masks : _selectionArray)
    for (uint32_t part : masks)
      if (part & mask) return true;
  return false;
}

uint32_t CAnimTrackSelection::GetAnySelectedMask() const {
  const_cast<CAnimTrackSelection*>(this)->DoUpdateMemberValue(__SelectionArray);
  uint32_t all = 0;
  // A key with masks 0x1, 0x4 and 0 adds 0x5 to the union; without keys the result is 0.
  for (const Masks& masks : _selectionArray) all |= masks[0] | masks[1] | masks[2];
  return all;
}

// The old track is unregistered before the pointer to it is overwritten. Following the same track
// again does nothing, so a registration is not doubled, and null just ends the current one.
void CAnimTrackSelection::Follow(CAnimTrackBase* track) {
  if (track == _followed) return;
  if (_followed) _followed->UnregisterKeyListDepInTrack(this);
  _followed = track;
  if (_followed) _followed->RegisterKeyListDepInTrack(this);
}

void CAnimTrackSelection::OnAfterConstruction() {
  CDataObject::OnAfterConstruction();
  Follow(GetTrack());
  if (CScene* scene = scenedocument::SceneOf(this))
    CSelectionManager::Get(scene)->RegisterTrackSelection(this);
}

void CAnimTrackSelection::OnCreation() {
  CDataObject::OnCreation();
  if (CAnimTrackBase* track = GetTrack()) {
    track->DoUpdateMemberValue(CAnimTrackBase::__KeyList);
    // Equal counts keep the entries as they are. With 3 entries under a track of 5 keys, the array
    // is replaced by 5 zero entries instead of being padded.
    if (_selectionArray.size() == track->GetKeyCount()) return;
    // Entries made for another key list mean nothing here: all of them start unselected.
    CArrayAccessor<Masks> accessor(this, __SelectionArray);
    accessor.Array().assign(track->GetKeyCount(), Masks{});
  }
}

void CAnimTrackSelection::OnFileLoaded() {
  CDataObject::OnFileLoaded();
  // A stored array out of step with its track (an older or damaged file) is brought to the track's
  // key count, so that every reader can index it by key.
  if (CAnimTrackBase* track = GetTrack()) {
    track->DoUpdateMemberValue(CAnimTrackBase::__KeyList);
    // Unlike OnCreation, this keeps what fits: 3 stored entries for 5 keys gain two zero ones, 7
    // lose the last two. The field is written directly, without an accessor.
    if (_selectionArray.size() != track->GetKeyCount()) _selectionArray.resize(track->GetKeyCount(), Masks{});
  }
}

void CAnimTrackSelection::OnBeforeDestruction() {
  CDataObject::OnBeforeDestruction();
  // The destructor's own call then finds nothing followed and returns at once.
  Follow(nullptr);
}

void CAnimTrackSelection::OnDepAdd(CDataObject* source, const CAtom& name, uint32_t index, uint32_t count) {
  CDataObject::OnDepAdd(source, name, index, count);
  // Key positions serve unchanged for the masks: two keys added at index 3 call for two entries at
  // index 3.
  if (IsKeyList(name)) following_array::Insert(this, __SelectionArray, index, count);
}

void CAnimTrackSelection::OnDepRemove(CDataObject* source, const CAtom& name, uint32_t index,
                                      uint32_t count) {
  CDataObject::OnDepRemove(source, name, index, count);
  if (IsKeyList(name)) following_array::Remove(this, __SelectionArray, index, count);
}

void CAnimTrackSelection::OnDepReorder(CDataObject* source, const CAtom& name,
                                       const std::vector<uint32_t>& order) {
  CDataObject::OnDepReorder(source, name, order);
  if (IsKeyList(name)) following_array::Reorder(this, __SelectionArray, order);
}

void CAnimTrackSelection::OnDepReorderRCP(CDataObject* source, const CAtom& name,
                                          const std::vector<uint32_t>& sources) {
  CDataObject::OnDepReorderRCP(source, name, sources);
  if (IsKeyList(name)) following_array::Rebuild(this, __SelectionArray, sources);
}
