#pragma once

#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/ArrayElementsRecord.h"
#include "objectmodel/UndoRedoManager.h"

#include <algorithm>
#include <vector>

// The array accessor of a track's per-key list ("KeyList"): besides the array edits it keeps the
// current undo step's per-element change bits of that member (one bit per element) in step with
// the list. Inserted elements are marked, removed and reordered ones take their bits along, and
// MarkElement records an element as changed (before it is written: the undo step keeps the
// elements so announced, see CArrayElementsAccessor). Outside an undo step (no document, loading, undo
// suspended) there are no bits and the marking does nothing.
//
// A list marked out of date in the open step (a chain controller's update pass writes keys of such
// lists) is not recorded by the plain accessor, which counts on the value the step kept when the
// list turned stale; the step keeps none when it was already recording the list's elements. The
// accessor then reports its marked elements to the step's record of the stale list itself, so that
// undo restores every key written.
template <class T>
class CArrayAccessorTrackElements : public CArrayElementsAccessor<T> {
 public:
  CArrayAccessorTrackElements(CDataObject* object, const CMemberArrayStructAtom<T>& member)
      : CArrayElementsAccessor<T>(object, member) {
    if (object->IsInDocument() && !object->IsDocumentLoading() && !object->IsDocumentUndoSuspended()) {
      const uint32_t count = static_cast<uint32_t>(this->Array().size());
      _bits = CUndoRedoManager::Get()->GetTrackElementsArray(object, member, count);
      if (_bits && _bits->size() != count) _bits->resize(count, false);
      _recording = true;
    }
  }

  // Records element `index` as changed (nothing past the end).
  void MarkElement(uint32_t index) {
    CArrayElementsAccessor<T>::MarkElement(index);
    if (CArrayElementsRecord* stale = StaleRecord(); stale && index < this->Array().size())
      stale->OnWrite(&this->Array(), index);
    if (_bits && index < _bits->size()) (*_bits)[index] = true;
  }
  // MarkElement for a write of the element's value part alone, with other bits than it holds
  // (CArrayElementsRecord::OnWriteValueChanging): the step keeps that part only.
  void MarkElementValueChanging(uint32_t index) {
    CArrayElementsAccessor<T>::MarkElementValueChanging(index);
    if (CArrayElementsRecord* stale = StaleRecord(); stale && index < this->Array().size())
      stale->OnWriteValueChanging(&this->Array(), index);
    if (_bits && index < _bits->size()) (*_bits)[index] = true;
  }
  // Records elements 0 to `index` as changed.
  void MarkElementsUpTo(uint32_t index) {
    for (uint32_t i = 0; i <= index && i < this->Array().size(); ++i) MarkElement(i);
  }
  // The step's bits, or null.
  const std::vector<bool>* GetBits() const { return _bits; }

  uint32_t Insert(uint32_t index, uint32_t count) override {
    const size_t before = this->Array().size();
    const uint32_t at = CArrayAccessor<T>::Insert(index, count);
    if (this->Array().size() == before) return at;
    if (_stale) _stale->OnInsert(at, count);
    if (_bits) _bits->insert(_bits->begin() + at, count, true);
    return at;
  }
  void Remove(uint32_t index, uint32_t count) override {
    const size_t before = this->Array().size();
    if (_stale && count && index < before)
      _stale->OnRemove(&this->Array(), index,
                       std::min<uint32_t>(count, static_cast<uint32_t>(before) - index));
    CArrayAccessor<T>::Remove(index, count);
    const size_t removed = before - this->Array().size();
    if (_bits && removed && index < _bits->size())
      _bits->erase(_bits->begin() + index, _bits->begin() + std::min(_bits->size(), index + removed));
  }
  void Reorder(const std::vector<uint32_t>& order) override {
    CArrayAccessor<T>::Reorder(order);
    if (_stale && IsPermutation(order, this->Array().size())) {
      bool moved = false;
      for (size_t i = 0; i < order.size(); ++i) moved = moved || order[i] != i;
      if (moved) _stale->OnReorder(order);
    }
    if (!_bits || !IsPermutation(order, _bits->size())) return;
    std::vector<bool> moved(_bits->size());
    for (size_t i = 0; i < order.size(); ++i) moved[order[i]] = (*_bits)[i];
    _bits->swap(moved);
  }
  // Unlike the plain accessor, a table longer than the list grows it: position i takes the former
  // element sources[i], or an empty one when there is none (its bit set).
  void ReorderRCP(const std::vector<uint32_t>& sources) override {
    std::vector<T>& array = this->Array();
    const size_t before = array.size();
    this->ReportRebuild(sources);
    if (_stale) _stale->OnRebuild(&array, sources);
    if (!RebuildFromSources(array, sources)) return;
    if (_bits) {
      std::vector<bool> rebuilt(sources.size(), true);
      for (size_t i = 0; i < sources.size(); ++i)
        if (sources[i] < before && sources[i] < _bits->size()) rebuilt[i] = (*_bits)[sources[i]];
      _bits->swap(rebuilt);
    }
    this->GetObject()->NotifyOnReorderRCP(this->GetMember(), sources);
  }

  // Position i of `array` takes former element sources[i] (moved at its last use, copied at any
  // earlier one), or a default element when sources[i] is past the end; the array takes the
  // table's length. False (nothing changed) when the table leaves every element in place.
  static bool RebuildFromSources(std::vector<T>& array, const std::vector<uint32_t>& sources) {
    bool changed = sources.size() != array.size();
    for (size_t i = 0; i < sources.size() && !changed; ++i) changed = sources[i] != i;
    if (!changed) return false;
    std::vector<size_t> lastUse(array.size(), sources.size());
    for (size_t i = 0; i < sources.size(); ++i)
      if (sources[i] < array.size()) lastUse[sources[i]] = i;
    std::vector<T> rebuilt(sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
      if (sources[i] >= array.size()) continue;
      if (lastUse[sources[i]] == i)
        rebuilt[i] = std::move(array[sources[i]]);
      else
        rebuilt[i] = array[sources[i]];
    }
    array.swap(rebuilt);
    return true;
  }

 private:
  // The step's record of the elements of the list while it is stale, asked for at the first
  // element marked: null when the list is current (the plain accessor records it), recorded whole,
  // or not recorded at all.
  CArrayElementsRecord* StaleRecord() {
    if (_staleAsked || !_recording) return _stale;
    CDataObject* object = this->GetObject();
    const CMemberAtomBase& member = this->GetMember();
    if (!object->IsMemberInvalid(member) ||
        (object->GetObjectFlags() &
         (CDataObject::ObjectFlagAddedInOpenStep | CDataObject::ObjectFlagBeingDestroyed)))
      return nullptr;
    _staleAsked = true;
    _stale = CUndoRedoManager::Get()->OnObjectElementsChange(object, member, CArrayElementOpsT<T>::Get());
    return _stale;
  }

  std::vector<bool>* _bits = nullptr;
  // In a document whose changes the undo steps record.
  bool _recording = false;
  bool _staleAsked = false;
  CArrayElementsRecord* _stale = nullptr;
};
