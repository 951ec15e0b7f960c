#pragma once

#include <cstdint>
#include <map>
#include <vector>

class CArrayElementOps;
class CArrayElementsRecord;
class CAtom;
class CDataObject;
class CMemberAtomBase;
class CRefTarget;
class CUndoRedoStack;

// The undo history of every document. The object model reports to it from below: accessors the
// first write of an undoable member, SetParent and Erase the hierarchy changes, InvalidateMember
// the stale computed members. Everything reported during one action gathers in one open step per
// document, which the action manager closes with FinalizeAction; Undo and Redo then walk the
// closed steps of one document.
//
// A document is named by its root (the CFileObject, or any object that is its own document root);
// it gets its history on the first record or query that needs one and loses it with OnFileClosed,
// or at the next FinalizeAction after its root was destroyed. Singleton; one thread at a time, the
// one that runs the current action; no lock.
class CUndoRedoManager {
 public:
  // Flag of FinalizeAction: the action keeps no undo step (its changes stay in the data).
  static constexpr uint32_t ActionFlagNoUndoStep = 0x02;
  // Element count of GetTrackElementsArray that only looks up an array.
  static constexpr uint32_t LookOnly = 0xFFFFFFFFu;
  // Steps kept per document when no limit source is installed.
  static constexpr uint32_t DefaultUndoStackMaxSize = 100;

  static CUndoRedoManager* Get();
  static CUndoRedoManager* GetOrNot() { return _Instance; }
  // Destroys every history, then the manager.
  static void Release();

  // The limit on the steps each history keeps ("UndoStackMaxSize" of the general preferences),
  // read each time the histories are trimmed. The preferences install their reader at start-up;
  // without one the limit is DefaultUndoStackMaxSize. Null restores the default.
  using MaxSizeSource = uint32_t (*)();
  static void SetUndoStackMaxSizeSource(MaxSizeSource source);
  static uint32_t GetUndoStackMaxSize();

  // ---- Recording (called by the object model) ----
  // Member `member` of `object` is about to be written (an accessor opens on it); the value it has
  // now is the one undo restores. Nothing outside a document, while it loads, or for classes that
  // are not undone (class flag 0x02).
  void OnObjectChange(CDataObject* object, const CMemberAtomBase& member);
  // As OnObjectChange, for an array member whose elements `ops` reaches: answers the open step's
  // record of single elements of that member (made when absent), to which the caller reports every
  // change. Null when nothing is recorded, or when the step records the member whole (it already
  // did, or the member turned stale in the step: it is then recorded whole now).
  CArrayElementsRecord* OnObjectElementsChange(CDataObject* object, const CMemberAtomBase& member,
                                               const CArrayElementOps& ops);
  // `object` changed parent, after the change. `previousParent` null means it got its first
  // parent; `previousSibling` is the sibling it followed under its previous parent (null: it was
  // the first child). Recorded in the object's document, or the previous parent's when the object
  // was detached; nothing while that document loads or its undo is suspended.
  void OnObjectReparent(CDataObject* object, CDataObject* previousParent,
                        CDataObject* previousSibling = nullptr);
  // `object` is about to be erased with its subtree, before anything of it changes.
  void OnObjectRemoved(CDataObject* object);
  // Computed `member` of `object` turned stale; recorded only into an open step, and never for
  // members that are not undone (flag 0x10).
  void AddInvalidMember(CDataObject* object, const CMemberAtomBase& member);
  // The bits (one per element of array member `member` of `object`) that the current action set for
  // the elements it changed, made with `count` clear bits when absent; with LookOnly only an
  // existing array is returned (null otherwise). Valid until the action's step closes.
  std::vector<bool>* GetTrackElementsArray(CDataObject* object, const CMemberAtomBase& member,
                                           uint32_t count);

  // ---- Actions ----
  // Closes the open step of every document under the action's name `name` (flags: the action's
  // registration flags; 0x02 keeps no step). True when any document kept a step (pending steps
  // included).
  bool FinalizeAction(const CAtom& name, uint32_t flags);
  // Mouse-driven actions, before each recomputation: restores the document's state from before the
  // open step, which stays open, so that a drag ends as one step holding the values from before it.
  void UndoCurrent(CDataObject* document);
  // The same callers after each recomputation: sends the change reports of the open step.
  void NotifyMemberChanges(CDataObject* document);

  // ---- Undo and redo of one document ----
  bool CanUndo(const CDataObject* document) const;
  bool CanRedo(const CDataObject* document) const;
  // Undoes (redoes) the last (next) action that modified the document, with the steps around it
  // that modified nothing stored. Call only after CanUndo (CanRedo) answered true.
  void Undo(CDataObject* document);
  void Redo(CDataObject* document);
  // Name of the n-th action (from 0) that Undo (Redo) would reach; the empty atom when none.
  const CAtom& GetUndoCmdName(const CDataObject* document, uint32_t n) const;
  const CAtom& GetRedoCmdName(const CDataObject* document, uint32_t n) const;

  // ---- Saved state ----
  // Whether the document differs from its last save (false without history).
  bool IsModified(const CDataObject* document) const;
  // The document was saved (not for exports and autosaves).
  void OnFileSaved(CDataObject* document);
  // The document is being destroyed: its history goes.
  void OnFileClosed(CDataObject* document);

  // The document's history, or null when it has none.
  CUndoRedoStack* GetStack(const CDataObject* document) const;
  // True only while an undo or redo runs: restoring changes, not edits.
  bool IsUndoInProgress() const { return _undoInProgress; }

 private:
  CUndoRedoManager() = default;
  ~CUndoRedoManager();
  CUndoRedoStack* GetOrCreateStack(CDataObject* document);
  // Drops the histories of documents whose root was destroyed without OnFileClosed.
  void DropOrphanStacks();
  void DestroyStack(std::map<CRefTarget*, CUndoRedoStack*>::iterator it);

  // Keyed by the reference target of the document root, which the manager holds: a root destroyed
  // without OnFileClosed leaves its target behind, so its history is found and dropped, and a new
  // root at the same address never inherits it.
  std::map<CRefTarget*, CUndoRedoStack*> _stacks;
  bool _undoInProgress = false;
  static CUndoRedoManager* _Instance;
  static MaxSizeSource _MaxSizeSource;
};
