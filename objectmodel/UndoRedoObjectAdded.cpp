#include "objectmodel/UndoRedoObjectAdded.h"

#include "objectmodel/DataObject.h"
#include "objectmodel/PooledStorage.h"
#include "objectmodel/RefTarget.h"
#include "objectmodel/UndoRedoObjectRemoved.h"

#include <new>

CUndoRedoObjectAdded* CUndoRedoObjectAdded::Create(CRefTarget* target, CDataObjectRegBase* classReg) {
  return new (ss_alloc<CUndoRedoObjectAdded>::Storage()) CUndoRedoObjectAdded(target, classReg, nullptr);
}

CUndoRedoObjectAdded::~CUndoRedoObjectAdded() {
  if (_removal) _removal->Destroy();
}

void CUndoRedoObjectAdded::Destroy() {
  this->~CUndoRedoObjectAdded();
  ss_alloc<CUndoRedoObjectAdded>::Storage().deallocate(this, 1);
}

void CUndoRedoObjectAdded::PrepareRemoval(CDataObject* object) {
  object->OnBeforeDestruction();
  _removal = CUndoRedoObjectRemoved::Create(object, object->GetPreviousSibling());
  object->ClearAllRefs();
}

void CUndoRedoObjectAdded::OnBeforeRevert() {
  if (_removal) return;
  if (CDataObject* object = GetObject()) PrepareRemoval(object);
}

CUndoRedoHierarchyChangeBase* CUndoRedoObjectAdded::Revert() {
  CDataObject* object = GetObject();
  if (!object) return nullptr;
  if (!_removal) PrepareRemoval(object);
  // The place is taken now: the records reverted before this one have restored the hierarchy as it
  // was right after the object was added.
  _removal->SetPlace(object->GetParent(), object->GetPreviousSibling());
  // Children still attached were not recorded with the object (their classes are not undone, or
  // they came while undo was suspended): they leave through an ordinary erase.
  while (CDataObject* child = object->GetFirstChild()) {
    child->Erase();
    if (object->GetFirstChild() == child) child->Destroy();
  }
  object->NotifyPreDeletionThenDeletion(false);
  object->ChangeParent(nullptr);
  object->Destroy();
  CUndoRedoObjectRemoved* removal = _removal;
  _removal = nullptr;
  return removal;
}

CRefTarget* CUndoRedoObjectAdded::GetMemberNotifyTarget() const {
  return GetTarget();
}

CRefTarget* CUndoRedoObjectAdded::GetAncestorNotifyTarget() const {
  return GetTarget();
}
