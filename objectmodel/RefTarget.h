#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CAtom;
class CDataObject;
class CReferenceBase;

// The shared end of every reference to one data object. A data object gets its target on first
// need (the first reference bound to it, or the first undo record naming it). References stay
// bound to the target when the object is destroyed and then yield nothing; the target lives until
// it has no object, no reference and no hold (an undo record of a removal holds it, so that undo
// can bind the re-created object to it). Targets live in pooled storage.
class CRefTarget {
 public:
  CRefTarget(const CRefTarget&) = delete;
  CRefTarget& operator=(const CRefTarget&) = delete;

  // A new target for `object` (which must have none). The object stores it (CDataObject does this
  // in GetOrBuildRefTarget, which callers normally use).
  static CRefTarget* BuildTarget(CDataObject* object);
  // Removes `reference` from the target's set (nothing when absent), then frees the target when it
  // has no object, no reference and no hold. `target` may be null.
  static void UnregisterRef(CRefTarget* target, CReferenceBase* reference);
  // Frees the target when it has no object, no reference and no hold. `target` may be null.
  static void CleanTarget(CRefTarget* target);

  // The object is being destroyed: the object forgets its target, the target forgets its object
  // and is freed when nothing else holds it. References stay bound and yield nothing.
  void OnDestroy();

  // Enters `reference` in the set (once).
  void RegisterRef(CReferenceBase* reference);
  bool HasRef(const CReferenceBase* reference) const;
  // The bound references, ordered by address.
  const std::vector<CReferenceBase*>& GetRefs() const { return _refs; }
  // Those of them that hear value notices (CReferenceBase::HearsValueNotices), in the same order.
  const std::vector<CReferenceBase*>& GetValueNoticeRefs() const { return _valueRefs; }
  // Those that hear hierarchy notices (CReferenceBase::HearsHierarchyNotices), in the same order.
  const std::vector<CReferenceBase*>& GetHierarchyNoticeRefs() const { return _hierarchyRefs; }

  // The object, or null once it was destroyed.
  CDataObject* GetObject() const { return _object; }
  // Binds the target to an object re-created by undo (which must have no target of its own).
  void SetObject(CDataObject* object);

  // Held while an undo record of a removal exists.
  bool IsHeld() const { return _held; }
  void SetHeld(bool held) { _held = held; }

  // Undo records and the values they keep name targets; each such use holds the target (counted,
  // so that the notice walks, which set and restore the hold mark, never drop it).
  void AddUndoHold() { ++_undoHolds; }
  // Ends one undo hold, then frees the target when it has no object, no reference and no hold.
  // `target` may be null.
  static void ReleaseUndoHold(CRefTarget* target);
  uint32_t GetUndoHoldCount() const { return _undoHolds; }

  // For the open undo step: the step (by its serial number, 0 for none) whose latest member record
  // of this target is at `index` of its list of records. The step reads it when a member is
  // written, so that finding its earlier records of the object costs no search that grows with the
  // size of the step.
  void SetLatestUndoRecord(uint64_t step, uint32_t index) {
    _recordingStep = step;
    _latestRecord = index;
  }
  uint64_t GetRecordingStep() const { return _recordingStep; }
  uint32_t GetLatestUndoRecord() const { return _latestRecord; }

  // Notices to the owners of the bound references, in the set's order (the value notices only to
  // the references that hear them). Each works on a copy of the
  // set and skips references that left it while earlier owners were told, so owners may clear or
  // drop references (their own or others) from inside a notice.
  void NotifyPreDeletion();
  void NotifyDeletion();
  // Each reference that hears hierarchy notices: its owner hears OnHierarchyChanged(object, moved),
  // then the owners of the proxies attached to that reference.
  void NotifyHierarchyChanged(CDataObject* moved);
  void NotifyValueChanged(const CAtom& name);
  void NotifyValueAccessed(const CAtom& name);

 private:
  explicit CRefTarget(CDataObject* object) : _object(object) {}
  ~CRefTarget() = default;
  bool IsUnused() const { return !_object && _refs.empty() && !_held && _undoHolds == 0; }
  void Free();
  // Calls `tell` for each element of `refs` (_refs, _valueRefs or _hierarchyRefs) still bound when
  // its turn comes.
  template <class F>
  void ForEachRef(const std::vector<CReferenceBase*>& refs, F&& tell);

  CDataObject* _object;
  std::vector<CReferenceBase*> _refs;
  std::vector<CReferenceBase*> _valueRefs;
  std::vector<CReferenceBase*> _hierarchyRefs;
  bool _held = false;
  uint32_t _undoHolds = 0;
  // References removed from the set so far (wrapping): walks look references up again only when
  // it moved.
  uint32_t _removals = 0;
  uint32_t _latestRecord = 0;
  uint64_t _recordingStep = 0;
};
