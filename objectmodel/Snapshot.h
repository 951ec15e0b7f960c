#pragma once

#include "objectmodel/Atom.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

class CArrayElementOps;
class CArrayElementsRecord;
class CChunk;
class CDataObject;
class CMemberAtomBase;
class CRefTarget;
class CUndoRedoHierarchyChangeBase;

// One undo step: everything the object model reported during one action, in a form that undoes
// it. While open it collects member values from before their first write, hierarchy records and
// stale computed members; closing it (Compress) drops what ended up unchanged. Apply restores the
// recorded state and turns the step into its own inverse, so the same step serves undo and redo.
//
// Objects are named by their reference targets, which the step holds. Member changes are kept in
// the order of target and member identity (every walk follows that order), hierarchy records in
// the order in which the changes happened. Steps live in pooled storage: Create and Destroy.
class CSnapshot {
 public:
  // One recorded member value.
  struct MemberChangeInfo {
    // The member's serialized value: from before the step's first write while the step is open,
    // after each Apply the value the next Apply restores.
    CChunk* chunk = nullptr;
    // Releases the targets the value names and returns the chunk to its pool.
    void Free();
  };
  using MemberKey = std::pair<CRefTarget*, const CMemberAtomBase*>;
  // Element count that only looks up a track-element array, never makes one.
  static constexpr uint32_t LookOnly = 0xFFFFFFFFu;

  static CSnapshot* Create();
  // Frees the member values, drops the hierarchy records (OnDestroy, then Destroy) and the other
  // tables, then the step itself.
  void Destroy();

  // Recording (the stack has checked the document and the class). `member` of `object` is about to
  // be written: its value is kept unless the step holds one already.
  void OnObjectChange(CDataObject* object, const CMemberAtomBase& member);
  // Array member `member` of `object` is about to be changed element by element: the step's record
  // of its single elements, made when absent; null when the step records the member whole (it
  // already does, or the member turned stale in the step: it is recorded whole now). A member
  // recorded by elements and then written through a plain accessor is recorded whole from then on,
  // with its value from before the step.
  CArrayElementsRecord* OnObjectElementsChange(CDataObject* object, const CMemberAtomBase& member,
                                               const CArrayElementOps& ops);
  // `object` moved from `previousParent` (null: it got its first parent, and is marked as added in
  // this step), where it followed `previousSibling` (null: it was first).
  void OnObjectReparent(CDataObject* object, CDataObject* previousParent, CDataObject* previousSibling);
  // `object`, which has a parent, is about to be erased with its subtree: one removal record per
  // recorded object, children before parents. An object added in this step leaves no trace.
  void OnObjectRemoved(CDataObject* object);
  // Computed `member` of `object` turned stale; its value is kept when it is worth restoring.
  void AddInvalidMember(CDataObject* object, const CMemberAtomBase& member);
  // Computed `member` of `object` was brought up to date in this step without its former values
  // kept, as they follow again from the state the step restores: after each Apply and after
  // UndoCurrent the member is recomputed (UpdateMemberValue) with the document's undo suspended,
  // so that nothing records the recomputation. Only the object itself can vouch that its member
  // follows from restored state alone.
  void AddRecomputedMember(CDataObject* object, const CMemberAtomBase& member);
  // The element bits of an array member in this step, made with `count` clear bits when absent
  // (none with LookOnly).
  std::vector<bool>* GetTrackElementsArray(CDataObject* object, const CMemberAtomBase& member,
                                           uint32_t count);

  // Closes the step under `name`: notifies when not done yet, drops unchanged values, turns kept
  // values of stale members into member changes, clears the added marks. True when anything is
  // left.
  bool Compress(const CAtom& name);
  // Sends the change reports of the step: hierarchy records, member changes (with the recorded old
  // values), then recomputes and reports the stale members. Marks the step notified.
  void NotifyMemberChanges();
  // Restores the recorded state (members first, then the hierarchy records from last to first)
  // and keeps the opposite direction; then the undo hooks of every restored member.
  void Apply();
  // Restores the state from before the open step and keeps its member values; its hierarchy
  // records, stale members and element arrays are dropped and it is no longer notified.
  void UndoCurrent();

  // Whether the step modifies the document (a change of a stored class whose changes count, of a
  // member that counts). Known once the step is compressed; false before.
  bool ContainsWritableModifs() const { return _writable; }
  // The empty atom while the step is open.
  const CAtom& GetName() const { return _name; }
  bool IsNotified() const { return _notified; }
  size_t GetMemberChangeCount() const { return _memberChanges.size() + _stagedChanges.size(); }
  size_t GetHierarchyChangeCount() const { return _hierarchyChanges.size() - _droppedRecords; }
  size_t GetInvalidMemberCount() const { return _invalidMembers.size(); }
  // Array members recorded by single elements.
  size_t GetElementRecordCount() const { return _elementRecords.size(); }
  // The record of single elements of `member` of `object`, or null.
  const CArrayElementsRecord* FindElementRecord(const CDataObject* object,
                                                const CMemberAtomBase& member) const;
  // Whether the step keeps `member` of `object` whole: a value from before its first write, or from
  // when it turned stale (it is then no longer recorded by elements).
  bool RecordsMemberWhole(const CDataObject* object, const CMemberAtomBase& member) const;
  // True while NotifyMemberChanges runs: the change reports then come from this step's records.
  bool IsNotifying() const { return _notifying; }

 private:
  struct InvalidMember {
    CRefTarget* target;
    const CMemberAtomBase* member;
    // The value at invalidation, or null when not worth keeping.
    CChunk* chunk;
  };

  // The order of a parent's children when the step first changed them, by target: undo and redo
  // put the children back in the order they had on the other side of the step, which the
  // records' places among siblings alone do not always give (records dropped or reverted in a
  // state that differs from the one they were made in).
  struct ChildOrder {
    CRefTarget* parent;
    std::vector<CRefTarget*> children;
  };

  // Positions of the hierarchy records of each target in the open step; built when an object added
  // in the step is erased, kept up to date until the records are compacted.
  using RecordIndex = std::unordered_multimap<const CRefTarget*, size_t>;

  CSnapshot() = default;
  ~CSnapshot();
  // The index, built on first need.
  RecordIndex& GetRecordIndex();
  void AppendRecord(CUndoRedoHierarchyChangeBase* record);
  void IndexRecord(size_t position);
  // Drops (OnDestroy, then Destroy) the records of `target`, leaving empty slots.
  void DropRecordsOf(const CRefTarget* target);
  // Removes the empty slots left by dropped records and forgets the index.
  void CompactRecords();
  void RecordRemoval(CDataObject* object, bool topLevel);
  // Drops the member values, stale members and element arrays of `target`.
  void DropMemberRecords(CRefTarget* target);
  void RevertHierarchy(std::vector<CUndoRedoHierarchyChangeBase*>& inverses);
  // Keeps the children order of `parent` unless the step has it already. `moved` is left out of
  // the current children; when `previous` is given, it is put back after `*previous` (first when
  // that is null): the order from before `moved` left the parent.
  void KeepChildOrder(CDataObject* parent, CDataObject* moved, CDataObject* const* previous);
  // The current children of `parent`, each target held.
  static std::vector<CRefTarget*> HeldChildren(CDataObject* parent);
  static void ReleaseAll(std::vector<CRefTarget*>& targets);
  // The current children of every parent whose order the step keeps (none for a parent that does
  // not exist), each target held.
  std::vector<std::optional<std::vector<CRefTarget*>>> TakeChildOrders() const;
  // Puts the children of each parent in the kept order (children not kept follow, in their current
  // order). With `taken`, the orders taken before become the kept ones.
  void RestoreChildOrders(std::vector<std::optional<std::vector<CRefTarget*>>>* taken);
  void SortInvalidMembers();
  bool ComputeWritable() const;
  // The live (not retired) element record of `key`, or null.
  CArrayElementsRecord* FindLiveElementRecord(const MemberKey& key) const;
  bool IsInvalidMember(const CRefTarget* target, const CMemberAtomBase* member) const;
  // Recomputes the members of _recomputedMembers whose objects exist.
  void RecomputeMembers();

  // A member record of the open step not yet in _memberChanges, linked to the previous staged
  // record of the same target.
  struct StagedChange {
    MemberKey key;
    MemberChangeInfo info;
    uint32_t previousOfTarget;
  };
  static constexpr uint32_t NoRecord = 0xFFFFFFFFu;
  // Moves the staged member records into _memberChanges.
  void MergeStagedChanges();
  // Whether the open step holds a member record of `key` (staged or not).
  bool HasMemberRecord(const MemberKey& key) const;

  std::map<MemberKey, MemberChangeInfo> _memberChanges;
  // Member records made while the step is open, in the order they came: inserting each into the
  // ordered map would cost a walk from its root through memory that a large step no longer keeps
  // in cache, and a first write would grow dearer with the size of the step when objects are not
  // written in the order of their targets. They join the map sorted, in one pass, before anything
  // walks or searches the map. Each target names its latest staged record (SetLatestUndoRecord)
  // under the step's current serial number, which changes at every merge.
  std::vector<StagedChange> _stagedChanges;
  uint64_t _serial = 0;
  // While a walk over _memberChanges runs, records go straight into the map, where the walk sees
  // them.
  bool _direct = false;
  // In order of the changes; while the step is open, dropped records leave null slots.
  std::vector<CUndoRedoHierarchyChangeBase*> _hierarchyChanges;
  size_t _droppedRecords = 0;
  std::unique_ptr<RecordIndex> _recordIndex;
  std::vector<ChildOrder> _childOrders;
  std::unordered_map<const CRefTarget*, size_t> _childOrderIndex;
  std::vector<InvalidMember> _invalidMembers;
  // The members of each target's entries in _invalidMembers (repeats kept): whether a member is
  // stale is asked on every element write, and a walk of all the step's stale members made each
  // ask cost as much as the step's size.
  std::unordered_map<const CRefTarget*, std::vector<const CMemberAtomBase*>> _invalidByTarget;
  std::map<MemberKey, std::vector<bool>> _trackElements;
  // AddRecomputedMember's members, each target held; repeats are dropped when the step closes.
  std::vector<MemberKey> _recomputedMembers;
  // Array members recorded by single elements; a member recorded whole later in the step keeps a
  // retired record until the step closes (accessors still open may reach it).
  std::map<MemberKey, std::unique_ptr<CArrayElementsRecord>> _elementRecords;
  CAtom _name;
  bool _notified = false;
  bool _notifying = false;
  bool _writable = false;
};
