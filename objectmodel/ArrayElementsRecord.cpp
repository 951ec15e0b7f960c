#include "objectmodel/ArrayElementsRecord.h"

#include "objectmodel/Chunk.h"
#include "objectmodel/SerializerStaticBase.h"
#include "objectmodel/internal/UndoHolds.h"

#include <algorithm>
#include <utility>

CArrayElementsRecord::CArrayElementsRecord(const CArrayElementOps& ops, uint32_t count)
    : _ops(&ops), _formerCount(count) {
  // Room for a few insertions: most steps insert an element or two into the array they record.
  _former.reserve(static_cast<size_t>(count) + 8);
  _former.resize(count);
  for (uint32_t i = 0; i < count; ++i) _former[i] = i;
}

CArrayElementsRecord::~CArrayElementsRecord() {
  FreeKept();
}

void CArrayElementsRecord::FreeKept() {
  for (auto& entry : _kept) FreeRecordChunk(entry.second);
  _kept.clear();
}

void CArrayElementsRecord::CountNewElements() {
  _newElements = static_cast<size_t>(std::count(_former.begin(), _former.end(), int64_t(-1)));
  _firstNew = 0;
}

void CArrayElementsRecord::Retire() {
  FreeKept();
  _former.clear();
  _newElements = 0;
  _firstNew = 0;
  _retired = true;
}

CChunk* CArrayElementsRecord::KeepElement(const void* array, uint32_t index) const {
  CChunk* chunk = CChunk::Create();
  _ops->GetElementSerializer()->Write(_ops->GetElement(const_cast<void*>(array), index), *chunk);
  HoldChunkTargets(*chunk);
  return chunk;
}

void CArrayElementsRecord::KeepIfUnchanged(const void* array, uint32_t index) {
  if (index >= _former.size() || !IsUnchanged(_former[index])) return;
  _kept.emplace(static_cast<uint32_t>(_former[index]), KeepElement(array, index));
}

// ---- reports ----

void CArrayElementsRecord::OnWrite(const void* array, uint32_t index) {
  if (_retired) return;
  KeepIfUnchanged(array, index);
}

void CArrayElementsRecord::OnInsert(uint32_t index, uint32_t count) {
  if (_retired || count == 0) return;
  index = std::min<uint32_t>(index, static_cast<uint32_t>(_former.size()));
  _former.insert(_former.begin() + index, count, -1);
  _firstNew = _newElements == 0 ? index : std::min<size_t>(_firstNew, index);
  _newElements += count;
}

void CArrayElementsRecord::OnRemove(const void* array, uint32_t index, uint32_t count) {
  if (_retired || index >= _former.size()) return;
  const uint32_t end = static_cast<uint32_t>(std::min<size_t>(_former.size(), size_t(index) + count));
  for (uint32_t i = index; i < end; ++i) {
    KeepIfUnchanged(array, i);
    if (_former[i] < 0) --_newElements;
  }
  _former.erase(_former.begin() + index, _former.begin() + end);
  if (_firstNew > index) _firstNew = _firstNew >= end ? _firstNew - (end - index) : index;
}

void CArrayElementsRecord::OnReorder(const std::vector<uint32_t>& order) {
  if (_retired || order.size() != _former.size()) return;
  std::vector<int64_t> moved(_former.size(), -1);
  for (size_t i = 0; i < order.size(); ++i)
    if (order[i] < moved.size()) moved[order[i]] = _former[i];
  _former.swap(moved);
  CountNewElements();
}

void CArrayElementsRecord::OnRebuild(const void* array, const std::vector<uint32_t>& sources) {
  if (_retired) return;
  const size_t size = _former.size();
  // The element itself lands at its last use; earlier uses are copies, new to the step.
  std::vector<int64_t> lastUse(size, -1);
  for (size_t i = 0; i < sources.size(); ++i)
    if (sources[i] < size) lastUse[sources[i]] = static_cast<int64_t>(i);
  for (size_t i = 0; i < size; ++i)
    if (lastUse[i] < 0) KeepIfUnchanged(array, static_cast<uint32_t>(i));
  std::vector<int64_t> rebuilt(sources.size(), -1);
  for (size_t i = 0; i < sources.size(); ++i)
    if (sources[i] < size && lastUse[sources[i]] == static_cast<int64_t>(i)) rebuilt[i] = _former[sources[i]];
  _former.swap(rebuilt);
  CountNewElements();
}

// ---- closing and restoring ----

std::vector<int64_t> CArrayElementsRecord::SourcesOfFormer() const {
  std::vector<int64_t> sources(_formerCount, -1);
  for (size_t i = 0; i < _former.size(); ++i)
    if (IsUnchanged(_former[i]) && _former[i] < static_cast<int64_t>(_formerCount))
      sources[static_cast<size_t>(_former[i])] = static_cast<int64_t>(i);
  return sources;
}

void CArrayElementsRecord::WriteFormerValue(void* array, CChunk& chunk) const {
  chunk.WriteRaw(_formerCount);
  const std::vector<int64_t> sources = SourcesOfFormer();
  CSerializerStaticBase* serializer = _ops->GetElementSerializer();
  for (uint32_t i = 0; i < _formerCount; ++i) {
    auto kept = _kept.find(i);
    if (kept != _kept.end())
      chunk.AppendContentOf(*kept->second);
    else if (sources[i] >= 0)
      serializer->Write(_ops->GetElement(array, static_cast<uint32_t>(sources[i])), chunk);
  }
}

bool CArrayElementsRecord::Compress(void* array) {
  if (_retired) return false;
  const uint32_t size = _ops->GetSize(array);
  CSerializerStaticBase* serializer = _ops->GetElementSerializer();
  CChunk current;
  // Only elements with a kept value can hold their former bytes again.
  for (uint32_t i = 0; i < size && i < _former.size() && !_kept.empty(); ++i) {
    if (_former[i] < 0) continue;
    auto kept = _kept.find(static_cast<uint32_t>(_former[i]));
    if (kept == _kept.end()) continue;
    current.Clear();
    serializer->Write(_ops->GetElement(array, i), current);
    if (!current.HasSameBytes(*kept->second)) continue;
    FreeRecordChunk(kept->second);
    _kept.erase(kept);
  }
  if (!_kept.empty() || size != _formerCount || _former.size() != size || _newElements != 0) return true;
  // Whether any element moved, without a branch per element.
  int64_t moved = 0;
  for (uint32_t i = 0; i < size; ++i) moved |= _former[i] ^ static_cast<int64_t>(i);
  return moved != 0;
}

void CArrayElementsRecord::Apply(void* array) {
  if (_retired) return;
  const uint32_t size = _ops->GetSize(array);
  // Reports that missed a change would leave positions unknown: they count as new elements.
  _former.resize(size, -1);
  const std::vector<int64_t> sources = SourcesOfFormer();

  // The inverse: every current element that does not go back untouched keeps its value (held
  // before the rebuild lets its references go), and each restored position remembers where its
  // element came from.
  std::map<uint32_t, CChunk*> kept;
  for (uint32_t i = 0; i < size; ++i)
    if (!IsUnchanged(_former[i])) kept.emplace(i, KeepElement(array, i));
  std::vector<int64_t> former(_formerCount, -1);
  for (uint32_t i = 0; i < size; ++i)
    if (_former[i] >= 0 && _former[i] < static_cast<int64_t>(_formerCount))
      former[static_cast<size_t>(_former[i])] = i;

  _ops->Rebuild(array, sources);
  CSerializerStaticBase* serializer = _ops->GetElementSerializer();
  for (auto& [index, chunk] : _kept) {
    if (index >= _formerCount) continue;
    chunk->SetPosition(0);
    serializer->Read(_ops->GetElement(array, index), *chunk);
  }

  FreeKept();
  _kept.swap(kept);
  _former.swap(former);
  _formerCount = size;
  CountNewElements();
}

void CArrayElementsRecord::Restore(void* array) {
  Apply(array);
  FreeKept();
  _formerCount = _ops->GetSize(array);
  _former.resize(_formerCount);
  for (uint32_t i = 0; i < _formerCount; ++i) _former[i] = i;
  _newElements = 0;
  _firstNew = 0;
}

bool CArrayElementsRecord::MarkChangedElements(std::vector<uint8_t>& flags) const {
  if (_retired) return false;
  const size_t count = std::min(flags.size(), _former.size());
  if (_kept.empty()) {
    // The new elements, from the first on, until all are found.
    size_t found = 0;
    for (size_t i = _firstNew; i < _former.size() && found < _newElements; ++i)
      if (_former[i] < 0) {
        ++found;
        if (i < count) flags[i] = 1;
      }
    return true;
  }
  // The former positions of the written elements, ascending (few): each element is looked up
  // there only when its former position lies between the first and the last of them.
  std::vector<int64_t> written;
  written.reserve(_kept.size());
  for (const auto& entry : _kept) written.push_back(entry.first);
  const int64_t low = written.front();
  const int64_t high = written.back();
  for (size_t i = 0; i < count; ++i) {
    const int64_t former = _former[i];
    if (former < 0 ||
        (former >= low && former <= high && std::binary_search(written.begin(), written.end(), former)))
      flags[i] = 1;
  }
  return true;
}
