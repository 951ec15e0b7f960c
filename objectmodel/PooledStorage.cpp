#include "objectmodel/PooledStorage.h"

#include "objectmodel/SingletonDestruction.h"

#include <sanitizer/asan_interface.h>

#include <sys/mman.h>

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>
#include <stdexcept>

// Under AddressSanitizer a free block is poisoned past its two link words, so that a use after
// release of a pooled object is reported. Without it the macros expand to nothing.
#define POM_POISON_FREE_BLOCK(block, size) \
  ASAN_POISON_MEMORY_REGION(reinterpret_cast<char*>(block) + sizeof(FreeBlock), (size) - sizeof(FreeBlock))
#define POM_UNPOISON(block, size) ASAN_UNPOISON_MEMORY_REGION(block, size)

namespace {

// Chunks are carved from 2 MB slabs, aligned on 2 MB and advised onto huge pages. A document of a
// hundred thousand keys fills thousands of chunks, and fresh memory costs a page fault for each
// 4 kB first written (under a hypervisor far more than writing the page itself); on a huge page a
// slab costs one. A slab is given back to the heap when its last chunk is released, so a slab
// with one chunk in use holds its 2 MB. Storages of different block sizes may be used by
// different threads: the slabs are shared under a lock, taken once per chunk.
class ChunkSlabs {
 public:
  static constexpr size_t SlabSize = size_t(2) << 20;
  static constexpr size_t ChunksPerSlab = SlabSize / ss_storage::ChunkSize;
  static_assert(ChunksPerSlab <= 32, "a slab's free chunks are the bits of a 32-bit word");

  static ChunkSlabs& Get() {
    // Never destroyed: storages may release chunks from static destructors.
    static ChunkSlabs* slabs = new ChunkSlabs;
    return *slabs;
  }

  char* Take() {
    std::lock_guard<std::mutex> lock(_mutex);
    auto slab = _slabs.find(_hint);
    if (slab == _slabs.end() || slab->second == 0)
      slab = std::find_if(_slabs.begin(), _slabs.end(), [](const auto& s) { return s.second != 0; });
    if (slab == _slabs.end()) {
      void* memory = nullptr;
      // A heap failure propagates as std::bad_alloc, as the heap's own would.
      if (posix_memalign(&memory, SlabSize, SlabSize) != 0 || !memory) throw std::bad_alloc();
      madvise(memory, SlabSize, MADV_HUGEPAGE);  // only advice: without huge pages, small pages
      slab = _slabs.emplace(static_cast<char*>(memory), kAllFree).first;
    }
    _hint = slab->first;
    // The lowest free chunk first, so that a fresh slab is filled in address order.
    const unsigned index = unsigned(__builtin_ctz(slab->second));
    slab->second &= ~(1u << index);
    return slab->first + index * ss_storage::ChunkSize;
  }

  void Give(char* chunk) {
    std::lock_guard<std::mutex> lock(_mutex);
    char* base = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(chunk) & ~uintptr_t(SlabSize - 1));
    const auto slab = _slabs.find(base);
    assert(slab != _slabs.end());
    slab->second |= 1u << ((chunk - base) / ss_storage::ChunkSize);
    if (slab->second != kAllFree) return;
    std::free(slab->first);
    if (_hint == slab->first) _hint = nullptr;
    _slabs.erase(slab);
  }

 private:
  static constexpr uint32_t kAllFree = uint32_t((uint64_t(1) << ChunksPerSlab) - 1);
  std::mutex _mutex;
  // Each slab's base with its free chunks, bit i for the chunk at offset i * ChunkSize.
  std::map<char*, uint32_t> _slabs;
  char* _hint = nullptr;
};

}  // namespace

ss_storage::ss_storage(size_t blockSize) : _blockSize(blockSize) {
  assert(blockSize >= 2 * sizeof(void*) && blockSize <= ChunkSize && (blockSize & (blockSize - 1)) == 0);
}

ss_storage::~ss_storage() {
  for (char* chunk : _chunks) {
    POM_UNPOISON(chunk, ChunkSize);
    ChunkSlabs::Get().Give(chunk);
  }
}

void ss_storage::AddChunk() {
  // A heap failure propagates as std::bad_alloc.
  char* chunk = ChunkSlabs::Get().Take();
  _chunks.push_back(chunk);
  // Link the chunk's blocks in address order, so that the first block is handed out first.
  const size_t count = GetBlocksPerChunk();
  FreeBlock* prev = nullptr;
  for (size_t i = 0; i < count; ++i) {
    auto* block = reinterpret_cast<FreeBlock*>(chunk + i * _blockSize);
    block->prev = prev;
    block->next = nullptr;
    if (prev) prev->next = block;
    POM_POISON_FREE_BLOCK(block, _blockSize);
    prev = block;
  }
  // Only called with an empty free list, so the chunk's blocks are the whole list.
  _freeHead = reinterpret_cast<FreeBlock*>(chunk);
}

void* ss_storage::allocate_one() {
  if (!_freeHead) AddChunk();
  FreeBlock* block = _freeHead;
  _freeHead = block->next;
  if (_freeHead) _freeHead->prev = nullptr;
  POM_UNPOISON(block, _blockSize);
  return block;
}

void ss_storage::deallocate(void* p, size_t count) {
  assert(count == 1);
  (void)count;
  if (!p) return;
  auto* block = static_cast<FreeBlock*>(p);
  block->next = _freeHead;
  block->prev = nullptr;
  if (_freeHead) _freeHead->prev = block;
  _freeHead = block;
  POM_POISON_FREE_BLOCK(block, _blockSize);
}

void ss_storage::garbage_collection() {
  if (_chunks.empty()) return;

  struct ChunkUse {
    char* start;
    size_t freeCount;
  };
  std::vector<ChunkUse> table;
  table.reserve(_chunks.size());
  for (char* chunk : _chunks) table.push_back({chunk, 0});
  std::sort(table.begin(), table.end(),
            [](const ChunkUse& a, const ChunkUse& b) { return std::less<char*>()(a.start, b.start); });

  // Count the free blocks of each chunk: the owner is the chunk with the greatest start not above
  // the block's address.
  for (FreeBlock* block = _freeHead; block; block = block->next) {
    char* address = reinterpret_cast<char*>(block);
    auto it = std::upper_bound(table.begin(), table.end(), address,
                               [](char* a, const ChunkUse& c) { return std::less<char*>()(a, c.start); });
    assert(it != table.begin());
    --it;
    assert(address < it->start + ChunkSize);
    ++it->freeCount;
  }

  const size_t perChunk = GetBlocksPerChunk();
  for (auto it = table.rbegin(); it != table.rend(); ++it) {
    if (it->freeCount != perChunk) continue;
    // Every block of the chunk is on the free list: unlink them all, wherever they sit in it.
    for (size_t i = 0; i < perChunk; ++i) {
      auto* block = reinterpret_cast<FreeBlock*>(it->start + i * _blockSize);
      if (block->prev)
        block->prev->next = block->next;
      else
        _freeHead = block->next;
      if (block->next) block->next->prev = block->prev;
    }
    POM_UNPOISON(it->start, ChunkSize);
    ChunkSlabs::Get().Give(it->start);
    _chunks.erase(std::find(_chunks.begin(), _chunks.end(), it->start));
  }
}

// ---------------------------------------------------------------------------------------------

ss_storage_manager* ss_storage_manager::_Instance = nullptr;

// Destroyed after every other singleton, which may still keep objects in the pool.
POM_LAST_SINGLETON_DESTRUCTOR(ss_storage_manager);

ss_storage_manager* ss_storage_manager::Get() {
  if (!_Instance) _Instance = new ss_storage_manager;
  return _Instance;
}

void ss_storage_manager::Release() {
  delete _Instance;
  _Instance = nullptr;
}

ss_storage_manager::~ss_storage_manager() {
  for (auto& entry : _storages) delete entry.second;
}

uint32_t ss_storage_manager::SizeClass(size_t n) {
  const uint32_t v = static_cast<uint32_t>(std::max<size_t>(n, 8));
  // The number of significant bits of v gives the power of two just above it.
  return uint32_t(1) << (32 - __builtin_clz(v));
}

ss_storage* ss_storage_manager::GetStorage(size_t n) {
  // Larger size classes would have chunks without a single block.
  if (n >= ss_storage::ChunkSize) throw std::length_error("pooled storage: request of a chunk or more");
  const uint32_t size = SizeClass(n);
  ss_storage*& storage = _storages[size];
  if (!storage) storage = new ss_storage(size);
  return storage;
}

void ss_storage_manager::GarbageCollection() {
  for (auto& entry : _storages) entry.second->garbage_collection();
}
