/*
 * Keeps selection state as child objects of what is selected, ordered by numbers taken from the
 * scene's selection manager. Attaching a selection registers it with that manager and, when it has
 * a target member, as a dependant of the parent's array. The array's notices then arrive in the
 * OnDep* handlers, which edit SelectionArray so that entry i keeps describing element i. The
 * highest number is a computed member: writers invalidate it and GetMaxIndex brings it up to date
 * on demand. Hooks installed at static initialisation let the object model ask whether an object
 * is selected.
 */
#include "app/selection/Selection.h"

#include "app/selection/FollowingArray.h"
#include "app/selection/SelectionManager.h"
#include "app/selection/internal/SelectionNeighbours.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/AccessorStatic.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/ObjectModelHooks.h"

#include <algorithm>

POM_DATA_OBJECT_CLASS(CSelection, CDataObject, "Selection",
                      CDataObjectRegBase::FlagNotStored | CDataObjectRegBase::FlagNoReparent, "");
POM_MEMBER(CSelection, SelectionIndex, _selectionIndex, 0);
POM_MEMBER(CSelection, SelectionArray, _selectionArray, 0);
POM_MEMBER(CSelection, _maxIndex, _maxIndex, 0x1D);
POM_MEMBER(CSelection, TargetMember, _targetMemberName, 0);
POM_MEMBER(CSelection, ForCopySkin, _forCopySkin, 0);

POM_DATA_OBJECT_CLASS(CAnimSelection, CDataObject, "AnimSelection",
                      CDataObjectRegBase::FlagNotStored | CDataObjectRegBase::FlagNotCopied |
                          CDataObjectRegBase::FlagNoReparent,
                      "");

namespace {

// The manager of the scene `object` belongs to; null outside a document with a scene.
CSelectionManager* ManagerOf(const CDataObject* object) {
  CDataObject* scene = object->GetScene();
  return scene ? CSelectionManager::GetOfDocumentScene(scene) : nullptr;
}

// The first CSelection child of `object`, or null.
CSelection* FirstSelection(const CDataObject* object) {
  return static_cast<CSelection*>(object->GetChild(CSelection::ClassReg()));
}

// The selection state the object model asks about (CDataObject::IsSelected, IsLastSelected).
bool IsObjectSelected(const CDataObject* object) {
  const CSelection* selection = FirstSelection(object);
  // A first selection that is bound to elements does not make the object itself selected.
  return selection && !selection->IsElementSelection();
}

bool IsObjectLastSelected(const CDataObject* object) {
  // This check also guarantees that FirstSelection below is not null.
  if (!IsObjectSelected(object)) return false;
  CSelectionManager* manager = ManagerOf(object);
  // The newest object is the one whose number equals the manager's highest, so at most the latest
  // SelectObject call matches while numbers are distinct.
  return manager && FirstSelection(object)->GetSelectionIndex() == manager->GetMaxIndex();
}

// Installed with the class: selection state exists exactly when selections do.
const bool s_selectionHooks = [] {
  ObjectModelHooks().isSelected = &IsObjectSelected;
  ObjectModelHooks().isLastSelected = &IsObjectLastSelected;
  return true;
}();

}  // namespace

CSelection::CSelection() {
  SetMemberValue(this, __Name, CAtom("Selection"));
  SetMemberValue(this, __SelectionIndex, 0u);
  SetMemberValue(this, __TargetMember, CAtom::NullAtom);
  SetMemberValue(this, __ForCopySkin, false);
}

// ---- objects ----

void CSelection::SelectObject(CDataObject* object) {
  if (!object->CanSelect()) return;
  CSelection* selection = FirstSelection(object);
  // An object selection and an element selection do not share the first place: the element
  // selection is erased and a new record made, instead of clearing its target.
  if (selection && selection->IsElementSelection()) {
    selection->Erase();
    selection = nullptr;
  }
  if (!selection) {
    selection = Create_();
    selection->SetParent(object);
  }
  // The manager is found through the selection's scene, so the selection must already hang under
  // the object. Without a manager it stays attached with the number it had, 0 for a new one.
  CSelectionManager* manager = ManagerOf(selection);
  if (!manager) return;
  // An object that was already selected takes a new number as well, which makes it the newest
  // again.
  SetMemberValue(selection, __SelectionIndex, manager->TakeObjectIndex());
  selection->InvalidateMember(___maxIndex);
}

void CSelection::DeselectObject(CDataObject* object) {
  CSelection* selection = FirstSelection(object);
  if (selection && !selection->IsElementSelection()) selection->Erase();
}

// ---- elements ----

void CSelection::ResolveTargetMember() {
  CDataObject* parent = GetParent();
  // A missing parent or an empty name leaves the descriptor null, which the following, sizing and
  // matching code treats as having no target.
  _targetMember = parent && !_targetMemberName.IsNull() ? parent->GetMemberData(_targetMemberName) : nullptr;
}

void CSelection::FollowTargetArray() {
  CDataObject* parent = GetParent();
  if (!parent || !_targetMember) return;
  // Attached again (or told twice): one registration, so that every notice arrives once.
  parent->UnregisterArrayDep(*_targetMember, this);
  parent->RegisterArrayDep(*_targetMember, this);
}

void CSelection::MatchTargetArraySize() {
  CDataObject* parent = GetParent();
  if (!parent || !_targetMember || !_targetMember->GetAccessorStatic()) return;
  // The static accessor counts the elements of an array whose type is not known here, given the
  // address of that member inside the parent.
  const uint32_t count = _targetMember->GetAccessorStatic()->GetCount(
      _targetMember->GetPtr(static_cast<CDataObjectBase*>(parent)));
  // Returning here avoids opening a write on the array when nothing would change.
  if (_selectionArray.size() == count) return;
  CAccessor accessor(this, __SelectionArray);
  // Existing entries keep their place: {2, 0} resized to 4 becomes {2, 0, 0, 0}. Shrinking can
  // drop the highest number, hence the invalidation after it.
  accessor.Value().resize(count, 0u);
  InvalidateMember(___maxIndex);
}

void CSelection::SetTargetMember(CMemberAtomBase* member) {
  _targetMember = member;
  // Storing the name is what makes this an element selection, since IsElementSelection looks at
  // the name alone. A null member stores the null name, and the two calls below then do nothing.
  SetMemberValue(this, __TargetMember, member ? member->GetNameAtom() : CAtom::NullAtom);
  FollowTargetArray();
  MatchTargetArraySize();
}

void CSelection::SelectElements(const std::vector<bool>& bits) {
  CSelectionManager* manager = ManagerOf(this);
  if (!manager) return;
  {
    CAccessor accessor(this, __SelectionArray);
    std::vector<uint32_t>& entries = accessor.Value();
    const size_t count = std::min(entries.size(), bits.size());
    // Elements with a clear bit keep their number, so this adds to the selection. With entries {0,
    // 4, 0} and bits {1, 0, 1}, the first and third take new numbers and the 4 stays.
    for (size_t i = 0; i < count; ++i)
      if (bits[i]) entries[i] = manager->TakeElementIndex();
  }
  // Kept current here too: the change report that would invalidate it comes only when the undo
  // step closes, or not at all for a selection made in the same action.
  InvalidateMember(___maxIndex);
}

void CSelection::DeselectElements(const std::vector<bool>& bits) {
  bool anyLeft = false;
  {
    CAccessor accessor(this, __SelectionArray);
    std::vector<uint32_t>& entries = accessor.Value();
    // Entries {3, 0, 5} with only the first bit set become {0, 0, 5}, and the 5 keeps the
    // selection alive. Setting the third bit as well leaves only zeros, and the selection is
    // erased.
    for (size_t i = 0; i < entries.size(); ++i) {
      if (i < bits.size() && bits[i])
        entries[i] = 0;
      else
        anyLeft = anyLeft || entries[i] != 0;
    }
  }
  InvalidateMember(___maxIndex);
  // Erasing comes last, so that no member is touched afterwards.
  if (!anyLeft) Erase();
}

uint32_t CSelection::GetLastElementIndex() {
  // The highest number is brought up to date before the search, as a stale one might match no
  // entry. For {0, 4, 9, 0} it is 9 and the result is position 2.
  const uint32_t highest = GetMaxIndex();
  if (_selectionArray.empty()) return 0;
  auto found = std::find(_selectionArray.begin(), _selectionArray.end(), highest);
  return found == _selectionArray.end() ? 0 : static_cast<uint32_t>(found - _selectionArray.begin());
}

uint32_t CSelection::GetMaxIndex() {
  DoUpdateMemberValue(___maxIndex);
  return _maxIndex;
}

void CSelection::SetForCopySkin(bool forCopySkin) {
  SetMemberValue(this, __ForCopySkin, forCopySkin);
}

void CSelection::UpdateMemberValue(const CMemberAtomBase& member) {
  if (&member != &___maxIndex) {
    CDataObject::UpdateMemberValue(member);
    return;
  }
  CAccessor accessor(this, ___maxIndex);
  // An empty array is handled apart because max_element would return its end, which must not be
  // dereferenced.
  if (IsElementSelection())
    accessor.Value() =
        _selectionArray.empty() ? 0u : *std::max_element(_selectionArray.begin(), _selectionArray.end());
  else
    accessor.Value() = _selectionIndex;
}

void CSelection::OnMemberChanged(const CAtom& name, CChunk* oldValue) {
  CDataObject::OnMemberChanged(name, oldValue);
  // A null name identifies no single member, so it is treated as a possible change of the numbers.
  if (name.IsNull() || name == __SelectionArray || name == __SelectionIndex) InvalidateMember(___maxIndex);
  // A vertex selection changes what every mesh of the scene shows and skins.
  if (selection_neighbours::IsMeshVertexArray(_targetMember))
    selection_neighbours::InvalidateMeshSelectionCaches(GetScene());
}

// ---- construction and destruction ----

void CSelection::OnCreation() {
  CDataObject::OnCreation();
  // A selection fresh from the constructor has no target name yet; SetTargetMember does this work
  // for it later.
  if (_targetMemberName.IsNull()) return;
  ResolveTargetMember();
  MatchTargetArraySize();
}

void CSelection::OnAfterConstruction() {
  CDataObject::OnAfterConstruction();
  if (!_targetMemberName.IsNull()) {
    // Only the name is a registered member, so the descriptor is looked up from it again. This
    // must precede FollowTargetArray, which returns at once without a descriptor.
    ResolveTargetMember();
    FollowTargetArray();
  }
  if (CSelectionManager* manager = ManagerOf(this)) manager->RegisterSelection(this);
}

void CSelection::OnBeforeDestruction() {
  CDataObject::OnBeforeDestruction();
  // Ends the registration made by FollowTargetArray, so that the parent's array does not go on
  // notifying a destroyed selection.
  if (_targetMember && GetParent()) GetParent()->UnregisterArrayDep(*_targetMember, this);
}

// ---- following the target array ----

void CSelection::OnDepAdd(CDataObject*, const CAtom& name, uint32_t index, uint32_t count) {
  // Inserted entries are 0 and cannot raise the highest number, so it is not invalidated here,
  // unlike on removal.
  if (IsTargetArray(name)) following_array::Insert(this, __SelectionArray, index, count);
}

void CSelection::OnDepRemove(CDataObject*, const CAtom& name, uint32_t index, uint32_t count) {
  if (!IsTargetArray(name)) return;
  following_array::Remove(this, __SelectionArray, index, count);
  InvalidateMember(___maxIndex);
}

void CSelection::OnDepReorder(CDataObject*, const CAtom& name, const std::vector<uint32_t>& order) {
  if (IsTargetArray(name)) following_array::Reorder(this, __SelectionArray, order);
}

void CSelection::OnDepReorderRCP(CDataObject*, const CAtom& name, const std::vector<uint32_t>& sources) {
  if (!IsTargetArray(name)) return;
  // Old entries {5, 0, 7} with sources {0, 1} become {5, 0}. An entry that no source names is
  // lost, so the highest number may fall, here from 7 to 5.
  following_array::Rebuild(this, __SelectionArray, sources);
  InvalidateMember(___maxIndex);
}

// ---- animation selections ----

CAnimSelection::CAnimSelection() {
  SetMemberValue(this, __Name, CAtom("AnimSelection"));
}

void CAnimSelection::OnCreation() {}

void CAnimSelection::OnAfterConstruction() {
  CDataObject::OnAfterConstruction();
  // Animation selections use their own registration call, separate from that of CSelection.
  // Outside a document with a scene there is no manager and nothing is registered.
  if (CSelectionManager* manager = ManagerOf(this)) manager->RegisterAnimSelection(this);
}
