#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class CChunk;
class CRefTarget;
class CSerializerStaticBase;

// A fixed-size binary form of the recorded value of an element, for element types whose values
// are mostly plain data and a few references (the keys of a track): an undo record keeps such a
// value as the reference targets it names and a block of bytes, copied in one go, instead of the
// element's serialized stream, and puts it back into the element where it stands. Elements the
// form does not cover (another class, none) keep the serialized form.
//
// A form may also name a value part: bytes [valueOffset, valueOffset + valueSize) of the plain data
// (a key's animated value, without its id or references). A writer that changes nothing else of an
// element announces a value write (CArrayElementsRecord::OnWriteValueChanging), and the record then
// keeps only that part while the element object stays where the step can find it.
class CArrayElementCompactForm {
 public:
  CArrayElementCompactForm(uint32_t targetCount, uint32_t dataSize, uint32_t valueOffset = 0, uint32_t valueSize = 0)
      : _targetCount(targetCount), _dataSize(dataSize), _valueOffset(valueOffset), _valueSize(valueSize) {}
  virtual ~CArrayElementCompactForm() = default;

  // The number of reference targets and the bytes of plain data of every value (fixed).
  uint32_t GetTargetCount() const { return _targetCount; }
  uint32_t GetDataSize() const { return _dataSize; }
  // Where the value part lies in the plain data, and its size (0: the form has none).
  uint32_t GetValueOffset() const { return _valueOffset; }
  uint32_t GetValueSize() const { return _valueSize; }

  // Writes the value of `element` into `targets` (GetTargetCount, null for none) and `data`
  // (GetDataSize bytes, unaligned: copied with memcpy); false, with nothing written, when the form does not cover it.
  virtual bool Save(const void* element, CRefTarget** targets, void* data) const = 0;
  // True when `element` holds the saved value as its serializer sees it: it would write the bytes
  // that the saved value writes.
  virtual bool Holds(const void* element, CRefTarget* const* targets, const void* data) const = 0;
  // Gives `element` the saved value: in place when it holds a value of the saved one's class,
  // else in a new value of that class.
  virtual void Load(void* element, CRefTarget* const* targets, const void* data) const = 0;
  // Writes the saved value with `serializer` (the element's), as the element holding it would be.
  virtual void Write(CRefTarget* const* targets, const void* data, CSerializerStaticBase& serializer,
                     CChunk& chunk) const = 0;
  // Writes the value part of `element` into `value` (GetValueSize bytes, unaligned), as Save would
  // write it into the plain data; false, with nothing written, when the form does not cover it.
  virtual bool SaveValue(const void* /*element*/, void* /*value*/) const { return false; }
  // Gives `element` the saved value part, leaving the rest of it alone; nothing when the form does
  // not cover the element.
  virtual void LoadValue(void* /*element*/, const void* /*value*/) const {}

 private:
  uint32_t _targetCount;
  uint32_t _dataSize;
  uint32_t _valueOffset;
  uint32_t _valueSize;
};

// Untyped access to the vector behind an array member, for undo records that keep single
// elements. One instance per element type (CArrayElementOpsT in ArrayAccessor.h).
class CArrayElementOps {
 public:
  virtual ~CArrayElementOps() = default;
  // The serializer of one element; never null.
  virtual CSerializerStaticBase* GetElementSerializer() const = 0;
  virtual uint32_t GetSize(const void* array) const = 0;
  // Address of element `index` (< GetSize).
  virtual void* GetElement(void* array, uint32_t index) const = 0;
  // Element `index` (< GetSize) takes a default value.
  virtual void ResetElement(void* array, uint32_t index) const = 0;
  // Position i of the array takes its former element sources[i], moved, or a default element when
  // sources[i] is negative; the array takes the table's length. Each former element is used at
  // most once.
  virtual void Rebuild(void* array, const std::vector<int64_t>& sources) const = 0;
  // Positions [at, at + length) take the former elements [source, source + length), moved, or
  // default elements when source is negative.
  struct Run {
    uint32_t at;
    uint32_t length;
    int64_t source;
  };
  // Rebuild given by runs that cover positions 0 .. count-1 in order, whose sources ascend from
  // run to run without overlapping (insertions and removals undone): the elements move a run at a
  // time, in place.
  virtual void RebuildRuns(void* array, const std::vector<Run>& runs, uint32_t count) const = 0;

  // The compact form of the elements' values, or null (every value is serialized). Installed once,
  // at start-up, by the folder that defines the element classes the form covers.
  const CArrayElementCompactForm* GetCompactForm() const { return _compactForm; }
  void SetCompactForm(const CArrayElementCompactForm* form) { _compactForm = form; }

 private:
  const CArrayElementCompactForm* _compactForm = nullptr;
};

// What one undo step did to an array member, element by element: for each current element, the
// position it had before the step (or none: it was inserted, or is a copy), and the serialized
// value, from before the step, of every former element that was removed or written in place. Undo
// puts the untouched elements back in their places and reads the recorded ones back, so a step
// that inserts one element into a long array keeps nothing but the insertion.
//
// The array accessor that opened the record reports every change it makes to the array, and
// before an element is written in place its writer reports the write (CArrayElementsAccessor::
// MarkElement). Apply turns the record into its own inverse, so the same record serves undo and
// redo. Owned by the step (CSnapshot); values are held like those of member records.
class CArrayElementsRecord {
 public:
  // A record of an array of `count` elements that nothing changed yet.
  CArrayElementsRecord(const CArrayElementOps& ops, uint32_t count);
  ~CArrayElementsRecord();
  CArrayElementsRecord(const CArrayElementsRecord&) = delete;
  CArrayElementsRecord& operator=(const CArrayElementsRecord&) = delete;

  // ---- Reports of the accessor, on the array `array` (the member's vector) ----
  // Element `index` is about to be written in place.
  void OnWrite(const void* array, uint32_t index);
  // Element `index` is about to be written in place with a value whose serialized form differs from
  // the one it holds now, which the writer has checked: when the step had not changed the element
  // yet, the closing of the step keeps its former value without serializing the element again to
  // compare. A later write of the element in the same step takes that back.
  void OnWriteChanging(const void* array, uint32_t index);
  // Element `index` is about to have its value part (CArrayElementCompactForm) written with other
  // bits, and nothing else of it: the record keeps that part alone while the element object stays
  // in the array (a later write, removal or move of the element keeps its whole former value then).
  // Consecutive elements written so in a step that only writes form one block of value parts,
  // with no entry per element. Without a value part in the form, an OnWriteChanging.
  void OnWriteValueChanging(const void* array, uint32_t index);
  // `count` elements were inserted at `index`.
  void OnInsert(uint32_t index, uint32_t count);
  // `count` elements from `index` are about to be removed.
  void OnRemove(const void* array, uint32_t index, uint32_t count);
  // Element i moved to position order[i] (a permutation).
  void OnReorder(const std::vector<uint32_t>& order);
  // The array is about to be rebuilt: position i takes former element sources[i] (a copy, except at
  // its last use), or a new element when sources[i] is past the end.
  void OnRebuild(const void* array, const std::vector<uint32_t>& sources);

  // A record whose member was then recorded whole in the same step: it reports nothing further,
  // restores nothing and goes at the step's closing.
  bool IsRetired() const { return _retired; }
  void Retire();

  // Writes the array's value from before the step, as the member's serializer writes a vector
  // (count, then each element), into `chunk`.
  void WriteFormerValue(void* array, CChunk& chunk) const;
  // At the step's closing: forgets written elements that hold their former bytes again; true when
  // the array differs from its former state.
  bool Compress(void* array);
  // Restores the array recorded here and keeps what undoes that in turn.
  void Apply(void* array);
  // Restores the array recorded here (the record is then spent).
  void Restore(void* array);

  // Sets flags[i] for each current element i (below flags.size()) that the step inserted, copied or
  // wrote in place; elements it only moved are left alone. False, with nothing set, when the record
  // is retired (the member is recorded whole).
  bool MarkChangedElements(std::vector<uint8_t>& flags) const;

  uint32_t GetFormerCount() const { return _formerCount; }
  // Number of former elements whose value (or value part) the record keeps.
  size_t GetKeptValueCount() const { return _kept.size() + _runCount; }
  // Number of those values kept in the element type's compact form (whole or its value part).
  size_t GetCompactValueCount() const;
  // Number of those values of which only the value part is kept.
  size_t GetValuePartCount() const;

 private:
  // Where the kept value of one former element lies: in _store, or in _slots when it is compact.
  struct Kept {
    uint32_t former;
    // The value's first byte in _store, or its slot in _slots.
    uint32_t offset;
    uint32_t length;
    // Range of the value's targets in _store's written targets (each held once by the record).
    uint32_t firstTarget;
    uint32_t targetCount;
    // The element was written once in the step, with a value its writer found different
    // (OnWriteChanging): Compress keeps the value without comparing.
    bool differs;
    // Kept in the compact form: the slot holds the targets, then the plain data.
    bool compact;
    // Only the value part is kept, at slot `offset` of _values: the element object that held the
    // former element is still in the array (where _former says) with all but that part unchanged.
    bool valueOnly;
  };
  // The values kept in the compact form: slot n has the targets from n * GetTargetCount() and the
  // data from n * GetDataSize().
  struct Slots {
    std::vector<CRefTarget*> targets;
    std::vector<unsigned char> data;
    uint32_t count = 0;
  };

  // A piece of the table of positions: current elements [current, current + length) had the
  // former positions former, former + 1, ... (former -1: all are new to the step).
  struct Piece {
    uint32_t current;
    uint32_t length;
    int64_t former;
  };

  // The position before the step of current element `index` (-1: new to the step).
  int64_t FormerOf(size_t index) const {
    return _identity ? static_cast<int64_t>(index) : _pieced ? PieceFormerOf(index) : _former[index];
  }
  int64_t PieceFormerOf(size_t index) const;
  // The number of current elements the record knows.
  size_t CurrentCount() const {
    return _identity ? _formerCount
                     : _pieced ? (_pieces.empty() ? 0 : size_t(_pieces.back().current) + _pieces.back().length)
                               : _former.size();
  }
  // Turns the implicit identity table, or the pieces, into an explicit one, before a change that
  // moves elements.
  void Materialize();
  // Turns the implicit identity table into pieces (one piece of every element).
  void MakePieces();
  // The explicit table as pieces, when they are few and keep the former elements in order.
  void Pack();
  // The current position of former element `former` in the pieces (-1: none holds it).
  int64_t PieceCurrentOf(uint32_t former) const;
  // Revert of a record held as pieces.
  void RevertPieces(void* array, bool keepInverse);
  // The kept value of former element `former` in _kept, or null (the block is not searched).
  const Kept* FindKept(uint32_t former) const;
  bool InRun(uint32_t former) const { return former - _runFirst < _runCount; }
  bool IsKept(uint32_t former) const { return InRun(former) || FindKept(former) != nullptr; }
  // Turns the block of value parts into entries of _kept, before any other change of the record.
  void ExpandRun();
  // Keeps the whole former value of the element at current position `index` that `value` keeps the
  // value part of (the element then holds the rest of its former value).
  void KeepWholeValue(const void* array, uint32_t index, Kept& value);
  // Calls `use` on element `index` of `array` while it holds the value part kept at `slot` of
  // _values instead of its own (put back after); false, without the call, when the form does not
  // cover the element.
  bool WithFormerPart(void* array, uint32_t index, uint32_t slot, const std::function<void(const void*)>& use) const;
  // Saves `element` into a new compact slot of `slots` (its targets held); false, with nothing
  // kept, when the form does not cover it.
  bool SaveToSlot(const void* element, Slots& slots, uint32_t& slot) const;
  // Keeps the value part of element `index` as that of former element `former` in `values` and
  // `kept`; false, with nothing kept, when the form does not cover it.
  bool KeepValuePart(const void* array, uint32_t index, uint32_t former, std::vector<unsigned char>& values,
                     std::vector<Kept>& kept) const;
  // Puts a kept entry in place in `kept`, in order of former position.
  static void InsertKept(std::vector<Kept>& kept, const Kept& value);
  // The former element of each current one is this element itself when it has no kept value.
  bool IsUnchanged(int64_t former) const { return former >= 0 && !IsKept(static_cast<uint32_t>(former)); }
  // One byte per former element: 1 when its whole value is kept, 2 when its value part is.
  std::vector<uint8_t> KeptFlags() const;
  // Serializes element `index` of `array` as the kept value of former element `former` into
  // `store` and `kept` (kept in order of former position), holding the targets it names.
  void KeepElement(const void* array, uint32_t index, uint32_t former, CChunk*& store, Slots& slots,
                   std::vector<Kept>& kept) const;
  // Reads the kept `value` back into element `index` of `array`.
  void ReadKept(void* array, uint32_t index, const Kept& value) const;
  // Keeps the value of current element `index` when it is an untouched former element; `differs`
  // marks the value so kept (OnWriteChanging). A value kept before loses its mark.
  void KeepIfUnchanged(const void* array, uint32_t index, bool differs = false);
  // Position of the current element holding each untouched former element (-1: none).
  std::vector<int64_t> SourcesOfFormer() const;
  // The same as runs of positions (CArrayElementOps::RebuildRuns), from the pieces; false when the
  // pieces do not give runs whose sources ascend within the array of `size` elements.
  bool RunsOfFormer(uint32_t size, std::vector<CArrayElementOps::Run>& runs) const;
  // Releases the targets of the kept values and frees the store.
  void FreeValues(CChunk*& store, Slots& slots, std::vector<Kept>& kept) const;
  void FreeKept();

  // Revert of a record that is a block of value parts alone: false, with nothing changed, when it
  // is not (or an element no longer takes its part).
  bool RevertRun(void* array, bool keepInverse);
  // Puts the array back as recorded; with `keepInverse`, keeps what undoes that in turn (Apply),
  // else keeps nothing (Restore).
  void Revert(void* array, bool keepInverse);

  // Counts the entries of _former that are -1.
  void CountNewElements();

  const CArrayElementOps* _ops;
  uint32_t _formerCount;
  // While true, the step only wrote elements in place (or the record is the inverse of such a
  // step): current element i is former element i, and _former is empty. A step that writes keys of
  // many long lists then keeps no table of positions per list.
  bool _identity = true;
  // Otherwise one entry per current element: its position before the step, or -1.
  std::vector<int64_t> _former;
  // Or, while _pieced, the same table as pieces, in order of current position, covering every
  // current element, the former positions ascending from piece to piece (_former is then empty):
  // steps that insert or remove a few elements of long arrays (a key of every list of a layer)
  // keep and undo a few pieces per array instead of a position per element.
  std::vector<Piece> _pieces;
  bool _pieced = false;
  // The number of -1 entries of _former, so that a record of an array the step only wrote or left
  // as it was is told apart without a walk over every element.
  size_t _newElements = 0;
  // No -1 entry of _former lies before this position.
  size_t _firstNew = 0;
  // Values from before the step, serialized one after the other into one buffer (made at the first
  // value kept), and where each lies, in order of former position: a step that writes thousands of
  // keys grows one buffer instead of making a stream and a map node per key.
  CChunk* _store = nullptr;
  // Values kept in the element type's compact form (the targets they name held by the record):
  // a written key costs a copy of its plain data, with no stream and no call per field.
  Slots _slots;
  std::vector<Kept> _kept;
  // Value parts kept (GetValueSize bytes each), for entries marked valueOnly and for the block.
  std::vector<unsigned char> _values;
  // The block: former elements [_runFirst, _runFirst + _runCount) keep their value parts in slots 0
  // to _runCount - 1 of _values, without entries. It exists only while the step wrote nothing but
  // those elements' value parts, one after the other (_identity, _kept empty): a pass over every key
  // of a list then costs a copy of each value part.
  uint32_t _runFirst = 0;
  uint32_t _runCount = 0;
  // Each value of the block was announced as changing and not written again since.
  bool _runDiffers = false;
  bool _retired = false;
};
