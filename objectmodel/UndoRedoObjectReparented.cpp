/*
 * Creates, reverts and frees the record of an object's move. Revert captures the object's present
 * place in a new record before moving it back, so undo and redo alternate through the same code.
 * The old sibling is held as a ref target from construction to destruction.
 */
#include "objectmodel/UndoRedoObjectReparented.h"

#include "objectmodel/DataObject.h"
#include "objectmodel/PooledStorage.h"
#include "objectmodel/RefTarget.h"
#include "objectmodel/internal/UndoHolds.h"

#include <new>

CUndoRedoObjectReparented::CUndoRedoObjectReparented(CRefTarget* target, CDataObjectRegBase* classReg,
                                                     CRefTarget* previousParent, CRefTarget* previousSibling)
    : CUndoRedoHierarchyChangeBase(target, classReg, previousParent), _previousSibling(previousSibling) {
  HoldTarget(_previousSibling);
}

CUndoRedoObjectReparented::~CUndoRedoObjectReparented() {
  ReleaseTarget(_previousSibling);
}

CUndoRedoObjectReparented* CUndoRedoObjectReparented::Create(CRefTarget* target, CDataObjectRegBase* classReg,
                                                             CRefTarget* previousParent,
                                                             CRefTarget* previousSibling) {
  return new (ss_alloc<CUndoRedoObjectReparented>::Storage())
      CUndoRedoObjectReparented(target, classReg, previousParent, previousSibling);
}

void CUndoRedoObjectReparented::Destroy() {
  this->~CUndoRedoObjectReparented();
  // Pairs with the placement new in Create: the storage came from this pool, so plain delete must
  // not be used on a record.
  ss_alloc<CUndoRedoObjectReparented>::Storage().deallocate(this, 1);
}

CUndoRedoHierarchyChangeBase* CUndoRedoObjectReparented::Revert() {
  CDataObject* object = GetObject();
  if (!object) return nullptr;
  CRefTarget* parentTarget = GetParentTarget();
  // Null here has two meanings: without a parent target the object had no parent, while a target
  // without an object means that parent is gone.
  CDataObject* previousParent = parentTarget ? parentTarget->GetObject() : nullptr;
  // The previous parent is gone: moving the object back is impossible, and so is its inverse.
  if (parentTarget && !previousParent) return nullptr;
  // Read before PlaceObject, which changes both. If the object went from A, after X, to B as first
  // child, the inverse records B and null, and reverting that one records A and X.
  CDataObject* parent = object->GetParent();
  CDataObject* sibling = object->GetPreviousSibling();
  CUndoRedoObjectReparented* inverse =
      Create(GetTarget(), GetClassReg(), parent ? parent->GetOrBuildRefTarget() : nullptr,
             sibling ? sibling->GetOrBuildRefTarget() : nullptr);
  PlaceObject(object, previousParent, _previousSibling);
  return inverse;
}

CRefTarget* CUndoRedoObjectReparented::GetAncestorNotifyTarget() const {
  return GetTarget();
}
