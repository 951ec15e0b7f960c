/*
 * Serialises member values into memory by identity, so writing and reading back need no name or
 * object lookup. Each reference written leaves its raw pointer in the bytes and its target in a
 * side list; the operations that clear, swap or append content treat the two together, since an
 * identity in the bytes is usable only while its target is alive.
 */
#include "objectmodel/Chunk.h"

#include "objectmodel/PooledStorage.h"
#include "objectmodel/RefTarget.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

CChunk* CChunk::Create() {
  return new (ss_alloc<CChunk>::Storage()) CChunk();
}

void CChunk::Free(CChunk* chunk) {
  if (!chunk) return;
  chunk->~CChunk();
  ss_alloc<CChunk>::Storage().deallocate(chunk, 1);
}

void CChunk::WriteAtom(const CAtom& atom) {
  WriteRaw(atom.GetId());
}

void CChunk::ReadAtom(CAtom& atom) {
  uint32_t id = atom.GetId();
  ReadRaw(id);
  atom = CAtom(id);
}

void CChunk::WritePath(const CAtom& path) {
  WriteAtom(path);
}

void CChunk::ReadPath(CAtom& path) {
  ReadAtom(path);
}

void CChunk::WriteRef(CRefTarget* target) {
  // In reading mode nothing is written or listed, which keeps bytes and target list in step.
  if (!IsWriting()) return;
  WriteRaw(reinterpret_cast<uint64_t>(target));
  if (target) _writtenTargets.push_back(target);
}

void CChunk::ReadRef(CReferenceBase* reference, CRefTarget** slot) {
  uint64_t identity = 0;
  ReadRaw(identity);
  CRefTarget* old = *slot;
  CRefTarget* target = reinterpret_cast<CRefTarget*>(identity);
  *slot = target;
  // The new target is entered before the old one is left, and an unchanged target is not left at
  // all, so the reference stays in its set.
  if (target) target->RegisterRef(reference);
  if (old != target) CRefTarget::UnregisterRef(old, reference);
}

void CChunk::SkipRef() {
  uint64_t identity = 0;
  ReadRaw(identity);
}

void CChunk::Clear() {
  Resize(0);
  _position = 0;
  _writtenTargets.clear();
}

void CChunk::SwapContent(CChunk& other) {
  _buffer.swap(other._buffer);
  std::swap(_length, other._length);
  _writtenTargets.swap(other._writtenTargets);
  _position = other._position = 0;
  _bufferStart = other._bufferStart = 0;
}

void CChunk::AppendContentOf(const CChunk& other) {
  if (!IsWriting()) return;
  Write(other.GetData(), other.GetLength());
  _writtenTargets.insert(_writtenTargets.end(), other._writtenTargets.begin(), other._writtenTargets.end());
}

void CChunk::AppendSliceOf(const CChunk& other, uint32_t offset, uint32_t length, size_t firstTarget,
                           size_t targetCount) {
  if (!IsWriting()) return;
  Write(other.GetData() + offset, length);
  const auto first = other._writtenTargets.begin() + static_cast<std::ptrdiff_t>(firstTarget);
  // The caller must pass the target range that belongs to the byte range; nothing here checks that
  // they match.
  _writtenTargets.insert(_writtenTargets.end(), first, first + static_cast<std::ptrdiff_t>(targetCount));
}

void CChunk::ShrinkToFit() {
  _buffer.shrink_to_fit();
  _writtenTargets.shrink_to_fit();
}

bool CChunk::HasSameBytes(const CChunk& other) const {
  if (GetLength() != other.GetLength()) return false;
  // The length test keeps memcmp from being given the null pointers that empty buffers may have.
  return GetLength() == 0 || std::memcmp(GetData(), other.GetData(), GetLength()) == 0;
}
