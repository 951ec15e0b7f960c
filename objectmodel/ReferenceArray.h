#pragma once

#include "objectmodel/ReferenceBase.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CRefTarget;

// An ordered array of weak references (untyped part of CReferenceArray<T>). Each element is a
// target or an empty slot; the array enters each target's reference set once, however many
// elements hold it, and leaves it when the last such element goes.
class CReferenceArrayBase : public CReferenceBase {
 public:
  explicit CReferenceArrayBase(CRefOwner* owner = nullptr, ValueNotices valueNotices = ValueNotices::Heard,
                               HierarchyNotices hierarchyNotices = HierarchyNotices::Heard)
      : CReferenceBase(owner, valueNotices, hierarchyNotices) {}
  // Same owner and same targets as `other`; no proxies.
  CReferenceArrayBase(const CReferenceArrayBase& other);
  CReferenceArrayBase& operator=(const CReferenceArrayBase&) = delete;
  // Leaves every target.
  ~CReferenceArrayBase() override;

  size_t GetCount() const { return _targets.size(); }
  bool IsEmpty() const { return _targets.empty(); }
  // The object of element `index` (< GetCount()), or null for an empty slot or a destroyed object.
  CDataObject* GetObjectAt(size_t index) const;
  // Position of the first element bound to `object`, or -1.
  int64_t IndexOf(const CDataObject* object) const;

  // Inserts `object` (its target built when needed) at `index`, clamped to the count; answers the
  // index used. Re-target notice to the proxies.
  size_t Insert(size_t index, CDataObject* object);
  // Removes the first element bound to `object`; answers its index, or -1 (nothing changed, no
  // notice) when no element holds it. The caller (an array accessor) sends NotifyOnRemove.
  int64_t Remove(const CDataObject* object);
  // Rebuilds the array from old elements: element i becomes old element sources[i] (an element may
  // be taken several times or not at all). Refused, answering false with nothing changed, when a
  // source is out of range. Re-target notice when the array changed.
  bool ReorderRCP(const std::vector<uint32_t>& sources);
  // Makes this array hold the same targets as `other`; re-target notice.
  void AssignTargets(const CReferenceArrayBase& other);
  // Leaves every target, empties the array; re-target notice.
  void Clear() override;
  // Elements whose object is a key of `map` are bound to the mapped object; re-target notice.
  void ReplaceRefs(const CDataObjectMap& map) override;

  // For stream readers and writers: the raw slots (null is an empty slot). A reader first calls
  // ReleaseAll, then resizes the slots and fills them, entering the array in each target's set.
  std::vector<CRefTarget*>& GetTargetSlots() { return _targets; }
  const std::vector<CRefTarget*>& GetTargetSlots() const { return _targets; }
  // Leaves every target and empties the array without notice.
  void ReleaseAll();

 private:
  void Enter(CRefTarget* target);
  // Leaves `target` unless another element still holds it.
  void LeaveUnlessHeld(CRefTarget* target);

  std::vector<CRefTarget*> _targets;
};

// An array of weak references to data objects of class T. Registered as a member with
// CMemberRefArrayStructAtom<T>.
template <class T>
class CReferenceArray : public CReferenceArrayBase {
 public:
  using TargetType = T;

  explicit CReferenceArray(CRefOwner* owner = nullptr, ValueNotices valueNotices = ValueNotices::Heard,
                           HierarchyNotices hierarchyNotices = HierarchyNotices::Heard)
      : CReferenceArrayBase(owner, valueNotices, hierarchyNotices) {}
  CReferenceArray(const CReferenceArray& other) = default;
  CReferenceArray& operator=(const CReferenceArray& other) {
    AssignTargets(other);
    return *this;
  }

  T* GetAt(size_t index) const { return static_cast<T*>(GetObjectAt(index)); }
  T* operator[](size_t index) const { return GetAt(index); }
  size_t Insert(size_t index, T* object) { return CReferenceArrayBase::Insert(index, object); }
  size_t Append(T* object) { return CReferenceArrayBase::Insert(GetCount(), object); }
};
