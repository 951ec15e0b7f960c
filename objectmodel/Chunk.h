#pragma once

#include "objectmodel/BufferStream.h"

#include <vector>

// An in-memory stream that holds member values for undo records and for accessors comparing old
// and new values. It never leaves memory, so it stores identities instead of file indices: atoms
// and paths as their raw 32-bit identifiers, references as the 8-byte identity of their target
// (0 for none), which stays valid because targets outlive their objects while referenced or held.
// Member writers put into it the members that undo carries (IsUndoChunk). Chunks live in pooled
// storage: make them with Create and end them with Free.
class CChunk : public CBufferStream {
 public:
  CChunk() = default;

  static CChunk* Create();
  static void Free(CChunk* chunk);

  bool IsUndoChunk() const override { return true; }
  void WriteAtom(const CAtom& atom) override;
  void ReadAtom(CAtom& atom) override;
  void WritePath(const CAtom& path) override;
  void ReadPath(CAtom& path) override;
  void WriteRef(CRefTarget* target) override;
  // Leaves the target the slot held, reads the identity into the slot and, when it is not 0, enters
  // the reference in that target's set.
  void ReadRef(CReferenceBase* reference, CRefTarget** slot) override;
  void SkipRef() override;

  // The non-null targets written by WriteRef since the chunk was made or last cleared, in order
  // (undo records hold them, so that a value read back later finds its targets alive).
  const std::vector<CRefTarget*>& GetWrittenTargets() const { return _writtenTargets; }
  // Empties the data and the written targets and rewinds; the buffer keeps its capacity.
  void Clear();
  // Exchanges data and written targets with `other`; both are rewound.
  void SwapContent(CChunk& other);
  // Appends the bytes and written targets of `other` at the position (writing mode only).
  void AppendContentOf(const CChunk& other);
  // Appends `length` bytes of `other` from `offset` and its written targets firstTarget to
  // firstTarget + targetCount - 1 (writing mode only; the ranges lie within `other`).
  void AppendSliceOf(const CChunk& other, uint32_t offset, uint32_t length, size_t firstTarget,
                     size_t targetCount);
  // Lets the buffer go of the room beyond the data.
  void ShrinkToFit();
  // Same length and same bytes.
  bool HasSameBytes(const CChunk& other) const;

 private:
  std::vector<CRefTarget*> _writtenTargets;
};
