#pragma once

class CDataObject;
class CMemberAtomBase;

// The undo history of every document. The object model reports to it from below: accessors the
// first write of an undoable member, SetParent and Erase the hierarchy changes, InvalidateMember
// the stale computed members. This is the recording surface the object model calls; the history
// itself (steps, apply, finalize) grows here.
class CUndoRedoManager {
 public:
  static CUndoRedoManager* Get();
  static CUndoRedoManager* GetOrNot() { return _Instance; }
  static void Release();

  // Member `member` of `object` is about to be written (an accessor opens on it); the value it has
  // now is the one undo restores.
  void OnObjectChange(CDataObject* object, const CMemberAtomBase& member);
  // `object` changed parent; `previousParent` null means it got its first parent; `previousSibling`
  // is the sibling it followed under its previous parent (null: it was first).
  void OnObjectReparent(CDataObject* object, CDataObject* previousParent, CDataObject* previousSibling = nullptr);
  // `object` is about to be erased, before anything of it changes.
  void OnObjectRemoved(CDataObject* object);
  // Computed member `member` of `object` turned stale.
  void AddInvalidMember(CDataObject* object, const CMemberAtomBase& member);

  // True only while an undo or redo runs.
  bool IsUndoInProgress() const { return _undoInProgress; }

 private:
  CUndoRedoManager() = default;
  ~CUndoRedoManager() = default;
  bool _undoInProgress = false;
  static CUndoRedoManager* _Instance;
};
