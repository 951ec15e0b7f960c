#include "objectmodel/Chunk.h"

#include "objectmodel/PooledStorage.h"
#include "objectmodel/RefTarget.h"

#include <cstdint>
#include <new>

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
  WriteRaw(reinterpret_cast<uint64_t>(target));
}

void CChunk::ReadRef(CReferenceBase* reference, CRefTarget** slot) {
  uint64_t identity = 0;
  ReadRaw(identity);
  CRefTarget* old = *slot;
  CRefTarget* target = reinterpret_cast<CRefTarget*>(identity);
  *slot = target;
  if (target) target->RegisterRef(reference);
  if (old != target) CRefTarget::UnregisterRef(old, reference);
}

void CChunk::SkipRef() {
  uint64_t identity = 0;
  ReadRaw(identity);
}
