/*
 * Keeps the scene's selections in reference arrays and answers from them what is selected and
 * which selection came last. Selections enter through the Register methods and leave through
 * OnRefDeleted, also when the erasing methods here call Erase on them. The two order counters are
 * computed lazily: registration, removal and value changes only invalidate them, and
 * UpdateMemberValue later recomputes a counter together with its last-selection pointer. Getters
 * must therefore call DoUpdateMemberValue before they read either one.
 */
#include "app/selection/SelectionManager.h"

#include "app/selection/Selection.h"
#include "app/selection/internal/SelectionNeighbours.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/NotifyDispatcher.h"

#include <QStringList>

#include <array>

POM_DATA_OBJECT_CLASS(CSelectionManager, CDataObject, "SelectionManager",
                      CDataObjectRegBase::FlagNotStored | CDataObjectRegBase::FlagNoUndo |
                          CDataObjectRegBase::FlagNoReparent,
                      "");
POM_MEMBER(CSelectionManager, _maxIndex, _maxIndex, 0x1D);
POM_MEMBER(CSelectionManager, _maxElementIndex, _maxElementIndex, 0x1D);

const CAtom CSelectionManager::SelectionChangedNotifier("Selection Changed");

namespace {

void PostSelectionChanged() {
  CNotifyDispatcher::Get()->Post(CSelectionManager::SelectionChangedNotifier);
}

}  // namespace

CSelectionManager::CSelectionManager() {
  SetMemberValue(this, __Name, CAtom("SelectionManager"));
}

CSelectionManager::~CSelectionManager() = default;

CSelectionManager* CSelectionManager::GetOfDocumentScene(CDataObject* scene) {
  for (CDataObject* child : scene->GetChildren())
    if (child->IsKindOf(ClassReg())) return static_cast<CSelectionManager*>(child);
  // Attaching the new manager to the scene lets the next call find it in the loop above, so later
  // callers share one registry.
  auto* manager = static_cast<CSelectionManager*>(ClassReg()->CreateObject());
  manager->SetParent(scene);
  return manager;
}

// Leaves `names` untouched for a null scene or one without a manager. An entry that has lost its
// selection, or whose selection has no parent, is skipped.
void CSelectionManager::GetSelectedAnimationNames(const CDataObject* scene, QStringList& names) {
  if (!scene) return;
  for (CDataObject* child : scene->GetChildren()) {
    if (!child->IsKindOf(ClassReg())) continue;
    const CReferenceArray<CAnimSelection>& selections =
        static_cast<CSelectionManager*>(child)->_animSelections;
    for (size_t i = 0; i < selections.GetCount(); ++i) {
      const CDataObject* selection = selections.GetObjectAt(i);
      const CDataObject* selected = selection ? selection->GetParent() : nullptr;
      if (selected) names << selected->GetName().GetName();
    }
    // Stops at the first manager, the one GetOfDocumentScene would answer.
    return;
  }
}

// Marks both counters, since a selection that comes or goes may be of either kind.
void CSelectionManager::InvalidateCounters() {
  InvalidateMember(___maxIndex);
  InvalidateMember(___maxElementIndex);
}

// ---- registration ----

void CSelectionManager::RegisterSelection(CSelection* selection) {
  // A selection attached again after having been detached registers again: it stays listed once.
  if (_selections.IndexOf(selection) < 0) _selections.Append(selection);
  // Done for a selection that was already listed too, so attaching it again also refreshes the
  // counters and tells the listeners.
  InvalidateCounters();
  PostSelectionChanged();
}

// Leaves the order counters alone, as they are computed from _selections only, and posts no
// notification.
void CSelectionManager::RegisterAnimSelection(CAnimSelection* animSelection) {
  if (_animSelections.IndexOf(animSelection) < 0) _animSelections.Append(animSelection);
}

// ---- reference owner hooks ----

void CSelectionManager::OnRefDeleted(CReferenceBase* reference, CDataObject* target) {
  // The address of the reference tells which of the manager's holders lost its target.
  if (reference == &_stackSelection) {
    if (_stackSelection.GetTarget()) _stackSelection.Clear();
    return;
  }
  if (reference == &_selections) {
    // Remove answers a negative number when the target was not listed; the array is told of a
    // change only after a real removal. The counters and the notification follow in both cases.
    if (_selections.Remove(target) >= 0) _selections.OnTargetChanged();
    InvalidateCounters();
    PostSelectionChanged();
    return;
  }
  // No counter is computed from these two arrays, so dropping the entry is enough.
  if (reference == &_animSelections || reference == &_trackSelections) {
    auto* array = static_cast<CReferenceArrayBase*>(reference);
    if (array->Remove(target) >= 0) array->OnTargetChanged();
  }
}

void CSelectionManager::OnRefValueChanged(const CDataObject* target, const CAtom& name) {
  // Only selections themselves; classes derived from it keep their own bookkeeping.
  if (!target->IsClassOf(CSelection::ClassReg())) return;
  // A new index can change only the object counter and posts nothing. A new element array changes
  // the element counter and is also announced, because the set of selected elements is then
  // different.
  if (name == CSelection::__SelectionIndex) {
    InvalidateMember(___maxIndex);
  } else if (name == CSelection::__SelectionArray) {
    InvalidateMember(___maxElementIndex);
    PostSelectionChanged();
  }
}

// ---- order counters ----

void CSelectionManager::UpdateMemberValue(const CMemberAtomBase& member) {
  // One pass serves both counters: `elements` picks the counter, the pointer and the kind of
  // selection that counts. Other members go to the base class.
  const bool elements = &member == &___maxElementIndex;
  if (!elements && &member != &___maxIndex) {
    CDataObject::UpdateMemberValue(member);
    return;
  }
  CAccessor accessor(this, elements ? ___maxElementIndex : ___maxIndex);
  CSelection*& last = elements ? _lastElementSelection : _lastSelection;
  // Cleared before the search, so that a selection no longer registered cannot remain the last one
  // when nothing replaces it.
  last = nullptr;
  uint32_t highest = 0;
  for (size_t i = 0; i < _selections.GetCount(); ++i) {
    CSelection* selection = _selections[i];
    if (!selection || selection->IsElementSelection() != elements) continue;
    const uint32_t index = selection->GetMaxIndex();
    // Strictly greater: of equal numbers the first registered wins, and 0 never does.
    if (index > highest) {
      highest = index;
      last = selection;
    }
  }
  // Stores the next free number. Object selections with indices 4, 7 and 7 give 8, with the second
  // one as last; GetMaxIndex then answers 7. With no selection the counter is 1 and the answer 0.
  accessor.Value() = highest + 1;
}

uint32_t CSelectionManager::GetMaxIndex() {
  DoUpdateMemberValue(___maxIndex);
  return _maxIndex - 1;
}

uint32_t CSelectionManager::GetMaxElementIndex() {
  DoUpdateMemberValue(___maxElementIndex);
  return _maxElementIndex - 1;
}

// The pointer is refreshed only along with its counter, so the counter is updated first; otherwise
// the pointer could still name a selection that has since left the list.
CSelection* CSelectionManager::GetLastSelection() {
  DoUpdateMemberValue(___maxIndex);
  return _lastSelection;
}

CSelection* CSelectionManager::GetLastElementSelection() {
  DoUpdateMemberValue(___maxElementIndex);
  return _lastElementSelection;
}

void CSelectionManager::GetSelectionList(std::vector<CSelection*>& selections,
                                         const CMemberAtomBase* member) const {
  for (size_t i = 0; i < _selections.GetCount(); ++i) {
    CSelection* selection = _selections[i];
    if (selection && selection->GetTargetMember() == member) selections.push_back(selection);
  }
}

// ---- erasing ----

template <class Predicate>
void CSelectionManager::EraseSelections(Predicate erase) {
  // Backwards: each erased selection leaves the list, the entries before it stay where they are.
  for (size_t i = _selections.GetCount(); i-- > 0;) {
    // One erasure may take further entries with it. If erasing entry 4 of five also removes entry
    // 3, three remain: i = 3 is passed over here and the loop goes on with entry 2.
    if (i >= _selections.GetCount()) continue;
    CSelection* selection = _selections[i];
    if (selection && erase(selection)) selection->Erase();
  }
}

void CSelectionManager::DeselectAllControllers() {
  EraseSelections([](CSelection* selection) { return !selection->IsElementSelection(); });
}

void CSelectionManager::DeselectAllGeometry() {
  EraseSelections([](CSelection* selection) { return selection->IsElementSelection(); });
}

void CSelectionManager::DeselectAll_ForCopySkin_Geometry() {
  EraseSelections(
      [](CSelection* selection) { return selection->IsElementSelection() && selection->IsForCopySkin(); });
}

void CSelectionManager::DeselectAll_NotForCopySkin_Geometry() {
  EraseSelections(
      [](CSelection* selection) { return selection->IsElementSelection() && !selection->IsForCopySkin(); });
}

void CSelectionManager::DeselectAll_ForCopySkin_Geometry_IfNoOtherGeometrySelection() {
  // A first pass only looks: one ordinary element selection ends the method before anything is
  // erased. Object selections do not count.
  for (size_t i = _selections.GetCount(); i-- > 0;) {
    CSelection* selection = _selections[i];
    if (selection && selection->IsElementSelection() && !selection->IsForCopySkin()) return;
  }
  DeselectAll_ForCopySkin_Geometry();
}

void CSelectionManager::DeselectAllTracks() {
  for (size_t i = 0; i < _trackSelections.GetCount(); ++i) {
    CDataObject* track = _trackSelections.GetObjectAt(i);
    const CMemberAtomBase* member = nullptr;
    // Yields null for a null track, a missing member or another value type, and such an entry is
    // skipped. The member it reports is needed to open the accessor below.
    if (!selection_neighbours::FindMember<std::vector<std::array<uint32_t, 3>>>(track, "SelectionArray",
                                                                                &member))
      continue;
    // The values are written through the accessor rather than through the pointer FindMember
    // returns, so that the write takes the route that records and reports changes. The array keeps
    // its length; only its numbers become 0.
    CAccessorBase accessor(track, *member);
    for (auto& triple : *static_cast<std::vector<std::array<uint32_t, 3>>*>(accessor.GetValuePtr()))
      triple = {};
  }
}

void CSelectionManager::DeselectAllAnims() {
  // Each pass must take entry 0 off the list, or the loop would not end; the branches below see to
  // that for a live and for a null entry.
  while (!_animSelections.IsEmpty()) {
    if (CAnimSelection* selection = _animSelections[0]) {
      selection->Erase();
      // An erasure that was refused (the selection is being destroyed) must not stop the loop.
      if (_animSelections.GetCount() && _animSelections[0] == selection) _animSelections.Remove(selection);
    } else {
      // A destroyed selection whose removal never reached the manager: its entry goes.
      std::vector<uint32_t> rest(_animSelections.GetCount() - 1);
      // Lists the positions to keep, all but the first: with four entries `rest` is 1, 2, 3. A
      // null entry has no target that Remove could look for, hence the removal by position.
      for (size_t i = 0; i < rest.size(); ++i) rest[i] = static_cast<uint32_t>(i + 1);
      _animSelections.ReorderRCP(rest);
    }
  }
}

// ---- queries ----

void CSelectionManager::GetSelectedKeys(std::vector<uint32_t>& keys) const {
  static const std::vector<uint8_t> firstKeyOnly{1};
  // The fallback also applies when the member is missing or of another type. An array that exists
  // but is empty adds no key, and flags 0, 1, 1 add positions 1 and 2.
  const std::vector<uint8_t>* flags =
      selection_neighbours::FindMember<std::vector<uint8_t>>(_stackSelection.GetObject(), "SelectionArray");
  if (!flags) flags = &firstKeyOnly;
  for (size_t i = 0; i < flags->size(); ++i)
    if ((*flags)[i]) keys.push_back(static_cast<uint32_t>(i));
}

void CSelectionManager::RemoveSelectedDescendants(CDataObject* object) {
  if (object->IsSelected()) {
    object->Erase();
    return;
  }
  for (CDataObject* child = object->GetLastChild(); child;) {
    // Read before the recursion, because the child may be erased there and its sibling link could
    // then no longer be followed.
    CDataObject* previous = child->GetPreviousSibling();
    RemoveSelectedDescendants(child);
    child = previous;
  }
}
