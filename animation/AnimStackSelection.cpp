/*
 * Keeps one selection byte per key of the parent layer in step with the layer's time array.
 * OnAfterConstruction registers the object as a dependent of that array and with the scene's
 * selection manager; from then on the OnDep methods hand each change of the time array to
 * following_array, which applies it to the bytes. Creation and loading correct a length that
 * differs from the layer's. _followed remembers the stack registered with, so that unregistering
 * reaches that stack even after the parent has changed.
 */
#include "animation/AnimStackSelection.h"

#include "animation/AnimStack.h"
#include "app/selection/FollowingArray.h"
#include "app/selection/SelectionManager.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/DataObjectRegistration.h"
#include "scene/SceneDocument.h"

// Selecting keys is not an edit of the document, a hierarchy copy of a layer leaves its selection
// behind, and a selection never moves to another layer.
POM_DATA_OBJECT_CLASS(CAnimStackSelection, CDataObject, "AnimStackSelection",
                      CDataObjectRegBase::FlagNotCopied | CDataObjectRegBase::FlagNoReparent,
                      "");
POM_MEMBER(CAnimStackSelection, SelectionArray, _selectionArray, CMemberAtomBase::FlagNotModification);

namespace {
bool IsTimeArray(const CAtom& name) {
  return name == CAnimStack::__TimeArray;
}
}  // namespace

CAnimStackSelection::CAnimStackSelection() {
  SetName(CAtom(QStringLiteral("StackSelection")));
}

CAnimStackSelection::~CAnimStackSelection() {
  // OnBeforeDestruction clears _followed, so this acts only on a selection torn down without that
  // call.
  if (_followed) _followed->UnregisterArrayDep(CAnimStack::__TimeArray, this);
}

CAnimStack* CAnimStackSelection::GetStack() const {
  CDataObject* parent = GetParent();
  return parent && parent->IsKindOf(CAnimStack::ClassReg()) ? static_cast<CAnimStack*>(parent) : nullptr;
}

void CAnimStackSelection::SetSelectionArray(const std::vector<uint8_t>& selection) {
  CArrayAccessor<uint8_t> accessor(this, __SelectionArray);
  // The length is taken as given: the caller must pass one byte per time entry, since readers
  // index the array by key.
  accessor.Array() = selection;
}

void CAnimStackSelection::OnAfterConstruction() {
  CDataObject::OnAfterConstruction();
  CAnimStack* stack = GetStack();
  // With an unchanged parent the registration stays as it is; otherwise the old stack is left
  // before the new one is joined, so at most one stack is followed.
  if (stack != _followed) {
    if (_followed) _followed->UnregisterArrayDep(CAnimStack::__TimeArray, this);
    _followed = stack;
    if (_followed) _followed->RegisterArrayDep(CAnimStack::__TimeArray, this);
  }
  if (CScene* scene = scenedocument::SceneOf(this))
    CSelectionManager::Get(scene)->RegisterStackSelection(this);
}

void CAnimStackSelection::OnCreation() {
  CDataObject::OnCreation();
  if (CAnimStack* stack = GetStack()) {
    // The time array is brought up to date first, because its size is read next.
    stack->DoUpdateMemberValue(CAnimStack::__TimeArray);
    if (_selectionArray.size() == stack->GetTimeArraySize()) return;
    CArrayAccessor<uint8_t> accessor(this, __SelectionArray);
    // Bytes that still fit keep their value: 1,0,1 becomes 1,0,1,0,0 for five keys and 1,0 for
    // two.
    accessor.Array().resize(stack->GetTimeArraySize(), 0);
  }
}

void CAnimStackSelection::OnFileLoaded() {
  CDataObject::OnFileLoaded();
  // A stored array out of step with its layer (an older or damaged file) is brought to the layer's
  // length, so that every reader can index it by key.
  if (CAnimStack* stack = GetStack()) {
    stack->DoUpdateMemberValue(CAnimStack::__TimeArray);
    if (_selectionArray.size() != stack->GetTimeArraySize())
      _selectionArray.resize(stack->GetTimeArraySize(), 0);
  }
}

void CAnimStackSelection::OnBeforeDestruction() {
  CDataObject::OnBeforeDestruction();
  if (_followed) _followed->UnregisterArrayDep(CAnimStack::__TimeArray, this);
  // Cleared so that the destructor does not unregister a second time.
  _followed = nullptr;
}

void CAnimStackSelection::OnDepAdd(CDataObject* source, const CAtom& name, uint32_t index, uint32_t count) {
  CDataObject::OnDepAdd(source, name, index, count);
  // Notices for other members of the source are ignored. One entry inserted at index 1 turns 1,1
  // into 1,0,1.
  if (IsTimeArray(name)) following_array::Insert(this, __SelectionArray, index, count);
}

void CAnimStackSelection::OnDepRemove(CDataObject* source, const CAtom& name, uint32_t index,
                                      uint32_t count) {
  CDataObject::OnDepRemove(source, name, index, count);
  if (IsTimeArray(name)) following_array::Remove(this, __SelectionArray, index, count);
}

void CAnimStackSelection::OnDepReorder(CDataObject* source, const CAtom& name,
                                       const std::vector<uint32_t>& order) {
  CDataObject::OnDepReorder(source, name, order);
  if (IsTimeArray(name)) following_array::Reorder(this, __SelectionArray, order);
}

void CAnimStackSelection::OnDepReorderRCP(CDataObject* source, const CAtom& name,
                                          const std::vector<uint32_t>& sources) {
  CDataObject::OnDepReorderRCP(source, name, sources);
  if (IsTimeArray(name)) following_array::Rebuild(this, __SelectionArray, sources);
}
