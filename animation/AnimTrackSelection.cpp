#include "animation/AnimTrackSelection.h"

#include "animation/AnimTrackBase.h"
#include "app/selection/FollowingArray.h"
#include "app/selection/SelectionManager.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/DataObjectRegistration.h"
#include "scene/SceneDocument.h"

POM_DATA_OBJECT_CLASS(CAnimTrackSelection, CDataObject, "AnimTrackSelection", 0, "");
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
  return (GetAnySelectedMask() & mask) != 0;
}

uint32_t CAnimTrackSelection::GetAnySelectedMask() const {
  uint32_t all = 0;
  for (const Masks& masks : _selectionArray) all |= masks[0] | masks[1] | masks[2];
  return all;
}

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
  if (const CAnimTrackBase* track = GetTrack()) {
    if (_selectionArray.size() == track->GetKeyCount()) return;
    CArrayAccessor<Masks> accessor(this, __SelectionArray);
    accessor.Array().resize(track->GetKeyCount(), Masks{});
  }
}

void CAnimTrackSelection::OnBeforeDestruction() {
  CDataObject::OnBeforeDestruction();
  Follow(nullptr);
}

void CAnimTrackSelection::OnDepAdd(CDataObject* source, const CAtom& name, uint32_t index, uint32_t count) {
  CDataObject::OnDepAdd(source, name, index, count);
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
