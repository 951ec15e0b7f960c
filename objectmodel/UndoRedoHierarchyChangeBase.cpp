/*
 * Holds the reference targets that a hierarchy record names for as long as the record lives, and
 * supplies the placement step that puts an object back among its siblings. The optional hooks do
 * nothing or answer null, so a derived record overrides just those it needs.
 */
#include "objectmodel/UndoRedoHierarchyChangeBase.h"

#include "objectmodel/DataObject.h"
#include "objectmodel/DataObjectRegBase.h"
#include "objectmodel/RefTarget.h"
#include "objectmodel/internal/UndoHolds.h"

CUndoRedoHierarchyChangeBase::CUndoRedoHierarchyChangeBase(CRefTarget* target, CDataObjectRegBase* classReg,
                                                           CRefTarget* parentTarget)
    : _target(target), _classReg(classReg), _parentTarget(parentTarget) {
  HoldTarget(_target);
  HoldTarget(_parentTarget);
}

CUndoRedoHierarchyChangeBase::~CUndoRedoHierarchyChangeBase() {
  ReleaseTarget(_parentTarget);
  ReleaseTarget(_target);
}

bool CUndoRedoHierarchyChangeBase::ContainsWritableModifs() const {
  return !_classReg->HasAnyFlag(CDataObjectRegBase::FlagNotStored | CDataObjectRegBase::FlagNotModification);
}

CDataObject* CUndoRedoHierarchyChangeBase::GetObject() const {
  return _target ? _target->GetObject() : nullptr;
}

void CUndoRedoHierarchyChangeBase::SetParentTarget(CRefTarget* parentTarget) {
  // The new target is held before the old one is released: when both are the same target, the
  // reverse order could drop its last hold.
  HoldTarget(parentTarget);
  ReleaseTarget(_parentTarget);
  _parentTarget = parentTarget;
}

void CUndoRedoHierarchyChangeBase::PlaceObject(CDataObject* object, CDataObject* parent,
                                               CRefTarget* previousSiblingTarget) {
  if (!parent) {
    object->ChangeParent(nullptr);
    return;
  }
  CDataObject* previousSibling = previousSiblingTarget ? previousSiblingTarget->GetObject() : nullptr;
  // A null previousSibling alone is ambiguous: without a target it means first place, with one it
  // means the sibling is gone. Testing the target as well keeps a lost sibling from sending the
  // object to the front.
  if (previousSiblingTarget && (!previousSibling || previousSibling->GetParent() != parent)) {
    object->ChangeParent(parent);
    return;
  }
  object->ChangeParentAfter(parent, previousSibling);
}

void CUndoRedoHierarchyChangeBase::OnDestroy() {}
void CUndoRedoHierarchyChangeBase::OnBeforeRevert() {}
void CUndoRedoHierarchyChangeBase::OnAfterRevert() {}
CRefTarget* CUndoRedoHierarchyChangeBase::GetMemberNotifyTarget() const {
  return nullptr;
}
CRefTarget* CUndoRedoHierarchyChangeBase::GetAncestorNotifyTarget() const {
  return nullptr;
}
CRefTarget* CUndoRedoHierarchyChangeBase::GetPreviousSiblingTarget() const {
  return nullptr;
}
