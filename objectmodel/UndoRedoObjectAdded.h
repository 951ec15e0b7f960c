#pragma once

#include "objectmodel/UndoRedoHierarchyChangeBase.h"

class CUndoRedoObjectRemoved;

// Record of an object that got its first parent. Reverting it removes the object (serialized first
// into a removed-object record, which it returns) and destroys it.
class CUndoRedoObjectAdded : public CUndoRedoHierarchyChangeBase {
 public:
  static CUndoRedoObjectAdded* Create(CRefTarget* target, CDataObjectRegBase* classReg);

  // Tells the object of its destruction, keeps its state in a removed-object record and clears the
  // references it holds. When the object does not exist at that point, Revert does it once the
  // records reverted before have brought the object back.
  void OnBeforeRevert() override;
  CUndoRedoHierarchyChangeBase* Revert() override;
  CRefTarget* GetMemberNotifyTarget() const override;
  CRefTarget* GetAncestorNotifyTarget() const override;
  void Destroy() override;

 private:
  using CUndoRedoHierarchyChangeBase::CUndoRedoHierarchyChangeBase;
  ~CUndoRedoObjectAdded() override;
  void PrepareRemoval(CDataObject* object);

  // Built by OnBeforeRevert and handed over by Revert; destroyed with this record otherwise.
  CUndoRedoObjectRemoved* _removal = nullptr;
};
