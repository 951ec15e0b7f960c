#pragma once

#include "objectmodel/UndoRedoHierarchyChangeBase.h"

#include <map>

class CChunk;
class CMemberAtomBase;

// Record of an erased object: its class, its parent and the sibling it followed, and its members in
// an undo chunk. Reverting it re-creates the object from the chunk, binds it to its old target (so
// that references to the erased object reach the new one), puts it back at its old place among its
// parent's children and returns an added-object record.
class CUndoRedoObjectRemoved : public CUndoRedoHierarchyChangeBase {
 public:
  // Values to write instead of the members' current values, by member descriptor (the values a
  // step recorded before the object was changed); each chunk holds one serialized value.
  using MemberValues = std::map<const CMemberAtomBase*, const CChunk*>;

  // The record of `object`, which has a parent: its members are written into a new chunk (the
  // members that undo chunks carry), taking the value in `recorded` where one is given.
  // `previousSibling` is the sibling after which undo puts the object back (null: first).
  static CUndoRedoObjectRemoved* Create(CDataObject* object, CDataObject* previousSibling,
                                        const MemberValues* recorded = nullptr);

  // Updates the place recorded for the object (the added-object record sets it when it removes the
  // object).
  void SetPlace(CDataObject* parent, CDataObject* previousSibling);
  CChunk* GetChunk() const { return _chunk; }

  CUndoRedoHierarchyChangeBase* Revert() override;
  void OnAfterRevert() override;
  CRefTarget* GetMemberNotifyTarget() const override;
  CRefTarget* GetPreviousSiblingTarget() const override { return _previousSibling; }
  void Destroy() override;

 private:
  CUndoRedoObjectRemoved(CRefTarget* target, CDataObjectRegBase* classReg, CRefTarget* parentTarget,
                         CRefTarget* previousSibling, CChunk* chunk);
  ~CUndoRedoObjectRemoved() override;

  CRefTarget* _previousSibling;
  CChunk* _chunk;
  // The object re-created by the last Revert, told of its construction by OnAfterRevert.
  CDataObject* _recreated = nullptr;
};
