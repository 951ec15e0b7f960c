#pragma once

#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayElementsRecord.h"
#include "objectmodel/ReferenceArray.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

// Given one byte per element (non-zero: to be removed), fills `order` (one entry per element) so
// that kept elements take positions 0, 1, 2... in their old order and removed ones the positions
// after them, also in their old order; returns the number of kept elements. Removing the flagged
// elements: Reorder(order) when at least one element stays, then Remove(kept, count - kept).
uint32_t BuildReorderArrayForRemoval(const std::vector<uint8_t>& flags, std::vector<uint32_t>& order);
// True when `order` holds each position 0 .. count-1 exactly once.
bool IsPermutation(const std::vector<uint32_t>& order, size_t count);
// The registered serializer of the type with type atom `type`; null when there is none.
CSerializerStaticBase* FindElementSerializer(const CAtom& type);

// The element operations of std::vector<T> for undo records of single elements; T's serializer
// must be registered.
template <class T>
class CArrayElementOpsT : public CArrayElementOps {
 public:
  static const CArrayElementOpsT& Get() { return Instance(); }
  // The same instance, for installing a compact form (SetCompactForm).
  static CArrayElementOpsT& Instance() {
    static CArrayElementOpsT ops;
    return ops;
  }
  CSerializerStaticBase* GetElementSerializer() const override {
    if (!_serializer) _serializer = FindElementSerializer(CTypeAtom<T>::GetAtom());
    return _serializer;
  }
  uint32_t GetSize(const void* array) const override {
    return static_cast<uint32_t>(static_cast<const std::vector<T>*>(array)->size());
  }
  void* GetElement(void* array, uint32_t index) const override {
    return &(*static_cast<std::vector<T>*>(array))[index];
  }
  void ResetElement(void* array, uint32_t index) const override {
    (*static_cast<std::vector<T>*>(array))[index] = T();
  }
  void Rebuild(void* array, const std::vector<int64_t>& sources) const override {
    std::vector<T>& elements = *static_cast<std::vector<T>*>(array);
    if (RebuildInPlace(elements, sources)) return;
    std::vector<T> rebuilt(sources.size());
    for (size_t i = 0; i < sources.size(); ++i)
      if (sources[i] >= 0 && static_cast<size_t>(sources[i]) < elements.size())
        rebuilt[i] = std::move(elements[static_cast<size_t>(sources[i])]);
    elements.swap(rebuilt);
  }
  void RebuildRuns(void* array, const std::vector<Run>& runs, uint32_t count) const override {
    std::vector<T>& elements = *static_cast<std::vector<T>*>(array);
    if (elements.size() < count) elements.resize(count);
    // As RebuildInPlace: runs moving to the front first, front to back, then those moving to the
    // back, back to front, so that no element is overwritten before it moves.
    for (const Run& run : runs)
      if (run.source > static_cast<int64_t>(run.at)) {
        const auto from = elements.begin() + static_cast<std::ptrdiff_t>(run.source);
        std::move(from, from + run.length, elements.begin() + run.at);
      }
    for (size_t r = runs.size(); r-- > 0;) {
      const Run& run = runs[r];
      if (run.source >= 0 && run.source < static_cast<int64_t>(run.at)) {
        const auto from = elements.begin() + static_cast<std::ptrdiff_t>(run.source);
        std::move_backward(from, from + run.length, elements.begin() + run.at + run.length);
      }
    }
    for (const Run& run : runs)
      if (run.source < 0)
        for (uint32_t i = run.at; i < run.at + run.length; ++i) elements[i] = T();
    elements.resize(count);
  }

 private:
  // Rebuild without a second array when the sources keep their order (insertions and removals
  // undone): elements moving to the front go first, front to back, then those moving to the back,
  // back to front, so that none is overwritten before it moves. False, with nothing done, when a
  // source repeats, goes back or is out of range.
  static bool RebuildInPlace(std::vector<T>& elements, const std::vector<int64_t>& sources) {
    const size_t n = sources.size();
    int64_t last = -1;
    for (int64_t source : sources)
      if (source >= 0) {
        if (source <= last || static_cast<size_t>(source) >= elements.size()) return false;
        last = source;
      }
    if (elements.size() < n) elements.resize(n);
    for (size_t i = 0; i < n; ++i)
      if (sources[i] > static_cast<int64_t>(i)) elements[i] = std::move(elements[static_cast<size_t>(sources[i])]);
    for (size_t i = n; i-- > 0;)
      if (sources[i] >= 0 && sources[i] < static_cast<int64_t>(i))
        elements[i] = std::move(elements[static_cast<size_t>(sources[i])]);
    for (size_t i = 0; i < n; ++i)
      if (sources[i] < 0) elements[i] = T();
    elements.resize(n);
    return true;
  }

  mutable CSerializerStaticBase* _serializer = nullptr;
};

// Accessor of a vector member with element insertion, removal and reordering; each change is
// followed by the object's array notification (NotifyOnAdd, ...), which dependants follow.
template <class T>
class CArrayAccessor : public CAccessorBase {
 public:
  CArrayAccessor(CDataObject* object, const CMemberArrayStructAtom<T>& member)
      : CAccessorBase(object, member) {}
  virtual ~CArrayAccessor() = default;

  std::vector<T>& Array() const { return *static_cast<std::vector<T>*>(GetValuePtr()); }

  // Address of element `index` (not validated).
  virtual T* GetElement(uint32_t index) { return &Array()[index]; }
  // Inserts `count` default values at `index` clamped to the size; answers the index used. Nothing
  // (and no notice) when count is 0.
  virtual uint32_t Insert(uint32_t index, uint32_t count) {
    std::vector<T>& array = Array();
    index = std::min<uint32_t>(index, static_cast<uint32_t>(array.size()));
    if (count == 0) return index;
    array.insert(array.begin() + index, count, T());
    if (CArrayElementsRecord* record = GetElementsRecord()) record->OnInsert(index, count);
    GetObject()->NotifyOnAdd(GetMember(), index, count);
    return index;
  }
  // Removes up to `count` elements from `index`; nothing when count is 0 or index is at or past
  // the end. The notice carries the number actually removed.
  virtual void Remove(uint32_t index, uint32_t count) {
    std::vector<T>& array = Array();
    if (count == 0 || index >= array.size()) return;
    count = std::min<uint32_t>(count, static_cast<uint32_t>(array.size()) - index);
    if (CArrayElementsRecord* record = GetElementsRecord()) record->OnRemove(&array, index, count);
    array.erase(array.begin() + index, array.begin() + index + count);
    GetObject()->NotifyOnRemove(GetMember(), index, count);
  }
  // Element i moves to position order[i]. Refused (nothing changes) unless `order` is a
  // permutation of the positions; no notice when no element moved.
  virtual void Reorder(const std::vector<uint32_t>& order) {
    std::vector<T>& array = Array();
    if (!IsPermutation(order, array.size())) return;
    bool moved = false;
    for (size_t i = 0; i < order.size(); ++i) moved = moved || order[i] != i;
    if (!moved) return;
    std::vector<T> reordered(array.size());
    for (size_t i = 0; i < order.size(); ++i) reordered[order[i]] = std::move(array[i]);
    array.swap(reordered);
    if (CArrayElementsRecord* record = GetElementsRecord()) record->OnReorder(order);
    GetObject()->NotifyOnReorder(GetMember(), order);
  }
  // Rebuilds the array from old elements: element i becomes a copy of old element sources[i].
  // Refused when a source is out of range; a notice when the size or some place changed.
  virtual void ReorderRCP(const std::vector<uint32_t>& sources) {
    std::vector<T>& array = Array();
    for (uint32_t source : sources)
      if (source >= array.size()) return;
    bool changed = sources.size() != array.size();
    for (size_t i = 0; i < sources.size() && !changed; ++i) changed = sources[i] != i;
    if (!changed) return;
    if (CArrayElementsRecord* record = GetElementsRecord()) record->OnRebuild(&array, sources);
    std::vector<T> rebuilt;
    rebuilt.reserve(sources.size());
    for (uint32_t source : sources) rebuilt.push_back(array[source]);
    array.swap(rebuilt);
    GetObject()->NotifyOnReorderRCP(GetMember(), sources);
  }

 protected:
  CArrayAccessor(CDataObject* object, const CMemberArrayStructAtom<T>& member, const CArrayElementOps* ops)
      : CAccessorBase(object, member, ops) {}
};

// Array accessor whose undo record keeps single elements: the insertion of one element into a long
// array records the insertion, the removal of one the removed element, a write the written element,
// instead of the whole array. Every in-place write of an element must be announced first with
// MarkElement; the insertions, removals and reorders of the accessor are followed by themselves.
// Where the step already recorded the member whole, it stays recorded whole.
template <class T>
class CArrayElementsAccessor : public CArrayAccessor<T> {
 public:
  CArrayElementsAccessor(CDataObject* object, const CMemberArrayStructAtom<T>& member)
      : CArrayAccessor<T>(object, member, &CArrayElementOpsT<T>::Get()) {}

  // Element `index` is about to be written in place (nothing past the end).
  void MarkElement(uint32_t index) {
    CArrayElementsRecord* record = this->GetElementsRecord();
    if (record && index < this->Array().size()) record->OnWrite(&this->Array(), index);
  }
  // MarkElement for a write whose value the caller has checked to serialize differently from the
  // element's current one (CArrayElementsRecord::OnWriteChanging).
  void MarkElementChanging(uint32_t index) {
    CArrayElementsRecord* record = this->GetElementsRecord();
    if (record && index < this->Array().size()) record->OnWriteChanging(&this->Array(), index);
  }
  // Announces a write of element `index`'s value part alone, with other bits than it holds
  // (CArrayElementsRecord::OnWriteValueChanging).
  void MarkElementValueChanging(uint32_t index) {
    CArrayElementsRecord* record = this->GetElementsRecord();
    if (record && index < this->Array().size()) record->OnWriteValueChanging(&this->Array(), index);
  }
  // Reports a rebuild of the array made without ReorderRCP (see CArrayElementsRecord::OnRebuild),
  // before it is made.
  void ReportRebuild(const std::vector<uint32_t>& sources) {
    if (CArrayElementsRecord* record = this->GetElementsRecord()) record->OnRebuild(&this->Array(), sources);
  }
};

// Accessor of a reference-array member; insertions, removals and rebuilds send the object's array
// notifications.
template <class T>
class CRefArrayAccessor : public CAccessorBase {
 public:
  CRefArrayAccessor(CDataObject* object, const CMemberRefArrayStructAtom<T>& member)
      : CAccessorBase(object, member) {}

  CReferenceArray<T>& Array() const { return *static_cast<CReferenceArray<T>*>(GetValuePtr()); }

  // Inserts `target` at `index` clamped to the count; answers the index used.
  uint32_t Insert(uint32_t index, T* target) {
    const uint32_t at = static_cast<uint32_t>(Array().Insert(index, target));
    GetObject()->NotifyOnAdd(GetMember(), at, 1);
    return at;
  }
  // Removes the first element bound to `target`; false (no notice) when none is.
  bool Remove(const CDataObject* target) {
    const int64_t at = Array().Remove(target);
    if (at < 0) return false;
    GetObject()->NotifyOnRemove(GetMember(), static_cast<uint32_t>(at), 1);
    return true;
  }
  // As CArrayAccessor::ReorderRCP, on the targets.
  void ReorderRCP(const std::vector<uint32_t>& sources) {
    CReferenceArray<T>& array = Array();
    bool changed = sources.size() != array.GetCount();
    for (size_t i = 0; i < sources.size() && !changed; ++i) changed = sources[i] != i;
    if (!changed || !array.ReorderRCP(sources)) return;
    GetObject()->NotifyOnReorderRCP(GetMember(), sources);
  }
};
