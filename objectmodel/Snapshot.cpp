#include "objectmodel/Snapshot.h"

#include "objectmodel/ArrayElementsRecord.h"
#include "objectmodel/Chunk.h"
#include "objectmodel/DataObject.h"
#include "objectmodel/DataObjectRegBase.h"
#include "objectmodel/MemberAtom.h"
#include "objectmodel/PooledStorage.h"
#include "objectmodel/RefTarget.h"
#include "objectmodel/SerializerStaticBase.h"
#include "objectmodel/UndoRedoObjectAdded.h"
#include "objectmodel/UndoRedoObjectRemoved.h"
#include "objectmodel/UndoRedoObjectReparented.h"
#include "objectmodel/internal/UndoHolds.h"

#include <algorithm>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// Scratch value for comparisons and for the value swap of Apply. The walks that use it call no
// hook between filling and using it, and the history runs on one thread at a time.
CChunk& Scratch() {
  static CChunk scratch;
  scratch.Clear();
  return scratch;
}

void* ValuePtr(CDataObject* object, const CMemberAtomBase& member) {
  return member.GetPtr(static_cast<CDataObjectBase*>(object));
}

bool IsMemberOf(const CSnapshot::MemberKey& key, const CRefTarget* target) {
  return key.first == target;
}

// Depths of objects in their trees (0 for a root), each ancestor's depth found once: the objects
// of one step are mostly in one subtree, and a deep chain would otherwise be walked up from every
// one of its objects.
class DepthTable {
 public:
  size_t DepthOf(const CDataObject* object) {
    _path.clear();
    size_t depth = 0;
    for (const CDataObject* current = object; current; current = current->GetParent()) {
      const auto found = _depths.find(current);
      if (found != _depths.end()) {
        depth = found->second + 1;
        break;
      }
      _path.push_back(current);
    }
    // The path runs from the object up to the first ancestor of known depth (or the root).
    for (auto it = _path.rbegin(); it != _path.rend(); ++it) _depths.emplace(*it, depth++);
    return _depths.find(object)->second;
  }

 private:
  std::unordered_map<const CDataObject*, size_t> _depths;
  std::vector<const CDataObject*> _path;
};

// Tells `object` and its descendants that an ancestor changed, each object once per `notified`
// set: the subtree of an object already told in this pass is not walked again, so a skeleton whose
// joints were all added in one step tells each joint once, not once per ancestor added with it.
void NotifyAncestorChangedOnce(CDataObject* object, std::unordered_set<const CDataObject*>& notified) {
  if (!notified.insert(object).second) return;
  object->OnAncestorChangedNotificationFromSnapshotCompress();
  for (CDataObject* child : object->GetChildren()) NotifyAncestorChangedOnce(child, notified);
}

// Calls `visit(key, info)` for every member record in key order. Records added or dropped by the
// hooks that `visit` runs are taken into account: the walk resumes after the last key visited.
template <class Map, class F>
void ForEachMemberRecord(Map& records, F&& visit) {
  if (records.empty()) return;
  CSnapshot::MemberKey key = records.begin()->first;
  for (auto it = records.begin(); it != records.end(); it = records.upper_bound(key)) {
    key = it->first;
    visit(key, it->second);
  }
}

}  // namespace

void CSnapshot::MemberChangeInfo::Free() {
  FreeRecordChunk(chunk);
  chunk = nullptr;
}

namespace {
// Serial numbers of the steps' generations of staged member records; 0 is none.
uint64_t g_lastSerial = 0;
}  // namespace

CSnapshot* CSnapshot::Create() {
  CSnapshot* step = new (ss_alloc<CSnapshot>::Storage()) CSnapshot();
  step->_serial = ++g_lastSerial;
  return step;
}

void CSnapshot::Destroy() {
  this->~CSnapshot();
  ss_alloc<CSnapshot>::Storage().deallocate(this, 1);
}

CSnapshot::~CSnapshot() {
  MergeStagedChanges();
  for (auto& [key, info] : _memberChanges) {
    info.Free();
    ReleaseTarget(key.first);
  }
  for (CUndoRedoHierarchyChangeBase* record : _hierarchyChanges) {
    if (!record) continue;
    record->OnDestroy();
    record->Destroy();
  }
  for (InvalidMember& entry : _invalidMembers) {
    FreeRecordChunk(entry.chunk);
    ReleaseTarget(entry.target);
  }
  for (auto& entry : _trackElements) ReleaseTarget(entry.first.first);
  for (auto& entry : _elementRecords) ReleaseTarget(entry.first.first);
  for (const MemberKey& key : _recomputedMembers) ReleaseTarget(key.first);
  for (ChildOrder& order : _childOrders) {
    ReleaseAll(order.children);
    ReleaseTarget(order.parent);
  }
}

// ---- recording ----

void CSnapshot::OnObjectChange(CDataObject* object, const CMemberAtomBase& member) {
  CSerializerStaticBase* serializer = member.GetSerializer();
  if (!serializer || member.HasAnyFlag(CMemberAtomBase::FlagNoUndo)) return;
  CRefTarget* target = object->GetOrBuildRefTarget();
  const MemberKey key(target, &member);
  // Only the value from before the step's first write is kept.
  if (HasMemberRecord(key)) return;
  MemberChangeInfo* info = nullptr;
  if (_direct) {
    info = &_memberChanges.emplace(key, MemberChangeInfo{}).first->second;
  } else {
    const uint32_t previous =
        target->GetRecordingStep() == _serial ? target->GetLatestUndoRecord() : NoRecord;
    target->SetLatestUndoRecord(_serial, static_cast<uint32_t>(_stagedChanges.size()));
    _stagedChanges.push_back({key, MemberChangeInfo{}, previous});
    info = &_stagedChanges.back().info;
  }
  HoldTarget(target);
  CChunk* chunk = CChunk::Create();
  CArrayElementsRecord* elements = FindLiveElementRecord(key);
  // A member recorded by elements so far is recorded whole with its value from before the step.
  if (elements)
    elements->WriteFormerValue(ValuePtr(object, member), *chunk);
  else
    serializer->Write(ValuePtr(object, member), *chunk);
  HoldChunkTargets(*chunk);
  if (elements) elements->Retire();
  info->chunk = chunk;
}

bool CSnapshot::HasMemberRecord(const MemberKey& key) const {
  if (key.first->GetRecordingStep() == _serial)
    for (uint32_t i = key.first->GetLatestUndoRecord(); i != NoRecord; i = _stagedChanges[i].previousOfTarget)
      if (_stagedChanges[i].key.second == key.second) return true;
  return !_memberChanges.empty() && _memberChanges.count(key) != 0;
}

void CSnapshot::MergeStagedChanges() {
  if (_stagedChanges.empty()) return;
  // The targets' links into the staged records end with them.
  _serial = ++g_lastSerial;
  // A few records among many go in one by one; otherwise the map is rebuilt from the two sorted
  // sequences, appending at its end.
  if (_stagedChanges.size() * 16 < _memberChanges.size()) {
    for (StagedChange& change : _stagedChanges) _memberChanges.emplace(change.key, change.info);
  } else {
    const auto byKey = [](const StagedChange& a, const StagedChange& b) { return a.key < b.key; };
    if (!std::is_sorted(_stagedChanges.begin(), _stagedChanges.end(), byKey))
      std::sort(_stagedChanges.begin(), _stagedChanges.end(), byKey);
    std::map<MemberKey, MemberChangeInfo> merged;
    auto old = _memberChanges.begin();
    for (StagedChange& change : _stagedChanges) {
      for (; old != _memberChanges.end() && old->first < change.key; ++old)
        merged.emplace_hint(merged.end(), old->first, old->second);
      merged.emplace_hint(merged.end(), change.key, change.info);
    }
    for (; old != _memberChanges.end(); ++old) merged.emplace_hint(merged.end(), old->first, old->second);
    _memberChanges.swap(merged);
  }
  _stagedChanges.clear();
}

CArrayElementsRecord* CSnapshot::OnObjectElementsChange(CDataObject* object, const CMemberAtomBase& member,
                                                        const CArrayElementOps& ops) {
  if (!member.GetSerializer() || member.HasAnyFlag(CMemberAtomBase::FlagNoUndo)) return nullptr;
  CRefTarget* target = object->GetOrBuildRefTarget();
  const MemberKey key(target, &member);
  if (HasMemberRecord(key)) return nullptr;
  auto found = _elementRecords.find(key);
  if (found != _elementRecords.end()) return found->second->IsRetired() ? nullptr : found->second.get();
  // A member that turned stale in the step keeps the value it had then: recorded whole.
  if (IsInvalidMember(target, &member)) {
    OnObjectChange(object, member);
    return nullptr;
  }
  HoldTarget(target);
  auto record = std::make_unique<CArrayElementsRecord>(ops, ops.GetSize(ValuePtr(object, member)));
  return _elementRecords.emplace(key, std::move(record)).first->second.get();
}

CArrayElementsRecord* CSnapshot::FindLiveElementRecord(const MemberKey& key) const {
  auto found = _elementRecords.find(key);
  return found == _elementRecords.end() || found->second->IsRetired() ? nullptr : found->second.get();
}

const CArrayElementsRecord* CSnapshot::FindElementRecord(const CDataObject* object,
                                                         const CMemberAtomBase& member) const {
  CRefTarget* target = object->GetRefTarget();
  return target ? FindLiveElementRecord(MemberKey(target, &member)) : nullptr;
}

bool CSnapshot::RecordsMemberWhole(const CDataObject* object, const CMemberAtomBase& member) const {
  CRefTarget* target = object->GetRefTarget();
  if (!target) return object->IsMemberInvalid(member);
  // A member stale in the step is recorded whole from then on; its stale bit says so without a
  // search of the step's stale members.
  const MemberKey key(target, &member);
  if (object->IsMemberInvalid(member) || HasMemberRecord(key)) return true;
  const auto record = _elementRecords.find(key);
  return record != _elementRecords.end() && record->second->IsRetired();
}

bool CSnapshot::IsInvalidMember(const CRefTarget* target, const CMemberAtomBase* member) const {
  const auto found = _invalidByTarget.find(target);
  if (found == _invalidByTarget.end()) return false;
  return std::find(found->second.begin(), found->second.end(), member) != found->second.end();
}

std::vector<CRefTarget*> CSnapshot::HeldChildren(CDataObject* parent) {
  std::vector<CRefTarget*> children;
  children.reserve(parent->GetChildCount());
  for (CDataObject* child : parent->GetChildren()) children.push_back(HoldTargetOf(child));
  return children;
}

void CSnapshot::ReleaseAll(std::vector<CRefTarget*>& targets) {
  for (CRefTarget* target : targets) ReleaseTarget(target);
  targets.clear();
}

void CSnapshot::KeepChildOrder(CDataObject* parent, CDataObject* moved, CDataObject* const* previous) {
  if (!parent) return;
  CRefTarget* parentTarget = parent->GetOrBuildRefTarget();
  if (_childOrderIndex.count(parentTarget)) return;
  std::vector<CRefTarget*> children;
  children.reserve(parent->GetChildCount() + 1);
  if (previous && !*previous) children.push_back(HoldTargetOf(moved));
  for (CDataObject* child : parent->GetChildren()) {
    if (child == moved) continue;
    children.push_back(HoldTargetOf(child));
    if (previous && child == *previous) children.push_back(HoldTargetOf(moved));
  }
  HoldTarget(parentTarget);
  _childOrderIndex.emplace(parentTarget, _childOrders.size());
  _childOrders.push_back({parentTarget, std::move(children)});
}

std::vector<std::optional<std::vector<CRefTarget*>>> CSnapshot::TakeChildOrders() const {
  std::vector<std::optional<std::vector<CRefTarget*>>> orders(_childOrders.size());
  for (size_t i = 0; i < _childOrders.size(); ++i)
    if (CDataObject* parent = _childOrders[i].parent->GetObject()) orders[i] = HeldChildren(parent);
  return orders;
}

void CSnapshot::RestoreChildOrders(std::vector<std::optional<std::vector<CRefTarget*>>>* taken) {
  std::vector<CDataObject*> order;
  for (size_t i = 0; i < _childOrders.size(); ++i) {
    ChildOrder& kept = _childOrders[i];
    if (CDataObject* parent = kept.parent->GetObject()) {
      order.clear();
      for (CRefTarget* target : kept.children) {
        CDataObject* child = target->GetObject();
        if (child && child->GetParent() == parent) order.push_back(child);
      }
      // Children that were not there when the order was kept follow, in their current order.
      if (order.size() != parent->GetChildCount()) {
        std::vector<CDataObject*> listed(order);
        std::sort(listed.begin(), listed.end());
        for (CDataObject* child : parent->GetChildren())
          if (!std::binary_search(listed.begin(), listed.end(), child)) order.push_back(child);
      }
      // Only a changed order is set, and told up the tree as a hierarchy change.
      size_t same = 0;
      for (CDataObject* child : parent->GetChildren()) {
        if (child != order[same]) break;
        ++same;
      }
      if (same != order.size()) {
        parent->SetChildOrder(order);
        parent->NotifyHierarchyChanged(order[same]);
      }
    }
    // A parent that did not exist before the revert keeps the order it has: the next Apply takes
    // the order again before it needs it.
    if (!taken || !(*taken)[i]) continue;
    ReleaseAll(kept.children);
    kept.children.swap(*(*taken)[i]);
  }
}

void CSnapshot::OnObjectReparent(CDataObject* object, CDataObject* previousParent,
                                 CDataObject* previousSibling) {
  KeepChildOrder(object->GetParent(), object, nullptr);
  if (previousParent) KeepChildOrder(previousParent, object, &previousSibling);
  CRefTarget* target = object->GetOrBuildRefTarget();
  CDataObjectRegBase* classReg = object->DataObjectRegVirtual();
  if (previousParent) {
    AppendRecord(CUndoRedoObjectReparented::Create(
        target, classReg, previousParent->GetOrBuildRefTarget(),
        previousSibling ? previousSibling->GetOrBuildRefTarget() : nullptr));
    return;
  }
  object->AddObjectFlags(CDataObject::ObjectFlagAddedInOpenStep);
  AppendRecord(CUndoRedoObjectAdded::Create(target, classReg));
}

void CSnapshot::OnObjectRemoved(CDataObject* object) {
  KeepChildOrder(object->GetParent(), nullptr, nullptr);
  RecordRemoval(object, true);
}

void CSnapshot::AppendRecord(CUndoRedoHierarchyChangeBase* record) {
  _hierarchyChanges.push_back(record);
  if (_recordIndex) IndexRecord(_hierarchyChanges.size() - 1);
}

void CSnapshot::IndexRecord(size_t position) {
  _recordIndex->emplace(_hierarchyChanges[position]->GetTarget(), position);
}

CSnapshot::RecordIndex& CSnapshot::GetRecordIndex() {
  // Erasing objects added in the step is frequent in large edits: the records get an index, so that
  // each erasure costs a lookup instead of a walk over all records.
  if (!_recordIndex) {
    _recordIndex = std::make_unique<RecordIndex>();
    for (size_t i = 0; i < _hierarchyChanges.size(); ++i)
      if (_hierarchyChanges[i]) IndexRecord(i);
  }
  return *_recordIndex;
}

void CSnapshot::DropRecordsOf(const CRefTarget* target) {
  RecordIndex& index = GetRecordIndex();
  auto [first, last] = index.equal_range(target);
  for (auto it = first; it != last; ++it) {
    CUndoRedoHierarchyChangeBase*& record = _hierarchyChanges[it->second];
    if (!record) continue;
    record->OnDestroy();
    record->Destroy();
    record = nullptr;
    ++_droppedRecords;
  }
  index.erase(target);
}

void CSnapshot::CompactRecords() {
  _recordIndex.reset();
  if (_droppedRecords == 0) return;
  _hierarchyChanges.erase(std::remove(_hierarchyChanges.begin(), _hierarchyChanges.end(), nullptr),
                          _hierarchyChanges.end());
  _droppedRecords = 0;
}

void CSnapshot::DropMemberRecords(CRefTarget* target) {
  MergeStagedChanges();
  auto it = _memberChanges.lower_bound(MemberKey(target, nullptr));
  while (it != _memberChanges.end() && IsMemberOf(it->first, target)) {
    it->second.Free();
    ReleaseTarget(target);
    it = _memberChanges.erase(it);
  }
  if (_invalidByTarget.erase(target)) {
    auto stale =
        std::remove_if(_invalidMembers.begin(), _invalidMembers.end(), [target](InvalidMember& entry) {
          if (entry.target != target) return false;
          FreeRecordChunk(entry.chunk);
          ReleaseTarget(entry.target);
          return true;
        });
    _invalidMembers.erase(stale, _invalidMembers.end());
  }
  auto tracked = _trackElements.lower_bound(MemberKey(target, nullptr));
  while (tracked != _trackElements.end() && IsMemberOf(tracked->first, target)) {
    ReleaseTarget(target);
    tracked = _trackElements.erase(tracked);
  }
  auto elements = _elementRecords.lower_bound(MemberKey(target, nullptr));
  while (elements != _elementRecords.end() && IsMemberOf(elements->first, target)) {
    ReleaseTarget(target);
    elements = _elementRecords.erase(elements);
  }
}

void CSnapshot::RecordRemoval(CDataObject* object, bool topLevel) {
  CDataObjectRegBase* classReg = object->DataObjectRegVirtual();
  if (classReg->HasAnyFlag(CDataObjectRegBase::FlagNoUndo)) return;
  for (CDataObject* child : object->GetChildren()) RecordRemoval(child, false);

  CRefTarget* target = object->GetOrBuildRefTarget();
  if (object->GetObjectFlags() & CDataObject::ObjectFlagAddedInOpenStep) {
    // Added and erased within the step: no trace is left. Objects moved under it in the step were
    // recorded before it; undo puts them back where they came from through their own records.
    DropRecordsOf(target);
    DropMemberRecords(target);
    return;
  }

  // The object is written with the values it had before this step changed it, so that undoing the
  // step restores them; stale computed members take the value kept at their invalidation.
  CUndoRedoObjectRemoved::MemberValues recorded;
  MergeStagedChanges();
  for (auto it = _memberChanges.lower_bound(MemberKey(target, nullptr));
       it != _memberChanges.end() && IsMemberOf(it->first, target); ++it)
    recorded.emplace(it->first.second, it->second.chunk);
  if (_invalidByTarget.count(target))
    for (const InvalidMember& entry : _invalidMembers)
      if (entry.target == target && entry.chunk) recorded.emplace(entry.member, entry.chunk);
  std::vector<CChunk*> formerValues;
  for (auto it = _elementRecords.lower_bound(MemberKey(target, nullptr));
       it != _elementRecords.end() && IsMemberOf(it->first, target); ++it) {
    if (it->second->IsRetired()) continue;
    CChunk* chunk = CChunk::Create();
    it->second->WriteFormerValue(ValuePtr(object, *it->first.second), *chunk);
    formerValues.push_back(chunk);
    recorded.emplace(it->first.second, chunk);
  }
  // A child is put back as the first child: its earlier siblings, erased with it, are re-created
  // after it (the records are reverted in reverse order).
  CUndoRedoHierarchyChangeBase* record =
      CUndoRedoObjectRemoved::Create(object, topLevel ? object->GetPreviousSibling() : nullptr, &recorded);
  for (CChunk* chunk : formerValues) CChunk::Free(chunk);
  DropMemberRecords(target);
  AppendRecord(record);
}

void CSnapshot::AddInvalidMember(CDataObject* object, const CMemberAtomBase& member) {
  CRefTarget* target = object->GetOrBuildRefTarget();
  HoldTarget(target);
  CChunk* chunk = nullptr;
  const bool added = (object->GetObjectFlags() & CDataObject::ObjectFlagAddedInOpenStep) != 0;
  const MemberKey key(target, &member);
  if (!added && member.GetSerializer() && !HasMemberRecord(key) && !FindLiveElementRecord(key)) {
    chunk = CChunk::Create();
    member.GetSerializer()->Write(ValuePtr(object, member), *chunk);
    HoldChunkTargets(*chunk);
  }
  _invalidMembers.push_back({target, &member, chunk});
  _invalidByTarget[target].push_back(&member);
  if (chunk) object->OnMemberModified(member.GetNameAtom());
}

void CSnapshot::AddRecomputedMember(CDataObject* object, const CMemberAtomBase& member) {
  _recomputedMembers.emplace_back(HoldTargetOf(object), &member);
}

void CSnapshot::RecomputeMembers() {
  for (const MemberKey& key : _recomputedMembers) {
    CDataObject* object = key.first->GetObject();
    if (!object) continue;
    CDataObject* root = object->GetFileRootObject();
    const bool suspended = root && (root->GetObjectFlags() & CDataObject::ObjectFlagUndoSuspended);
    if (root && !suspended) root->AddObjectFlags(CDataObject::ObjectFlagUndoSuspended);
    object->UpdateMemberValue(*key.second);
    if (root && !suspended) root->RemoveObjectFlags(CDataObject::ObjectFlagUndoSuspended);
  }
}

std::vector<bool>* CSnapshot::GetTrackElementsArray(CDataObject* object, const CMemberAtomBase& member,
                                                    uint32_t count) {
  CRefTarget* target = object->GetRefTarget();
  if (target) {
    auto found = _trackElements.find(MemberKey(target, &member));
    if (found != _trackElements.end()) return &found->second;
  }
  if (count == LookOnly) return nullptr;
  target = HoldTargetOf(object);
  return &_trackElements.emplace(MemberKey(target, &member), std::vector<bool>(count, false)).first->second;
}

// ---- notification and closing ----

void CSnapshot::SortInvalidMembers() {
  // Ancestors before descendants; entries of destroyed objects last. The order of unrelated
  // objects is kept. Depths are small integers: the entries are placed by counting them per depth
  // (stable, linear in the entries and the deepest depth), not by comparisons.
  const size_t count = _invalidMembers.size();
  if (count < 2) return;
  std::vector<size_t> depthOf(count);
  size_t deepest = 0;
  DepthTable depths;
  for (size_t i = 0; i < count; ++i) {
    const CDataObject* object = _invalidMembers[i].target->GetObject();
    depthOf[i] = object ? depths.DepthOf(object) : SIZE_MAX;
    if (object) deepest = std::max(deepest, depthOf[i]);
  }
  // Slot deepest + 1 takes the destroyed objects' entries.
  std::vector<size_t> start(deepest + 3, 0);
  for (size_t i = 0; i < count; ++i) ++start[std::min(depthOf[i], deepest + 1) + 1];
  for (size_t d = 1; d < start.size(); ++d) start[d] += start[d - 1];
  std::vector<InvalidMember> sorted(count);
  for (size_t i = 0; i < count; ++i) sorted[start[std::min(depthOf[i], deepest + 1)]++] = _invalidMembers[i];
  _invalidMembers.swap(sorted);
}

void CSnapshot::NotifyMemberChanges() {
  MergeStagedChanges();
  const bool direct = _direct;
  _direct = true;
  const bool notifying = _notifying;
  _notifying = true;
  // Hierarchy records, in order. Hooks may record more changes into this step: the walks re-read
  // the tables. An object moved by a hook is told again below its new ancestors.
  std::unordered_set<const CDataObject*> toldOfAncestors;
  const size_t recordedBeforeHooks = _hierarchyChanges.size();
  for (size_t i = 0; i < _hierarchyChanges.size(); ++i) {
    CUndoRedoHierarchyChangeBase* record = _hierarchyChanges[i];
    if (!record) continue;
    CRefTarget* ancestorTarget = record->GetAncestorNotifyTarget();
    if (CRefTarget* memberTarget = record->GetMemberNotifyTarget()) {
      if (CDataObject* object = memberTarget->GetObject()) {
        object->MemberChange(CAtom::NullAtom, nullptr);
        object->MemberModified(CAtom::NullAtom);
      }
    }
    if (i >= _hierarchyChanges.size() || _hierarchyChanges[i] != record) continue;
    if (CDataObject* object = ancestorTarget ? ancestorTarget->GetObject() : nullptr) {
      if (i < recordedBeforeHooks)
        NotifyAncestorChangedOnce(object, toldOfAncestors);
      else
        object->NotifyAncestorChangedInSnapshotCompress();
    }
  }

  ForEachMemberRecord(_memberChanges, [](const MemberKey& key, MemberChangeInfo& info) {
    CDataObject* object = key.first->GetObject();
    if (!object) return;
    object->MemberChange(key.second->GetNameAtom(), info.chunk);
    if (key.first->GetObject() == object) object->MemberModified(key.second->GetNameAtom());
  });
  ForEachMemberRecord(_elementRecords,
                      [](const MemberKey& key, std::unique_ptr<CArrayElementsRecord>& record) {
                        CDataObject* object = key.first->GetObject();
                        if (!object || record->IsRetired()) return;
                        object->MemberChange(key.second->GetNameAtom(), nullptr);
                        if (key.first->GetObject() == object)
                          object->MemberModified(key.second->GetNameAtom());
                      });

  SortInvalidMembers();
  size_t pending = 0;
  auto markPending = [this, &pending] {
    for (; pending < _invalidMembers.size(); ++pending) {
      const InvalidMember& entry = _invalidMembers[pending];
      if (CDataObject* object = entry.target->GetObject())
        object->SetPendingUpdateBits(entry.member->GetValidMask());
    }
  };
  markPending();
  for (size_t i = 0; i < _invalidMembers.size(); ++i) {
    // Members invalidated by a recomputation are recomputed in their turn.
    markPending();
    const InvalidMember entry = _invalidMembers[i];
    if (CDataObject* object = entry.target->GetObject()) object->DoUpdateMemberValue(*entry.member);
  }
  for (size_t i = 0; i < _invalidMembers.size(); ++i) {
    const InvalidMember entry = _invalidMembers[i];
    if (CDataObject* object = entry.target->GetObject())
      object->MemberChange(entry.member->GetNameAtom(), nullptr);
  }
  _notified = true;
  _direct = direct;
  _notifying = notifying;
}

bool CSnapshot::Compress(const CAtom& name) {
  if (!_notified) NotifyMemberChanges();
  MergeStagedChanges();
  CompactRecords();
  _name = name;

  for (auto it = _memberChanges.begin(); it != _memberChanges.end();) {
    CDataObject* object = it->first.first->GetObject();
    bool unchanged = object == nullptr;
    if (object) {
      CChunk& current = Scratch();
      it->first.second->GetSerializer()->Write(ValuePtr(object, *it->first.second), current);
      unchanged = current.HasSameBytes(*it->second.chunk);
    }
    if (!unchanged) {
      ++it;
      continue;
    }
    it->second.Free();
    ReleaseTarget(it->first.first);
    it = _memberChanges.erase(it);
  }
  for (auto it = _elementRecords.begin(); it != _elementRecords.end();) {
    CDataObject* object = it->first.first->GetObject();
    if (object && !it->second->IsRetired() && it->second->Compress(ValuePtr(object, *it->first.second))) {
      ++it;
      continue;
    }
    ReleaseTarget(it->first.first);
    it = _elementRecords.erase(it);
  }

  for (InvalidMember& entry : _invalidMembers) {
    CDataObject* object = entry.target->GetObject();
    if (object) object->ClearInvalidBits(entry.member->GetValidMask());
    if (entry.chunk) {
      const MemberKey key(entry.target, entry.member);
      bool changed = false;
      if (object && !_memberChanges.count(key)) {
        CChunk& current = Scratch();
        entry.member->GetSerializer()->Write(ValuePtr(object, *entry.member), current);
        changed = !current.HasSameBytes(*entry.chunk);
      }
      if (changed) {
        HoldTarget(entry.target);
        _memberChanges.emplace(key, MemberChangeInfo{entry.chunk});
      } else {
        FreeRecordChunk(entry.chunk);
      }
      entry.chunk = nullptr;
    }
    ReleaseTarget(entry.target);
  }
  _invalidMembers.clear();
  _invalidByTarget.clear();
  // The element arrays only serve the action that recorded them.
  for (auto& entry : _trackElements) ReleaseTarget(entry.first.first);
  _trackElements.clear();

  for (CUndoRedoHierarchyChangeBase* record : _hierarchyChanges)
    if (CRefTarget* target = record->GetMemberNotifyTarget())
      if (CDataObject* object = target->GetObject())
        object->RemoveObjectFlags(CDataObject::ObjectFlagAddedInOpenStep);

  // A member brought up to date several times in the step is recomputed once.
  if (_recomputedMembers.size() > 1) {
    std::vector<MemberKey> sorted(_recomputedMembers);
    std::sort(sorted.begin(), sorted.end());
    std::vector<MemberKey> unique;
    unique.reserve(sorted.size());
    for (const MemberKey& key : sorted)
      if (unique.empty() || unique.back() != key)
        unique.push_back(key);
      else
        ReleaseTarget(key.first);
    _recomputedMembers.swap(unique);
  }

  _writable = ComputeWritable();
  return !_memberChanges.empty() || !_elementRecords.empty() || !_hierarchyChanges.empty();
}

bool CSnapshot::ComputeWritable() const {
  const auto counts = [](const MemberKey& key) {
    const CDataObject* object = key.first->GetObject();
    if (!object) return false;
    if (object->DataObjectRegVirtual()->HasAnyFlag(CDataObjectRegBase::FlagNotStored |
                                                   CDataObjectRegBase::FlagNotModification))
      return false;
    return !key.second->HasAnyFlag(CMemberAtomBase::FlagNotModification);
  };
  for (const auto& entry : _memberChanges)
    if (counts(entry.first)) return true;
  for (const auto& entry : _elementRecords)
    if (counts(entry.first)) return true;
  for (auto it = _hierarchyChanges.rbegin(); it != _hierarchyChanges.rend(); ++it)
    if ((*it)->ContainsWritableModifs()) return true;
  return false;
}

// ---- restoring ----

void CSnapshot::RevertHierarchy(std::vector<CUndoRedoHierarchyChangeBase*>& inverses) {
  CompactRecords();
  std::vector<CUndoRedoHierarchyChangeBase*> records;
  records.swap(_hierarchyChanges);
  for (size_t i = records.size(); i-- > 0;) records[i]->OnBeforeRevert();
  for (size_t i = records.size(); i-- > 0;)
    if (CUndoRedoHierarchyChangeBase* inverse = records[i]->Revert()) inverses.push_back(inverse);
  for (size_t i = records.size(); i-- > 0;) {
    records[i]->OnAfterRevert();
    records[i]->Destroy();
  }
}

void CSnapshot::Apply() {
  MergeStagedChanges();
  for (auto& [key, info] : _memberChanges) {
    CDataObject* object = key.first->GetObject();
    if (!object) continue;
    CSerializerStaticBase* serializer = key.second->GetSerializer();
    void* value = ValuePtr(object, *key.second);
    CChunk& current = Scratch();
    serializer->Write(value, current);
    // The current value's targets are held before the read lets the member go of them.
    HoldChunkTargets(current);
    info.chunk->SetPosition(0);
    serializer->Read(value, *info.chunk);
    info.chunk->SwapContent(current);
    ReleaseChunkTargets(current);
  }
  for (auto& [key, record] : _elementRecords)
    if (CDataObject* object = key.first->GetObject()) record->Apply(ValuePtr(object, *key.second));
  // Names may have been restored behind the accessors.
  CDataObject::InvalidateChildNameIndexes();

  std::vector<CUndoRedoHierarchyChangeBase*> inverses;
  auto childOrders = TakeChildOrders();
  RevertHierarchy(inverses);
  RestoreChildOrders(&childOrders);
  // Records that hooks may have added meanwhile come after the inverses.
  inverses.insert(inverses.end(), _hierarchyChanges.begin(), _hierarchyChanges.end());
  _hierarchyChanges.swap(inverses);

  // The hooks get the value each member held before this Apply.
  for (auto& [key, info] : _memberChanges)
    if (CDataObject* object = key.first->GetObject())
      object->OnUndoMemberChangeFirst(key.second->GetNameAtom(), info.chunk);
  for (auto& entry : _elementRecords)
    if (CDataObject* object = entry.first.first->GetObject())
      object->OnUndoMemberChangeFirst(entry.first.second->GetNameAtom(), nullptr);
  for (auto& [key, info] : _memberChanges)
    if (CDataObject* object = key.first->GetObject())
      object->OnUndoMemberChange(key.second->GetNameAtom(), info.chunk);
  for (auto& entry : _elementRecords)
    if (CDataObject* object = entry.first.first->GetObject())
      object->OnUndoMemberChange(entry.first.second->GetNameAtom(), nullptr);
  // Last, once every restored value is in place and its hooks have run.
  RecomputeMembers();
}

void CSnapshot::UndoCurrent() {
  MergeStagedChanges();
  const bool direct = _direct;
  _direct = true;
  for (auto& [key, info] : _memberChanges) {
    CDataObject* object = key.first->GetObject();
    if (!object) continue;
    info.chunk->SetPosition(0);
    key.second->GetSerializer()->Read(ValuePtr(object, *key.second), *info.chunk);
  }
  for (auto& [key, record] : _elementRecords)
    if (CDataObject* object = key.first->GetObject()) record->Restore(ValuePtr(object, *key.second));
  for (InvalidMember& entry : _invalidMembers) {
    if (CDataObject* object = entry.target->GetObject()) {
      object->ClearInvalidBits(entry.member->GetValidMask());
      if (entry.chunk) {
        entry.chunk->SetPosition(0);
        entry.member->GetSerializer()->Read(ValuePtr(object, *entry.member), *entry.chunk);
      }
    }
    FreeRecordChunk(entry.chunk);
    ReleaseTarget(entry.target);
  }
  _invalidMembers.clear();
  _invalidByTarget.clear();
  // Names may have been restored behind the accessors.
  CDataObject::InvalidateChildNameIndexes();
  ForEachMemberRecord(_memberChanges, [](const MemberKey& key, MemberChangeInfo& info) {
    if (CDataObject* object = key.first->GetObject())
      object->MemberChange(key.second->GetNameAtom(), info.chunk);
  });
  ForEachMemberRecord(_elementRecords,
                      [](const MemberKey& key, std::unique_ptr<CArrayElementsRecord>& record) {
                        if (CDataObject* object = key.first->GetObject(); object && !record->IsRetired())
                          object->MemberChange(key.second->GetNameAtom(), nullptr);
                      });

  std::vector<CUndoRedoHierarchyChangeBase*> inverses;
  RevertHierarchy(inverses);
  RestoreChildOrders(nullptr);
  for (CUndoRedoHierarchyChangeBase* inverse : inverses) {
    inverse->OnDestroy();
    inverse->Destroy();
  }
  for (ChildOrder& order : _childOrders) {
    ReleaseAll(order.children);
    ReleaseTarget(order.parent);
  }
  _childOrders.clear();
  _childOrderIndex.clear();
  for (auto& entry : _trackElements) ReleaseTarget(entry.first.first);
  _trackElements.clear();
  // The state from before the step is back: what was recomputed without its values kept is
  // recomputed from it, and the step starts over without it.
  RecomputeMembers();
  for (const MemberKey& key : _recomputedMembers) ReleaseTarget(key.first);
  _recomputedMembers.clear();
  _notified = false;
  _direct = direct;
}
