#pragma once

class CDataObject;
class CDataObjectRegBase;
class CRefTarget;

// One change of the hierarchy kept in an undo step: an object got its first parent, moved to
// another parent, or was erased. A record names objects by their reference targets, never by
// address, and holds every target it names (see internal/UndoHolds.h), so that it stays valid while
// its objects are destroyed and re-created by undo and redo.
//
// Reverting a record performs the opposite change and returns the record of that opposite change
// (the inverse), which replaces it in its step; the same step thus serves undo and redo. Records
// live in pooled storage: end them with Destroy.
class CUndoRedoHierarchyChangeBase {
 public:
  CUndoRedoHierarchyChangeBase(const CUndoRedoHierarchyChangeBase&) = delete;
  CUndoRedoHierarchyChangeBase& operator=(const CUndoRedoHierarchyChangeBase&) = delete;

  // True unless the object's class is not stored (0x01) or its changes are no modification (0x04).
  bool ContainsWritableModifs() const;
  CRefTarget* GetTarget() const { return _target; }
  CDataObjectRegBase* GetClassReg() const { return _classReg; }
  CRefTarget* GetParentTarget() const { return _parentTarget; }
  // The recorded object while it exists, else null.
  CDataObject* GetObject() const;

  virtual ~CUndoRedoHierarchyChangeBase();
  // The record is dropped from its step without being reverted.
  virtual void OnDestroy();
  // Run for every record of a step, last first, before any record of the step is reverted.
  virtual void OnBeforeRevert();
  // Run for every old record after all records of the step were reverted, before its Destroy.
  virtual void OnAfterRevert();
  // Performs the opposite change in the current state of the document and returns the inverse
  // record, or null when the recorded objects are gone (nothing is changed then).
  virtual CUndoRedoHierarchyChangeBase* Revert() = 0;
  // The target of an object to be told of a member change when the step closes, or null.
  virtual CRefTarget* GetMemberNotifyTarget() const;
  // The target of an object whose ancestors changed, or null.
  virtual CRefTarget* GetAncestorNotifyTarget() const;
  // The target of the sibling after which the object was placed, or null; only records that
  // restore a place among siblings have one.
  virtual CRefTarget* GetPreviousSiblingTarget() const;
  // Runs the destructor and returns the storage to the pool.
  virtual void Destroy() = 0;

 protected:
  // Holds `target` and `parentTarget` (either may be null).
  CUndoRedoHierarchyChangeBase(CRefTarget* target, CDataObjectRegBase* classReg, CRefTarget* parentTarget);
  // Replaces the parent target (holds the new one, releases the old one).
  void SetParentTarget(CRefTarget* parentTarget);
  // Moves `object` under `parent` right after the object of `previousSiblingTarget` (first when the
  // target is null); when that sibling is gone or not under `parent`, the object goes last. A null
  // parent detaches the object. Nothing is recorded.
  static void PlaceObject(CDataObject* object, CDataObject* parent, CRefTarget* previousSiblingTarget);

 private:
  CRefTarget* _target;
  CDataObjectRegBase* _classReg;
  CRefTarget* _parentTarget;
};
