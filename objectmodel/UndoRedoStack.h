#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CAtom;
class CDataObject;
class CMemberAtomBase;
class CSnapshot;

// The undo history of one document: the open step of the current action, the closed steps (the
// ones below the current position can be undone, the others redone), the steps that changed
// nothing the document stores (pending until the next step that does, or the next undo or redo),
// and the saved position, from which the modified state follows.
//
// Positions count steps from the oldest. The saved position is -1 once the saved state can no
// longer be reached by undo or redo; the document then stays modified until it is saved again.
class CUndoRedoStack {
 public:
  CUndoRedoStack() = default;
  virtual ~CUndoRedoStack();
  CUndoRedoStack(const CUndoRedoStack&) = delete;
  CUndoRedoStack& operator=(const CUndoRedoStack&) = delete;

  // Recording into the open step (made when absent), for objects of this document whose class is
  // recorded; the manager has checked the document's state.
  void OnObjectChange(CDataObject* object, const CMemberAtomBase& member);
  void OnObjectReparent(CDataObject* object, CDataObject* previousParent, CDataObject* previousSibling);
  void OnObjectRemoved(CDataObject* object);
  // Records the mark in the open step, opening one when none is.
  void AddInvalidMember(CDataObject* object, const CMemberAtomBase& member);
  // The element bits of an array member in the open step; with CSnapshot::LookOnly none is made
  // (and no step is opened).
  std::vector<bool>* GetTrackElementsArray(CDataObject* object, const CMemberAtomBase& member,
                                           uint32_t count);

  // Closes the open step under `name`. An empty step is dropped (false). A step that changes
  // nothing the document stores is kept pending (true). Otherwise the redo steps are dropped, the
  // oldest steps are trimmed to the size limit, and unless `flags` has 0x02 (the step is dropped,
  // false) the pending steps and then the step are appended (true).
  bool FinalizeAction(const CAtom& name, uint32_t flags);
  // The document was saved in its current state.
  void OnFileSaved();
  bool IsModified() const { return _modified; }
  // Whether a step below (at or above) the current position modifies the document.
  bool CanUndo() const;
  bool CanRedo() const;
  // Restores the state from before the open step, which stays open (mouse drags); nothing without
  // an open step.
  void UndoCurrent();
  // Sends the change reports of the open step (nothing without one).
  void NotifyMemberChanges();
  // Reverts the pending steps, then undoes steps down to and including the next one that modifies
  // the document. Only after CanUndo answered true.
  void Undo();
  // Reverts the pending steps, then redoes steps up to and including the next one that modifies
  // the document. Only after CanRedo answered true.
  void Redo();
  // Name of the n-th step (from 0) below (at or above) the current position among those that
  // modify the document; the empty atom when there is none.
  const CAtom& GetUndoCmdName(uint32_t n) const;
  const CAtom& GetRedoCmdName(uint32_t n) const;

  // The open step, made when absent.
  CSnapshot* GetCurrentSnapshot();
  // The open step, or null.
  CSnapshot* GetOpenSnapshot() const { return _open; }
  // Recomputes the modified state from the saved and current positions.
  void UpdateModified();
  // Reverts and destroys the pending steps, newest first.
  void UndoNonWritableSnapshots();

  size_t GetStepCount() const { return _steps.size(); }
  const CSnapshot* GetStep(size_t index) const { return _steps[index]; }
  uint32_t GetCurrentPosition() const { return _current; }
  int32_t GetSavedPosition() const { return _saved; }
  size_t GetPendingCount() const { return _pending.size(); }

 private:
  // Whether a step in [from, to) modifies the document.
  bool HasWritableStep(size_t from, size_t to) const;
  void DiscardRedoSteps();
  void TrimOldestSteps();

  CSnapshot* _open = nullptr;
  std::vector<CSnapshot*> _steps;
  uint32_t _current = 0;
  std::vector<CSnapshot*> _pending;
  int32_t _saved = 0;
  bool _modified = false;
};
