#include "objectmodel/ArrayElementsRecord.h"

#include "objectmodel/Chunk.h"
#include "objectmodel/SerializerStaticBase.h"
#include "objectmodel/internal/UndoHolds.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

namespace {
// At most this many values are made room for at the first value a step keeps from an array; past
// them the room doubles as values come. A step that writes a few hundred of a thousand keys (the
// tangents beside moved keys) then neither asks the heap for room for the whole array nor touches
// it, and a pass over every key still grows its room a handful of times.
constexpr size_t kFirstReservedValues = 16;
// A run of value parts (a pass writing the values of every key of a list) reserves room for the
// rest of the list, at most this many values; reserving touches no memory, so a short run costs
// nothing for the room it does not use.
constexpr size_t kMaxReservedValues = size_t(1) << 16;
// The largest value part copied through the stack when a block grows (larger ones take the general
// path).
constexpr size_t kMaxInlineValuePart = 64;

// Frees the spare slots past the `slots.count` used ones (slots of `targets` targets and `data` bytes).
template <class Slots>
void TrimSlots(Slots& slots, const CArrayElementCompactForm* form) {
  const size_t targets = form ? form->GetTargetCount() : 0;
  const size_t data = form ? form->GetDataSize() : 0;
  slots.targets.resize(std::min(slots.targets.size(), slots.count * targets));
  slots.data.resize(std::min(slots.data.size(), slots.count * data));
  slots.targets.shrink_to_fit();
  slots.data.shrink_to_fit();
}
}  // namespace

CArrayElementsRecord::CArrayElementsRecord(const CArrayElementOps& ops, uint32_t count)
    : _ops(&ops), _formerCount(count) {}

CArrayElementsRecord::~CArrayElementsRecord() {
  FreeKept();
}

void CArrayElementsRecord::FreeValues(CChunk*& store, Slots& slots, std::vector<Kept>& kept) const {
  const CArrayElementCompactForm* form = _ops->GetCompactForm();
  const uint32_t slotTargets = form ? form->GetTargetCount() : 0;
  for (const Kept& value : kept) {
    if (value.compact) {
      for (uint32_t t = 0; t < slotTargets; ++t) ReleaseTarget(slots.targets[size_t(value.offset) * slotTargets + t]);
    } else if (store) {
      const std::vector<CRefTarget*>& targets = store->GetWrittenTargets();
      for (uint32_t t = 0; t < value.targetCount; ++t) ReleaseTarget(targets[value.firstTarget + t]);
    }
  }
  if (store) {
    CChunk::Free(store);
    store = nullptr;
  }
  slots = Slots();
  std::vector<Kept>().swap(kept);
}

void CArrayElementsRecord::FreeKept() {
  FreeValues(_store, _slots, _kept);
  std::vector<unsigned char>().swap(_values);
  _runCount = 0;
}

size_t CArrayElementsRecord::GetCompactValueCount() const {
  return _runCount + static_cast<size_t>(std::count_if(_kept.begin(), _kept.end(), [](const Kept& value) {
           return value.compact || value.valueOnly;
         }));
}

size_t CArrayElementsRecord::GetValuePartCount() const {
  return _runCount + static_cast<size_t>(std::count_if(_kept.begin(), _kept.end(),
                                                       [](const Kept& value) { return value.valueOnly; }));
}

void CArrayElementsRecord::ExpandRun() {
  if (_runCount == 0) return;
  // _kept is empty while the block lasts.
  _kept.reserve(_kept.size() + _runCount);
  for (uint32_t n = 0; n < _runCount; ++n) {
    Kept value{};
    value.former = _runFirst + n;
    value.offset = n;
    value.valueOnly = true;
    value.differs = _runDiffers;
    _kept.push_back(value);
  }
  _runCount = 0;
}

void CArrayElementsRecord::InsertKept(std::vector<Kept>& kept, const Kept& value) {
  // Elements are mostly written in ascending order: the value then goes last.
  if (kept.empty() || kept.back().former < value.former) {
    kept.push_back(value);
    return;
  }
  const auto at = std::lower_bound(kept.begin(), kept.end(), value.former,
                                   [](const Kept& entry, uint32_t f) { return entry.former < f; });
  kept.insert(at, value);
}

bool CArrayElementsRecord::SaveToSlot(const void* element, Slots& slots, uint32_t& slot) const {
  const CArrayElementCompactForm* form = _ops->GetCompactForm();
  if (!form) return false;
  const uint32_t slotTargets = form->GetTargetCount();
  const uint32_t slotData = form->GetDataSize();
  const size_t at = slots.count;
  if (slots.targets.size() < (at + 1) * slotTargets || slots.data.size() < (at + 1) * slotData) {
    // The slots past the count are spare room, made twice as many as the slots used so far
    // (within the room reserved ahead, see KeepIfUnchanged, when there is some): the room is
    // cleared as it is made, so room reserved for the rest of a long array that the step never
    // writes is never touched. TrimSlots gives back what stays unused.
    size_t room = std::max<size_t>({at + 1, 2 * at, 8});
    const size_t reserved =
        slotData > 0 ? slots.data.capacity() / slotData : slots.targets.capacity() / std::max(slotTargets, 1u);
    if (reserved > at) room = std::min(room, reserved);
    slots.targets.resize(room * slotTargets, nullptr);
    slots.data.resize(room * slotData);
  }
  CRefTarget** targets = slots.targets.data() + at * slotTargets;
  // A value the form does not cover writes nothing into its slot, which stays spare.
  if (!form->Save(element, targets, slots.data.data() + at * slotData)) return false;
  for (uint32_t t = 0; t < slotTargets; ++t) HoldTarget(targets[t]);
  slot = static_cast<uint32_t>(at);
  ++slots.count;
  return true;
}

bool CArrayElementsRecord::KeepValuePart(const void* array, uint32_t index, uint32_t former,
                                         std::vector<unsigned char>& values, std::vector<Kept>& kept) const {
  const CArrayElementCompactForm* form = _ops->GetCompactForm();
  const uint32_t size = form ? form->GetValueSize() : 0;
  if (size == 0) return false;
  const size_t at = values.size();
  values.resize(at + size);
  if (!form->SaveValue(_ops->GetElement(const_cast<void*>(array), index), values.data() + at)) {
    values.resize(at);
    return false;
  }
  Kept value{};
  value.former = former;
  value.offset = static_cast<uint32_t>(at / size);
  value.valueOnly = true;
  InsertKept(kept, value);
  return true;
}

bool CArrayElementsRecord::WithFormerPart(void* array, uint32_t index, uint32_t slot,
                                          const std::function<void(const void*)>& use) const {
  const CArrayElementCompactForm* form = _ops->GetCompactForm();
  void* element = _ops->GetElement(array, index);
  std::vector<unsigned char> current(form->GetValueSize());
  if (!form->SaveValue(element, current.data())) return false;
  // The element holds its former value but for the value part, kept here: it takes that part back
  // for the time of the call.
  form->LoadValue(element, _values.data() + size_t(slot) * form->GetValueSize());
  use(element);
  form->LoadValue(element, current.data());
  return true;
}

void CArrayElementsRecord::KeepWholeValue(const void* array, uint32_t index, Kept& value) {
  std::vector<Kept> whole;
  const bool kept = WithFormerPart(const_cast<void*>(array), index, value.offset, [&](const void*) {
    KeepElement(array, index, value.former, _store, _slots, whole);
  });
  if (!kept || whole.empty()) return;
  const bool differs = value.differs;
  value = whole.front();
  value.differs = differs;
}

void CArrayElementsRecord::Materialize() {
  ExpandRun();
  if (_pieced) {
    std::vector<int64_t> former(CurrentCount());
    for (const Piece& piece : _pieces)
      for (uint32_t i = 0; i < piece.length; ++i)
        former[piece.current + i] = piece.former < 0 ? -1 : piece.former + i;
    _former.swap(former);
    std::vector<Piece>().swap(_pieces);
    _pieced = false;
    return;
  }
  if (!_identity) return;
  _former.resize(_formerCount);
  for (uint32_t i = 0; i < _formerCount; ++i) _former[i] = i;
  _identity = false;
}

void CArrayElementsRecord::MakePieces() {
  if (!_identity) return;
  _pieces.clear();
  if (_formerCount > 0) _pieces.push_back(Piece{0, _formerCount, 0});
  _identity = false;
  _pieced = true;
}

int64_t CArrayElementsRecord::PieceFormerOf(size_t index) const {
  const auto after = std::upper_bound(_pieces.begin(), _pieces.end(), index,
                                      [](size_t i, const Piece& piece) { return i < piece.current; });
  if (after == _pieces.begin()) return -1;
  const Piece& piece = *(after - 1);
  if (index - piece.current >= piece.length || piece.former < 0) return -1;
  return piece.former + static_cast<int64_t>(index - piece.current);
}

int64_t CArrayElementsRecord::PieceCurrentOf(uint32_t former) const {
  // The former positions ascend from piece to piece; new pieces are passed over.
  size_t low = 0, high = _pieces.size();
  while (low < high) {
    size_t mid = (low + high) / 2;
    size_t probe = mid;
    while (probe < high && _pieces[probe].former < 0) ++probe;
    if (probe == high) {
      high = mid;
      continue;
    }
    const Piece& piece = _pieces[probe];
    if (former < piece.former)
      high = mid;
    else if (former >= piece.former + piece.length)
      low = probe + 1;
    else
      return piece.current + (former - piece.former);
  }
  return -1;
}

void CArrayElementsRecord::Pack() {
  if (_identity || _pieced) return;
  std::vector<Piece> pieces;
  int64_t lastFormer = -1;
  const size_t limit = 8 + _former.size() / 16;
  for (size_t i = 0; i < _former.size(); ++i) {
    const int64_t former = _former[i];
    if (!pieces.empty()) {
      Piece& piece = pieces.back();
      if (former < 0 ? piece.former < 0 : piece.former >= 0 && former == piece.former + piece.length) {
        ++piece.length;
        if (former >= 0) lastFormer = former;
        continue;
      }
    }
    // A former element out of order (a reorder) keeps the explicit table, as do many pieces.
    if ((former >= 0 && former <= lastFormer) || pieces.size() >= limit) return;
    if (former >= 0) lastFormer = former;
    pieces.push_back(Piece{static_cast<uint32_t>(i), 1, former});
  }
  _pieces.swap(pieces);
  std::vector<int64_t>().swap(_former);
  _pieced = true;
}

void CArrayElementsRecord::CountNewElements() {
  if (_pieced) {
    _newElements = 0;
    _firstNew = 0;
    for (const Piece& piece : _pieces)
      if (piece.former < 0) {
        if (_newElements == 0) _firstNew = piece.current;
        _newElements += piece.length;
      }
    return;
  }
  _newElements = _identity ? 0 : static_cast<size_t>(std::count(_former.begin(), _former.end(), int64_t(-1)));
  _firstNew = 0;
}

void CArrayElementsRecord::Retire() {
  FreeKept();
  _former.clear();
  std::vector<Piece>().swap(_pieces);
  _pieced = false;
  _identity = true;
  _newElements = 0;
  _firstNew = 0;
  _retired = true;
}

const CArrayElementsRecord::Kept* CArrayElementsRecord::FindKept(uint32_t former) const {
  if (_kept.empty() || former < _kept.front().former || former > _kept.back().former) return nullptr;
  if (_kept.back().former == former) return &_kept.back();
  const auto found = std::lower_bound(_kept.begin(), _kept.end(), former,
                                      [](const Kept& value, uint32_t f) { return value.former < f; });
  return found != _kept.end() && found->former == former ? &*found : nullptr;
}

std::vector<uint8_t> CArrayElementsRecord::KeptFlags() const {
  std::vector<uint8_t> flags(_formerCount, 0);
  for (const Kept& value : _kept)
    if (value.former < _formerCount) flags[value.former] = value.valueOnly ? 2 : 1;
  for (uint32_t n = 0; n < _runCount; ++n)
    if (_runFirst + n < _formerCount) flags[_runFirst + n] = 2;
  return flags;
}

void CArrayElementsRecord::KeepElement(const void* array, uint32_t index, uint32_t former, CChunk*& store,
                                       Slots& slots, std::vector<Kept>& kept) const {
  Kept value{};
  value.former = former;
  const void* element = _ops->GetElement(const_cast<void*>(array), index);
  uint32_t slot = 0;
  const bool compact = SaveToSlot(element, slots, slot);
  if (compact) {
    value.offset = slot;
    value.compact = true;
  } else {
    if (!store) store = CChunk::Create();
    value.offset = store->GetLength();
    value.firstTarget = static_cast<uint32_t>(store->GetWrittenTargets().size());
    store->SetPosition(value.offset);
    _ops->GetElementSerializer()->Write(element, *store);
    value.length = store->GetLength() - value.offset;
    const std::vector<CRefTarget*>& targets = store->GetWrittenTargets();
    value.targetCount = static_cast<uint32_t>(targets.size()) - value.firstTarget;
    for (uint32_t t = 0; t < value.targetCount; ++t) HoldTarget(targets[value.firstTarget + t]);
  }
  InsertKept(kept, value);
}

void CArrayElementsRecord::ReadKept(void* array, uint32_t index, const Kept& value) const {
  void* element = _ops->GetElement(array, index);
  if (value.valueOnly) {
    const CArrayElementCompactForm* form = _ops->GetCompactForm();
    form->LoadValue(element, _values.data() + size_t(value.offset) * form->GetValueSize());
    return;
  }
  if (value.compact) {
    const CArrayElementCompactForm* form = _ops->GetCompactForm();
    form->Load(element, _slots.targets.data() + size_t(value.offset) * form->GetTargetCount(),
               _slots.data.data() + size_t(value.offset) * form->GetDataSize());
    return;
  }
  _store->SetPosition(value.offset);
  _ops->GetElementSerializer()->Read(element, *_store);
}

void CArrayElementsRecord::KeepIfUnchanged(const void* array, uint32_t index, bool differs) {
  if (index >= CurrentCount()) return;
  const int64_t former = FormerOf(index);
  if (former < 0) return;
  // The element may change whole: a value part kept for it is not enough any more.
  ExpandRun();
  if (const Kept* kept = FindKept(static_cast<uint32_t>(former))) {
    if (kept->valueOnly) KeepWholeValue(array, index, *const_cast<Kept*>(kept));
    // Written again: the element may hold its former value once more.
    const_cast<Kept*>(kept)->differs = false;
    return;
  }
  if (_kept.capacity() == 0) {
    // The first value the step keeps from this array: the table and the compact slots start with
    // room for a few values (no more than the rest of the array) and double from there. The closing
    // of the step (Compress) trims what stayed unused.
    const size_t expected = std::min<size_t>(std::max<size_t>(CurrentCount() - index, 1), kFirstReservedValues);
    _kept.reserve(expected);
    if (const CArrayElementCompactForm* form = _ops->GetCompactForm()) {
      _slots.targets.reserve(expected * form->GetTargetCount());
      _slots.data.reserve(expected * form->GetDataSize());
    }
  }
  KeepElement(array, index, static_cast<uint32_t>(former), _store, _slots, _kept);
  if (differs) {
    Kept* kept = const_cast<Kept*>(FindKept(static_cast<uint32_t>(former)));
    if (kept) kept->differs = true;
  }
}

// ---- reports ----

void CArrayElementsRecord::OnWrite(const void* array, uint32_t index) {
  if (_retired) return;
  KeepIfUnchanged(array, index);
}

void CArrayElementsRecord::OnWriteChanging(const void* array, uint32_t index) {
  if (_retired) return;
  KeepIfUnchanged(array, index, true);
}

void CArrayElementsRecord::OnWriteValueChanging(const void* array, uint32_t index) {
  if (_retired || index >= CurrentCount()) return;
  const CArrayElementCompactForm* form = _ops->GetCompactForm();
  // A pass over the array writing values one after another: the next element extends the block
  // (the common case, tested first). Its part goes in with one copy: a resize would zero the room
  // before the part is written into it.
  if (_identity && _kept.empty() && _runCount != 0 && index == _runFirst + _runCount) {
    const uint32_t size = form->GetValueSize();
    unsigned char part[kMaxInlineValuePart];
    if (size <= sizeof part && form->SaveValue(_ops->GetElement(const_cast<void*>(array), index), part)) {
      _values.insert(_values.end(), part, part + size);
      ++_runCount;
      return;
    }
  }
  const uint32_t size = form ? form->GetValueSize() : 0;
  const int64_t former = FormerOf(index);
  if (former < 0) return;
  if (size == 0) {
    KeepIfUnchanged(array, index, true);
    return;
  }
  const auto f = static_cast<uint32_t>(former);
  if (_identity && _kept.empty()) {
    if (InRun(f)) {
      // Written again: the value may be its former one once more.
      _runDiffers = false;
      return;
    }
    if (_runCount == 0 || f == _runFirst + _runCount) {
      if (_runCount == 0 && _values.capacity() == 0) {
        // Sized once for the rest of the array (whole values start small and double, see
        // KeepIfUnchanged; a run of value parts is a pass over the list and takes it whole).
        _values.reserve(std::min<size_t>(std::max<size_t>(CurrentCount() - index, 1), kMaxReservedValues) * size);
      }
      const size_t at = _values.size();
      _values.resize(at + size);
      if (form->SaveValue(_ops->GetElement(const_cast<void*>(array), index), _values.data() + at)) {
        if (_runCount == 0) {
          _runFirst = f;
          _runDiffers = true;
        }
        ++_runCount;
        return;
      }
      _values.resize(at);
    }
  }
  ExpandRun();
  if (const Kept* kept = FindKept(f)) {
    const_cast<Kept*>(kept)->differs = false;
    return;
  }
  if (KeepValuePart(array, index, f, _values, _kept)) {
    const_cast<Kept*>(FindKept(f))->differs = true;
    return;
  }
  KeepIfUnchanged(array, index, true);
}

void CArrayElementsRecord::OnInsert(uint32_t index, uint32_t count) {
  if (_retired || count == 0) return;
  MakePieces();
  if (_pieced) {
    // The piece holding the position is split there and a piece of new elements goes between (a
    // key inserted into a layer adds a piece or two to every list of every track).
    index = static_cast<uint32_t>(std::min<size_t>(index, CurrentCount()));
    size_t at = 0;
    while (at < _pieces.size() && _pieces[at].current + _pieces[at].length <= index) ++at;
    if (at < _pieces.size() && _pieces[at].current < index) {
      Piece& piece = _pieces[at];
      const uint32_t head = index - piece.current;
      Piece tail{index, piece.length - head, piece.former < 0 ? -1 : piece.former + head};
      piece.length = head;
      _pieces.insert(_pieces.begin() + static_cast<std::ptrdiff_t>(++at), tail);
    }
    if (at > 0 && _pieces[at - 1].former < 0)
      _pieces[at - 1].length += count;
    else if (at < _pieces.size() && _pieces[at].former < 0) {
      _pieces[at].length += count;
      ++at;
    } else
      _pieces.insert(_pieces.begin() + static_cast<std::ptrdiff_t>(at++), Piece{index, count, -1});
    for (; at < _pieces.size(); ++at) _pieces[at].current += count;
    if (_pieces.size() > 8 + CurrentCount() / 16) Materialize();
  } else {
    index = std::min<uint32_t>(index, static_cast<uint32_t>(_former.size()));
    _former.insert(_former.begin() + index, count, -1);
  }
  _firstNew = _newElements == 0 ? index : std::min<size_t>(_firstNew, index);
  _newElements += count;
}

void CArrayElementsRecord::OnRemove(const void* array, uint32_t index, uint32_t count) {
  if (_retired || index >= CurrentCount()) return;
  ExpandRun();
  MakePieces();
  const uint32_t end = static_cast<uint32_t>(std::min<size_t>(CurrentCount(), size_t(index) + count));
  for (uint32_t i = index; i < end; ++i) {
    KeepIfUnchanged(array, i);
    if (FormerOf(i) < 0) --_newElements;
  }
  if (_pieced) {
    // The pieces lose the removed positions; pieces left empty go, and neighbours that continue
    // each other join.
    const uint32_t removed = end - index;
    std::vector<Piece> pieces;
    pieces.reserve(_pieces.size() + 1);
    for (const Piece& piece : _pieces) {
      const uint32_t pieceEnd = piece.current + piece.length;
      Piece kept[2];
      int parts = 0;
      if (pieceEnd <= index || piece.current >= end) {
        kept[parts++] = piece;
      } else {
        if (piece.current < index) kept[parts++] = Piece{piece.current, index - piece.current, piece.former};
        if (pieceEnd > end) {
          const uint32_t skip = end - piece.current;
          kept[parts++] = Piece{end, pieceEnd - end, piece.former < 0 ? -1 : piece.former + skip};
        }
      }
      for (int p = 0; p < parts; ++p) {
        Piece part = kept[p];
        if (part.current >= end) part.current -= removed;
        if (!pieces.empty()) {
          Piece& last = pieces.back();
          if (last.former < 0 ? part.former < 0 : part.former == last.former + last.length) {
            last.length += part.length;
            continue;
          }
        }
        pieces.push_back(part);
      }
    }
    _pieces.swap(pieces);
  } else {
    _former.erase(_former.begin() + index, _former.begin() + end);
  }
  if (_firstNew > index) _firstNew = _firstNew >= end ? _firstNew - (end - index) : index;
}

void CArrayElementsRecord::OnReorder(const std::vector<uint32_t>& order) {
  if (_retired || order.size() != CurrentCount()) return;
  Materialize();
  std::vector<int64_t> moved(_former.size(), -1);
  for (size_t i = 0; i < order.size(); ++i)
    if (order[i] < moved.size()) moved[order[i]] = _former[i];
  _former.swap(moved);
  CountNewElements();
}

void CArrayElementsRecord::OnRebuild(const void* array, const std::vector<uint32_t>& sources) {
  if (_retired) return;
  Materialize();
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
  if (_pieced) {
    // Each piece fills its run of former positions, the positions between pieces take -1: every
    // entry is written once, in a plain loop per run.
    std::vector<int64_t> sources(_formerCount);
    int64_t next = 0;
    bool ascending = true;
    for (const Piece& piece : _pieces) {
      if (piece.former < 0 || piece.former >= int64_t(_formerCount)) continue;
      if (piece.former < next) {
        ascending = false;
        break;
      }
      std::fill(sources.begin() + next, sources.begin() + piece.former, int64_t(-1));
      const int64_t end = std::min<int64_t>(piece.former + piece.length, _formerCount);
      const int64_t shift = int64_t(piece.current) - piece.former;
      for (int64_t f = piece.former; f < end; ++f) sources[static_cast<size_t>(f)] = f + shift;
      next = end;
    }
    if (ascending) {
      std::fill(sources.begin() + next, sources.end(), int64_t(-1));
    } else {
      // Pieces out of order (not made by the record): one entry at a time, the later piece last.
      sources.assign(_formerCount, -1);
      for (const Piece& piece : _pieces)
        if (piece.former >= 0)
          for (uint32_t i = 0; i < piece.length && piece.former + i < _formerCount; ++i)
            sources[static_cast<size_t>(piece.former + i)] = piece.current + i;
    }
    // Wholly kept elements are read back instead.
    for (const Kept& value : _kept)
      if (!value.valueOnly && value.former < _formerCount) sources[value.former] = -1;
    return sources;
  }
  std::vector<int64_t> sources(_formerCount, -1);
  const std::vector<uint8_t> kept = KeptFlags();
  const size_t count = CurrentCount();
  // An element whose value part alone is kept goes back itself, its part restored after.
  for (size_t i = 0; i < count; ++i) {
    const int64_t former = FormerOf(i);
    if (former >= 0 && former < static_cast<int64_t>(_formerCount) && kept[static_cast<size_t>(former)] != 1)
      sources[static_cast<size_t>(former)] = static_cast<int64_t>(i);
  }
  return sources;
}

bool CArrayElementsRecord::RunsOfFormer(uint32_t size, std::vector<CArrayElementOps::Run>& runs) const {
  runs.clear();
  uint32_t next = 0;
  auto kept = _kept.begin();
  // Positions [at, end) take the current elements from `source` on (or default ones), but for the
  // wholly kept values among them, which are read back into default elements.
  const auto add = [&](uint32_t at, uint32_t end, int64_t source) {
    while (at < end) {
      while (kept != _kept.end() && (kept->valueOnly || kept->former < at)) ++kept;
      const uint32_t stop = kept != _kept.end() && kept->former < end ? kept->former : end;
      if (stop > at) {
        if (source < 0 && !runs.empty() && runs.back().source < 0)
          runs.back().length += stop - at;
        else
          runs.push_back(CArrayElementOps::Run{at, stop - at, source});
      }
      if (stop == end) return;
      if (!runs.empty() && runs.back().source < 0 && runs.back().at + runs.back().length == stop)
        ++runs.back().length;
      else
        runs.push_back(CArrayElementOps::Run{stop, 1, -1});
      if (source >= 0) source += stop + 1 - at;
      at = stop + 1;
    }
  };
  int64_t lastSource = -1;
  for (const Piece& piece : _pieces) {
    if (piece.former < 0 || piece.former >= int64_t(_formerCount)) continue;
    const auto from = static_cast<uint32_t>(piece.former);
    const uint32_t end = static_cast<uint32_t>(std::min<int64_t>(piece.former + piece.length, _formerCount));
    if (from < next || int64_t(piece.current) <= lastSource || size_t(piece.current) + (end - from) > size)
      return false;
    add(next, from, -1);
    add(from, end, piece.current);
    next = end;
    lastSource = int64_t(piece.current) + (end - from) - 1;
  }
  add(next, _formerCount, -1);
  return true;
}

void CArrayElementsRecord::WriteFormerValue(void* array, CChunk& chunk) const {
  chunk.WriteRaw(_formerCount);
  const std::vector<int64_t> sources = SourcesOfFormer();
  CSerializerStaticBase* serializer = _ops->GetElementSerializer();
  const CArrayElementCompactForm* form = _ops->GetCompactForm();
  auto next = _kept.begin();
  for (uint32_t i = 0; i < _formerCount; ++i) {
    while (next != _kept.end() && next->former < i) ++next;
    const bool part = InRun(i) || (next != _kept.end() && next->former == i && next->valueOnly);
    if (part && sources[i] >= 0) {
      // The element that holds the rest of the former value writes it with the kept part.
      const auto at = static_cast<uint32_t>(sources[i]);
      if (!WithFormerPart(array, at, InRun(i) ? i - _runFirst : next->offset,
                          [&](const void* element) { serializer->Write(element, chunk); }))
        serializer->Write(_ops->GetElement(array, at), chunk);
    } else if (part) {
      // The element went without a report: nothing holds the rest of its value (as for an
      // untouched element without source below).
    } else if (next != _kept.end() && next->former == i && next->compact) {
      form->Write(_slots.targets.data() + size_t(next->offset) * form->GetTargetCount(),
                  _slots.data.data() + size_t(next->offset) * form->GetDataSize(), *serializer, chunk);
    } else if (next != _kept.end() && next->former == i)
      chunk.AppendSliceOf(*_store, next->offset, next->length, next->firstTarget, next->targetCount);
    else if (sources[i] >= 0)
      serializer->Write(_ops->GetElement(array, static_cast<uint32_t>(sources[i])), chunk);
  }
}

bool CArrayElementsRecord::Compress(void* array) {
  if (_retired) return false;
  const uint32_t size = _ops->GetSize(array);
  if (_runCount > 0) {
    // A block whose every value part was announced as changing, and none written again, is kept
    // as it stands, without a comparison per element.
    if (_runDiffers && size == _formerCount) {
      _values.resize(size_t(_runCount) * _ops->GetCompactForm()->GetValueSize());
      _values.shrink_to_fit();
      return true;
    }
    ExpandRun();
  }
  if (!_kept.empty()) {
    // Only elements with a kept value can hold their former bytes again: each is compared with the
    // current element that holds it (when one does), found in the pieces when the table is kept
    // as pieces.
    std::vector<int64_t> currentOf;
    if (!_identity && !_pieced) {
      currentOf.assign(_formerCount, -1);
      for (size_t i = 0; i < _former.size() && i < size; ++i)
        if (_former[i] >= 0 && _former[i] < static_cast<int64_t>(_formerCount))
          currentOf[static_cast<size_t>(_former[i])] = static_cast<int64_t>(i);
    }
    CSerializerStaticBase* serializer = _ops->GetElementSerializer();
    const CArrayElementCompactForm* form = _ops->GetCompactForm();
    const uint32_t slotTargets = form ? form->GetTargetCount() : 0;
    const uint32_t slotData = form ? form->GetDataSize() : 0;
    const uint32_t valueSize = form ? form->GetValueSize() : 0;
    std::vector<unsigned char> currentValue(valueSize);
    CChunk current;
    std::vector<Kept> remaining;
    remaining.reserve(_kept.size());
    size_t keptBytes = 0;
    size_t keptSlots = 0;
    size_t keptParts = 0;
    for (const Kept& value : _kept) {
      int64_t at = _identity ? (value.former < size ? static_cast<int64_t>(value.former) : -1)
                   : value.former >= _formerCount ? -1
                   : _pieced ? PieceCurrentOf(value.former)
                             : currentOf[value.former];
      if (at >= static_cast<int64_t>(size)) at = -1;
      CRefTarget* const* slotTargetsAt =
          value.compact ? _slots.targets.data() + size_t(value.offset) * slotTargets : nullptr;
      bool same = false;
      if (at >= 0 && !value.differs) {
        const void* element = _ops->GetElement(array, static_cast<uint32_t>(at));
        if (value.valueOnly) {
          same = form->SaveValue(element, currentValue.data()) &&
                 std::memcmp(currentValue.data(), _values.data() + size_t(value.offset) * valueSize, valueSize) == 0;
        } else if (value.compact) {
          same = form->Holds(element, slotTargetsAt, _slots.data.data() + size_t(value.offset) * slotData);
        } else {
          current.Clear();
          serializer->Write(element, current);
          same = current.GetLength() == value.length &&
                 (value.length == 0 ||
                  std::memcmp(current.GetData(), _store->GetData() + value.offset, value.length) == 0);
        }
      }
      if (same) {
        if (value.valueOnly) {
          // No targets held.
        } else if (value.compact)
          for (uint32_t t = 0; t < slotTargets; ++t) ReleaseTarget(slotTargetsAt[t]);
        else
          for (uint32_t t = 0; t < value.targetCount; ++t)
            ReleaseTarget(_store->GetWrittenTargets()[value.firstTarget + t]);
      } else {
        remaining.push_back(value);
        // A later closing of the same record compares again.
        remaining.back().differs = false;
        if (value.valueOnly)
          ++keptParts;
        else if (value.compact)
          ++keptSlots;
        else
          keptBytes += value.length;
      }
    }
    if (remaining.empty()) {
      if (_store) CChunk::Free(_store);
      _store = nullptr;
      _slots = Slots();
      std::vector<Kept>().swap(_kept);
      std::vector<unsigned char>().swap(_values);
    } else if (remaining.size() != _kept.size() || (_store && _store->GetLength() > keptBytes + keptBytes / 2) ||
               _values.size() != keptParts * valueSize) {
      // The history keeps the values that remain, packed into buffers of their size.
      CChunk* packed = keptBytes > 0 || remaining.size() > keptSlots + keptParts ? CChunk::Create() : nullptr;
      Slots slots;
      slots.targets.reserve(keptSlots * slotTargets);
      slots.data.reserve(keptSlots * slotData);
      std::vector<unsigned char> values;
      values.reserve(keptParts * valueSize);
      for (Kept& value : remaining) {
        if (value.valueOnly) {
          const size_t from = size_t(value.offset) * valueSize;
          value.offset = static_cast<uint32_t>(values.size() / valueSize);
          values.insert(values.end(), _values.begin() + long(from), _values.begin() + long(from + valueSize));
          continue;
        }
        if (value.compact) {
          const size_t from = value.offset;
          slots.targets.insert(slots.targets.end(), _slots.targets.begin() + long(from * slotTargets),
                               _slots.targets.begin() + long((from + 1) * slotTargets));
          slots.data.insert(slots.data.end(), _slots.data.begin() + long(from * slotData),
                            _slots.data.begin() + long((from + 1) * slotData));
          value.offset = slots.count++;
          continue;
        }
        const uint32_t offset = packed->GetLength();
        const uint32_t firstTarget = static_cast<uint32_t>(packed->GetWrittenTargets().size());
        packed->AppendSliceOf(*_store, value.offset, value.length, value.firstTarget, value.targetCount);
        value.offset = offset;
        value.firstTarget = firstTarget;
      }
      if (packed) packed->ShrinkToFit();
      if (_store) CChunk::Free(_store);
      _store = packed;
      _slots = std::move(slots);
      _values.swap(values);
      _kept.swap(remaining);
    } else {
      if (_store) _store->ShrinkToFit();
      TrimSlots(_slots, form);
      _kept.shrink_to_fit();
    }
  }
  if (_identity) return !_kept.empty() || size != _formerCount;
  if (_pieced) {
    if (size == _formerCount && CurrentCount() == size && _newElements == 0 &&
        (_pieces.empty() || (_pieces.size() == 1 && _pieces[0].former == 0))) {
      std::vector<Piece>().swap(_pieces);
      _pieced = false;
      _identity = true;
      return !_kept.empty();
    }
    return true;
  }
  if (size != _formerCount || _former.size() != size || _newElements != 0) {
    // The history keeps the table as pieces when it can.
    Pack();
    return true;
  }
  // Whether any element moved, without a branch per element.
  int64_t moved = 0;
  for (uint32_t i = 0; i < size; ++i) moved |= _former[i] ^ static_cast<int64_t>(i);
  if (moved != 0) {
    Pack();
    return true;
  }
  // Every element is back in its place (an insertion undone by a removal): the history keeps no
  // table of positions.
  _former = std::vector<int64_t>();
  _identity = true;
  return !_kept.empty();
}

void CArrayElementsRecord::Apply(void* array) {
  Revert(array, true);
}

void CArrayElementsRecord::Revert(void* array, bool keepInverse) {
  if (_retired) return;
  const uint32_t size = _ops->GetSize(array);
  // Reports that missed a change would leave positions unknown: they count as new elements.
  if (size != CurrentCount()) {
    Materialize();
    _former.resize(size, -1);
  }
  if (_runCount > 0 && RevertRun(array, keepInverse)) return;
  ExpandRun();
  if (_pieced) {
    RevertPieces(array, keepInverse);
    return;
  }
  const std::vector<int64_t> sources = SourcesOfFormer();

  // The inverse: every current element that does not go back untouched keeps its value (held
  // before the rebuild lets its references go), and each restored position remembers where its
  // element came from.
  // An element whose value part alone is kept keeps its current value part in the inverse too
  // (whole when the form no longer covers it).
  CChunk* store = nullptr;
  Slots slots;
  std::vector<Kept> kept;
  std::vector<unsigned char> values;
  if (!keepInverse) {
    // Nothing to keep.
  } else if (_identity) {
    // Only elements written in place: the inverse keeps those same elements' current values.
    kept.reserve(_kept.size());
    if (const CArrayElementCompactForm* form = _ops->GetCompactForm()) {
      const size_t compact = GetCompactValueCount();
      slots.targets.reserve(compact * form->GetTargetCount());
      slots.data.reserve(compact * form->GetDataSize());
    }
    for (const Kept& value : _kept)
      if (value.former < size && !(value.valueOnly && KeepValuePart(array, value.former, value.former, values, kept)))
        KeepElement(array, value.former, value.former, store, slots, kept);
  } else {
    const std::vector<uint8_t> flags = KeptFlags();
    for (uint32_t i = 0; i < size; ++i) {
      const int64_t former = _former[i];
      const uint8_t flag = former >= 0 && former < static_cast<int64_t>(_formerCount) ? flags[static_cast<size_t>(former)] : 0;
      if (former >= 0 && flag == 0) continue;
      if (!(flag == 2 && KeepValuePart(array, i, i, values, kept))) KeepElement(array, i, i, store, slots, kept);
    }
  }
  TrimSlots(slots, _ops->GetCompactForm());
  std::vector<int64_t> former;
  bool identity = _identity;
  if (!identity) {
    former.assign(_formerCount, -1);
    for (uint32_t i = 0; i < size; ++i)
      if (_former[i] >= 0 && _former[i] < static_cast<int64_t>(_formerCount))
        former[static_cast<size_t>(_former[i])] = i;
    int64_t moved = size != _formerCount ? 1 : 0;
    for (size_t i = 0; i < former.size() && !moved; ++i) moved |= former[i] ^ static_cast<int64_t>(i);
    if (!moved) {
      former = std::vector<int64_t>();
      identity = true;
    }
  }

  // Elements written in place only: each serialized value is read back into a default element
  // where it stands, as a rebuild would leave it, without moving the others; a compact value goes
  // back into the element itself (Load keeps an element of the value's class).
  // An element whose value part alone is kept is back in its place after the rebuild: the part goes
  // into it.
  if (!_identity) _ops->Rebuild(array, sources);
  for (const Kept& value : _kept) {
    if (value.former >= _formerCount) continue;
    if (_identity && !value.compact && !value.valueOnly) _ops->ResetElement(array, value.former);
    ReadKept(array, value.former, value);
  }

  FreeKept();
  _store = store;
  _slots = std::move(slots);
  _values.swap(values);
  _kept.swap(kept);
  _former.swap(former);
  _identity = identity;
  _formerCount = size;
  Pack();
  CountNewElements();
}

void CArrayElementsRecord::RevertPieces(void* array, bool keepInverse) {
  const uint32_t size = _ops->GetSize(array);
  // The elements go back a run at a time; pieces out of order (not made by the record) go back
  // through the table of sources.
  std::vector<CArrayElementOps::Run> runs;
  const bool byRuns = RunsOfFormer(size, runs);
  const std::vector<int64_t> sources = byRuns ? std::vector<int64_t>() : SourcesOfFormer();
  // The inverse keeps the new elements and those whose former value (or value part) is kept, as
  // Revert does, walking the pieces and the kept values instead of every element.
  CChunk* store = nullptr;
  Slots slots;
  std::vector<Kept> kept;
  std::vector<unsigned char> values;
  if (keepInverse) {
    for (const Piece& piece : _pieces)
      if (piece.former < 0)
        for (uint32_t i = piece.current; i < piece.current + piece.length; ++i)
          KeepElement(array, i, i, store, slots, kept);
    for (const Kept& value : _kept) {
      const int64_t at = value.former < _formerCount ? PieceCurrentOf(value.former) : -1;
      if (at < 0) continue;
      const auto i = static_cast<uint32_t>(at);
      if (!(value.valueOnly && KeepValuePart(array, i, i, values, kept))) KeepElement(array, i, i, store, slots, kept);
    }
  }
  TrimSlots(slots, _ops->GetCompactForm());
  // The inverse table: each piece of former elements, turned round; the former positions that no
  // piece holds (elements the step removed) are new to the inverse.
  std::vector<Piece> inverse;
  uint32_t next = 0;
  for (const Piece& piece : _pieces) {
    if (piece.former < 0) continue;
    const auto from = static_cast<uint32_t>(piece.former);
    if (from > next) inverse.push_back(Piece{next, from - next, -1});
    inverse.push_back(Piece{from, piece.length, piece.current});
    next = from + piece.length;
  }
  if (_formerCount > next) inverse.push_back(Piece{next, _formerCount - next, -1});
  const bool identity =
      size == _formerCount && (inverse.empty() || (inverse.size() == 1 && inverse[0].former == 0));

  if (byRuns)
    _ops->RebuildRuns(array, runs, _formerCount);
  else
    _ops->Rebuild(array, sources);
  for (const Kept& value : _kept)
    if (value.former < _formerCount) ReadKept(array, value.former, value);

  FreeKept();
  _store = store;
  _slots = std::move(slots);
  _values.swap(values);
  _kept.swap(kept);
  _former.clear();
  _identity = identity;
  _pieced = !identity;
  if (_pieced)
    _pieces.swap(inverse);
  else
    std::vector<Piece>().swap(_pieces);
  _formerCount = size;
  CountNewElements();
}

bool CArrayElementsRecord::RevertRun(void* array, bool keepInverse) {
  const CArrayElementCompactForm* form = _ops->GetCompactForm();
  const size_t size = form->GetValueSize();
  if (!_identity || !_kept.empty() || _runFirst + _runCount > _ops->GetSize(array)) return false;
  // The inverse is the block of the same elements' current value parts (each of them differs from
  // the one restored when the step's did).
  std::vector<unsigned char> current;
  if (keepInverse) {
    current.resize(size_t(_runCount) * size);
    for (uint32_t n = 0; n < _runCount; ++n)
      if (!form->SaveValue(_ops->GetElement(array, _runFirst + n), current.data() + n * size)) return false;
  }
  for (uint32_t n = 0; n < _runCount; ++n)
    form->LoadValue(_ops->GetElement(array, _runFirst + n), _values.data() + n * size);
  if (keepInverse) {
    _values.swap(current);
  } else {
    std::vector<unsigned char>().swap(_values);
    _runCount = 0;
  }
  return true;
}

void CArrayElementsRecord::Restore(void* array) {
  Revert(array, false);
  FreeKept();
  _formerCount = _ops->GetSize(array);
  _former.clear();
  std::vector<Piece>().swap(_pieces);
  _pieced = false;
  _identity = true;
  _newElements = 0;
  _firstNew = 0;
}

bool CArrayElementsRecord::MarkChangedElements(std::vector<uint8_t>& flags) const {
  if (_retired) return false;
  const size_t count = std::min(flags.size(), CurrentCount());
  if (_identity) {
    for (const Kept& value : _kept)
      if (value.former < count) flags[value.former] = 1;
    for (uint32_t n = 0; n < _runCount; ++n)
      if (_runFirst + n < count) flags[_runFirst + n] = 1;
    return true;
  }
  if (_pieced) {
    for (const Piece& piece : _pieces)
      if (piece.former < 0)
        for (size_t i = piece.current; i < count && i < size_t(piece.current) + piece.length; ++i) flags[i] = 1;
    for (const Kept& value : _kept) {
      const int64_t at = PieceCurrentOf(value.former);
      if (at >= 0 && static_cast<size_t>(at) < count) flags[static_cast<size_t>(at)] = 1;
    }
    for (uint32_t n = 0; n < _runCount; ++n) {
      const int64_t at = PieceCurrentOf(_runFirst + n);
      if (at >= 0 && static_cast<size_t>(at) < count) flags[static_cast<size_t>(at)] = 1;
    }
    return true;
  }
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
  const int64_t low = _kept.front().former;
  const int64_t high = _kept.back().former;
  for (size_t i = 0; i < count; ++i) {
    const int64_t former = _former[i];
    if (former < 0 || (former >= low && former <= high && IsKept(static_cast<uint32_t>(former))))
      flags[i] = 1;
  }
  return true;
}
