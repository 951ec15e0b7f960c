// Tree operations of CDataObject: reparenting, removal, destruction and hierarchy copies, with the
// order of notifications the rest of the system relies on.

#include "objectmodel/DataObject.h"

#include "objectmodel/DataObjectContentReg.h"
#include "objectmodel/DataObjectMap.h"
#include "objectmodel/DataObjectRegBase.h"
#include "objectmodel/ModelChanges.h"
#include "objectmodel/ObjectModelHooks.h"
#include "objectmodel/RefTarget.h"
#include "objectmodel/ReferenceArray.h"
#include "objectmodel/SubscriptorRegistry.h"
#include "objectmodel/UndoRedoManager.h"

#include <cassert>
#include <vector>

void CDataObject::Unlink() {
  CDataObject* parent = _parent;
  if (!parent) return;
  // SetParentWithoutAnyOtherChange may have set a parent that does not list the object.
  if (_previousSibling || parent->_firstChild == this) {
    (_previousSibling ? _previousSibling->_nextSibling : parent->_firstChild) = _nextSibling;
    (_nextSibling ? _nextSibling->_previousSibling : parent->_lastChild) = _previousSibling;
    // Only a listed object was counted, so the count and the name index change in this branch
    // alone.
    --parent->_childCount;
    if (parent->_childNames) parent->NoteChildUnlinked(this);
  }
  _previousSibling = _nextSibling = nullptr;
  _parent = nullptr;
}

// The object must be unlinked first, as DetachAndAttach does; otherwise its old siblings would
// still point at it.
void CDataObject::LinkLast(CDataObject* parent) {
  _parent = parent;
  _previousSibling = parent->_lastChild;
  _nextSibling = nullptr;
  (_previousSibling ? _previousSibling->_nextSibling : parent->_firstChild) = this;
  parent->_lastChild = this;
  ++parent->_childCount;
  if (parent->_childNames) parent->NoteChildLinked(this);
}

// The relinking step shared by the parent changes. One side is notified: the chain of the new
// parent, or that of the old one when there is no new parent. Only this object's _fileRoot changes
// here; descendants keep theirs until an ancestor notification walks down to them.
void CDataObject::DetachAndAttach(CDataObject* newParent) {
  CDataObject* oldParent = _parent;
  Unlink();
  if (newParent) {
    LinkLast(newParent);
    _fileRoot = newParent->_fileRoot;
    newParent->NotifyHierarchyChanged(this);
  } else {
    // Told before _fileRoot is cleared, so that handlers can still find the document the object is
    // leaving.
    if (oldParent) oldParent->NotifyHierarchyChanged(this);
    _fileRoot = nullptr;
  }
}

// Records no undo step and leaves the name alone, unlike SetParent(nullptr). Without a parent it
// does nothing, so Destroy repeats no notices for an object that Erase has already detached.
void CDataObject::DetachWithNotices() {
  CDataObject* oldParent = _parent;
  if (!oldParent) return;
  DetachAndAttach(nullptr);
  OnParentChanged(oldParent);
  NotifyAncestorChanged(oldParent, nullptr);
}

void CDataObject::NotifyHierarchyChanged(CDataObject* object) {
  NoteModelChange();
  for (CDataObject* ancestor = this; ancestor; ancestor = ancestor->_parent) {
    if (ancestor->_refTarget) ancestor->_refTarget->NotifyHierarchyChanged(object);
    ancestor->OnHierarchyChanged();
  }
}

// An object cannot go under itself or one of its descendants: the tree would become a cycle that
// every upward walk would follow forever.
bool CDataObject::CanTakeParent(const CDataObject* newParent) const {
  // The present parent is refused too, which makes such calls do nothing; null is accepted only
  // while the object has a parent.
  return newParent != _parent && !(newParent && IsAncestor(newParent));
}

void CDataObject::SetParent(CDataObject* newParent) {
  if (!CanTakeParent(newParent)) return;
  // The old place is read before DetachAndAttach overwrites it; undo needs both the parent and the
  // previous sibling.
  CDataObject* oldParent = _parent;
  CDataObject* oldPreviousSibling = _previousSibling;
  CDataObject* oldRoot = _fileRoot;
  DetachAndAttach(newParent);
  // A removed object has no root left, so its former document is told. In a move between two
  // documents only the new one is told.
  if (CDataObject* root = _fileRoot ? _fileRoot : oldRoot)
    CSubscriptorRegistry::OnHierarchyModified(root, this, oldParent);
  CUndoRedoManager::Get()->OnObjectReparent(this, oldParent, oldPreviousSibling);
  // Also true for an object that was detached earlier and now returns, so these hooks can run more
  // than once in its life.
  if (!oldParent) {
    OnAfterConstruction();
    OnCreation();
  }
  NotifyAncestorModified(oldParent, newParent);
  OnParentChanged(oldParent);
  NotifyAncestorChanged(oldParent, newParent);
}

// Leaves out what SetParent adds: subscriptors, undo, the creation hooks and the
// NotifyAncestorModified pass, so names are not made unique. Loading attaches its objects this
// way.
void CDataObject::ChangeParent(CDataObject* newParent) {
  if (!CanTakeParent(newParent)) return;
  CDataObject* oldParent = _parent;
  DetachAndAttach(newParent);
  OnParentChanged(oldParent);
  NotifyAncestorChanged(oldParent, newParent);
}

// The object is linked last and then moved: X put after A among A, B gives A, B, X and then A, X,
// B. A null sibling means first place; a sibling under another parent is ignored and X stays last.
void CDataObject::ChangeParentAfter(CDataObject* newParent, CDataObject* previousSibling) {
  if (!CanTakeParent(newParent)) return;
  CDataObject* oldParent = _parent;
  DetachAndAttach(newParent);
  if (newParent && (!previousSibling || previousSibling->_parent == newParent))
    MoveAfterSibling(previousSibling);
  OnParentChanged(oldParent);
  NotifyAncestorChanged(oldParent, newParent);
}

void CDataObject::MoveAfterSibling(CDataObject* previousSibling) {
  CDataObject* parent = _parent;
  // Null equals the _previousSibling of a first child, so asking for the first place again also
  // ends here. The given sibling must have the same parent; this is not checked.
  if (!parent || previousSibling == this || previousSibling == _previousSibling) return;
  (_previousSibling ? _previousSibling->_nextSibling : parent->_firstChild) = _nextSibling;
  (_nextSibling ? _nextSibling->_previousSibling : parent->_lastChild) = _previousSibling;
  _previousSibling = previousSibling;
  _nextSibling = previousSibling ? previousSibling->_nextSibling : parent->_firstChild;
  (previousSibling ? previousSibling->_nextSibling : parent->_firstChild) = this;
  (_nextSibling ? _nextSibling->_previousSibling : parent->_lastChild) = this;
}

// The list must hold each child exactly once, since the links are rebuilt from it alone. For {C,
// A}, C becomes first, A follows it and becomes last. The child count stays as it was and nobody
// is notified.
void CDataObject::SetChildOrder(const std::vector<CDataObject*>& children) {
  assert(children.size() == _childCount);
  CDataObject* previous = nullptr;
  for (CDataObject* child : children) {
    assert(child->_parent == this);
    child->_previousSibling = previous;
    (previous ? previous->_nextSibling : _firstChild) = child;
    previous = child;
  }
  if (previous) previous->_nextSibling = nullptr;
  _lastChild = previous;
}

void CDataObject::NotifyAncestorModified(CDataObject* oldParent, CDataObject* newParent) {
  // The walk goes from parent to child, so the parent's root is already up to date when a child
  // copies it. A document root keeps its own.
  if (!IsDocumentRoot()) _fileRoot = _parent ? _parent->_fileRoot : nullptr;
  const CAtom name = GetName();
  WriteName(_parent ? GenerateUniqueName(name) : name);
  OnAncestorModified(oldParent, newParent);
  for (CDataObject* child = _firstChild; child;) {
    // Read before the call, so that the walk can go on if the child is unlinked during it.
    CDataObject* next = child->_nextSibling;
    child->NotifyAncestorModified(oldParent, newParent);
    child = next;
  }
}

void CDataObject::NotifyAncestorChanged(CDataObject* oldParent, CDataObject* newParent) {
  // Repeated here because ChangeParent and DetachWithNotices run no NotifyAncestorModified pass.
  if (!IsDocumentRoot()) _fileRoot = _parent ? _parent->_fileRoot : nullptr;
  OnAncestorChanged(oldParent, newParent);
  for (CDataObject* child = _firstChild; child;) {
    CDataObject* next = child->_nextSibling;
    child->NotifyAncestorChanged(oldParent, newParent);
    child = next;
  }
}

void CDataObject::NotifyAncestorChangedInSnapshotCompress() {
  OnAncestorChangedNotificationFromSnapshotCompress();
  for (CDataObject* child : GetChildren()) child->NotifyAncestorChangedInSnapshotCompress();
}

// ---- Deletion ------------------------------------------------------------------------------------

void CDataObject::NotifyOnBeforeDestructionRec() {
  OnBeforeDestruction();
  for (CDataObject* child : GetChildren()) child->NotifyOnBeforeDestructionRec();
}

void CDataObject::NotifyPreDeletion() {
  if (_refTarget) _refTarget->NotifyPreDeletion();
  for (CDataObject* child : GetChildren()) child->NotifyPreDeletion();
}

// Reference targets are told from the top down, but OnDeletion runs on the way back, children
// before their parent. CFileObject::Destroy passes false, so that only the targets are told.
void CDataObject::NotifyDeletion(bool withHooks) {
  NoteModelChange();
  if (_refTarget) _refTarget->NotifyDeletion();
  for (CDataObject* child : GetChildren()) child->NotifyDeletion(withHooks);
  if (!withHooks) return;
  OnDeletion();
  if (_fileRoot) CSubscriptorRegistry::OnObjectRemove(_fileRoot, this);
}

// Two full passes: the whole subtree gets the first notice before the second one starts.
void CDataObject::NotifyPreDeletionThenDeletion(bool withHooks) {
  NotifyPreDeletion();
  NotifyDeletion(withHooks);
}

void CDataObject::Erase() {
  if (_objectFlags & ObjectFlagBeingDestroyed) return;
  // Recorded first, while the object still has its parent, siblings and children.
  CUndoRedoManager::Get()->OnObjectRemoved(this);
  NotifyOnBeforeDestructionRec();
  NotifyPreDeletionThenDeletion(true);
  // Detaching here lets the ancestor notices reach the children while they exist. With undo
  // suspended, Destroy detaches the object after its children are gone, so the notices reach it
  // alone.
  if (!IsDocumentUndoSuspended()) DetachWithNotices();
  Destroy();
}

// Each child unlinks itself in its own Destroy, which is what moves _firstChild on and ends the
// loop. An override must keep that step.
void CDataObject::Destroy() {
  while (_firstChild) _firstChild->Destroy();
  DetachWithNotices();
  if (_refTarget) _refTarget->OnDestroy();
  // Has to be last: the memory goes back to the pool, and no member may be used afterwards.
  DataObjectRegVirtual()->DestroyObject(this);
}

void CDataObject::RemoveObjectsInHierarchy(const CObjectPredicate& predicate) {
  // A match takes its whole subtree along, so the predicate is not asked about the descendants.
  if (predicate(this)) {
    Erase();
    return;
  }
  // The hooks of an erased child may erase or move other children: the walk holds weak references,
  // which yield nothing for destroyed children.
  CReferenceArrayBase children;
  for (CDataObject* child : GetChildren()) {
    CRefTarget* target = child->GetOrBuildRefTarget();
    children.GetTargetSlots().push_back(target);
    target->RegisterRef(&children);
  }
  for (size_t i = children.GetCount(); i-- > 0;) {
    CDataObject* child = children.GetObjectAt(i);
    // The parent test skips children that a hook has moved elsewhere in the meantime.
    if (child && child->_parent == this) child->RemoveObjectsInHierarchy(predicate);
  }
}

void CDataObject::RecClearAllRefs() {
  for (CDataObject* child : GetChildren()) child->RecClearAllRefs();
  ClearAllRefs();
}

// ---- Hierarchy copy ------------------------------------------------------------------------------

struct CDataObject::CopyState {
  struct Entry {
    CDataObject* newParent;
    CDataObject* copy;
    const CDataObject* source;
  };
  // A parent's entry precedes those of its children, so attaching in this order works from the top
  // down and the first entry is the root copy.
  std::vector<Entry> entries;
  CDataObjectMap map;
};

void CDataObject::CopyRec(CDataObject* newParent, const CDataObject* copyRoot, CopyState& state) const {
  const CDataObjectRegBase* registration = DataObjectRegVirtual();
  // Returning before the children leaves the whole subtree out of the copy.
  if (registration->HasAnyFlag(CDataObjectRegBase::FlagNotCopied)) return;
  if (registration->HasAnyFlag(CDataObjectRegBase::FlagCopiedWithCharacter)) {
    auto findCharacter = ObjectModelHooks().findCharacter;
    const CDataObject* character = findCharacter ? findCharacter(this) : nullptr;
    // Copied only if its character lies within the copied hierarchy; with no hook set, or no
    // character found, it is left out.
    if (!character || !copyRoot->IsAncestor(character)) return;
  }
  CDataObject* copy = registration->CreateCopy(this);
  state.entries.push_back({newParent, copy, this});
  state.map[this] = copy;
  for (const CDataObject* child : GetChildren()) child->CopyRec(copy, copyRoot, state);
}

// Works in passes over all the entries, each finished before the next, so that the OnAfterCopy
// hooks find the copied tree attached and constructed throughout. Returns null when the root
// itself is left out.
CDataObject* CDataObject::CopyHierarchy(CDataObject* newParent) const {
  CopyState state;
  CopyRec(newParent, this, state);
  if (state.entries.empty()) return nullptr;

  // CopyData ran with the source's references. If A and B were copied to A2 and B2, the map lets a
  // reference to A held by B2 be turned to A2.
  for (const CopyState::Entry& entry : state.entries) entry.copy->ReplaceRefs(state.map);
  for (const CopyState::Entry& entry : state.entries) {
    // With a null newParent the root copy is already in place, so it gets no parent notices.
    if (entry.copy->_parent == entry.newParent) continue;
    entry.copy->DetachAndAttach(entry.newParent);
    entry.copy->OnParentChanged(nullptr);
    entry.copy->NotifyAncestorChanged(nullptr, entry.newParent);
  }
  CUndoRedoManager* undo = CUndoRedoManager::Get();
  for (const CopyState::Entry& entry : state.entries) {
    undo->OnObjectReparent(entry.copy, nullptr);
    entry.copy->OnAfterConstruction();
  }
  for (const CopyState::Entry& entry : state.entries) entry.copy->OnAfterCopy(entry.source);
  for (const CopyState::Entry& entry : state.entries) entry.copy->ReplaceRefsVirtual(state.map);

  CDataObject* rootCopy = state.entries.front().copy;
  const CAtom name = GetName();
  // Attaching did not make names unique, so the root copy is given its name here, against its new
  // siblings.
  rootCopy->WriteName(rootCopy->_parent ? rootCopy->GenerateUniqueName(name) : name);
  return rootCopy;
}
