#pragma once

#include "objectmodel/UndoRedoHierarchyChangeBase.h"

// Record of an object moved from one parent to another (or detached). Reverting it moves the
// object back under its previous parent, right after the sibling it followed there, and returns
// the record of that move.
class CUndoRedoObjectReparented : public CUndoRedoHierarchyChangeBase {
 public:
  // `previousParent` may be null only for an inverse record (the object had no parent);
  // `previousSibling` is the sibling the object followed there (null: it was first).
  static CUndoRedoObjectReparented* Create(CRefTarget* target, CDataObjectRegBase* classReg,
                                           CRefTarget* previousParent, CRefTarget* previousSibling);

  CUndoRedoHierarchyChangeBase* Revert() override;
  CRefTarget* GetAncestorNotifyTarget() const override;
  CRefTarget* GetPreviousSiblingTarget() const override { return _previousSibling; }
  void Destroy() override;

 private:
  CUndoRedoObjectReparented(CRefTarget* target, CDataObjectRegBase* classReg, CRefTarget* previousParent,
                            CRefTarget* previousSibling);
  ~CUndoRedoObjectReparented() override;

  CRefTarget* _previousSibling;
};
