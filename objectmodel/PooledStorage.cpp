#include "objectmodel/PooledStorage.h"

#include "objectmodel/SingletonDestruction.h"

#include <sanitizer/asan_interface.h>

#include <sys/mman.h>

#include <algorithm>
#include <cassert>
#include <cstdint>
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

// The chunks of every storage are cut from 2 MB slabs that ask the system for huge pages. A chunk
// is written whole when it is linked, so each of its sixteen 4 kB pages would cost a page fault
// (far more than writing the page under a hypervisor); a huge page costs one fault for 32 chunks.
// A slab goes back to the heap when its last chunk is released. Storages of different size
// classes may add chunks from different threads, so the slabs are shared under a lock.
class ChunkSlabs {
 public:
  static constexpr size_t SlabSize = size_t(2) << 20;
  static constexpr uint32_t ChunksPerSlab = static_cast<uint32_t>(SlabSize / ss_storage::ChunkSize);
  static_assert(ChunksPerSlab == 32, "one bit a chunk in a 32-bit word");

  char* Take() {
    std::lock_guard<std::mutex> lock(_mutex);
    for (auto& [base, used] : _slabs) {
      if (used == ~uint32_t(0)) continue;
      const uint32_t index = static_cast<uint32_t>(__builtin_ctz(~used));
      used |= uint32_t(1) << index;
      return base + size_t(index) * ss_storage::ChunkSize;
    }
    // A heap failure propagates as std::bad_alloc.
    char* base = static_cast<char*>(::operator new(SlabSize, std::align_val_t(SlabSize)));
    // Only advice: without the feature the slab stays on small pages.
    madvise(base, SlabSize, MADV_HUGEPAGE);
    try {
      _slabs.emplace(base, uint32_t(1));
    } catch (...) {
      ::operator delete(base, std::align_val_t(SlabSize));
      throw;
    }
    return base;
  }

  void Give(char* chunk) {
    std::lock_guard<std::mutex> lock(_mutex);
    char* base = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(chunk) & ~(uintptr_t(SlabSize) - 1));
    const auto found = _slabs.find(base);
    assert(found != _slabs.end());
    if (found == _slabs.end()) return;
    found->second &= ~(uint32_t(1) << ((chunk - base) / ss_storage::ChunkSize));
    if (found->second != 0) return;
    _slabs.erase(found);
    ::operator delete(base, std::align_val_t(SlabSize));
  }

 private:
  std::mutex _mutex;
  // Slab start -> one bit a chunk handed out, lowest address first.
  std::map<char*, uint32_t> _slabs;
};

// Never destroyed: storages living in other singletons give their chunks back at exit.
ChunkSlabs& Slabs() {
  static ChunkSlabs* slabs = new ChunkSlabs;
  return *slabs;
}

}  // namespace

ss_storage::ss_storage(size_t blockSize) : _blockSize(blockSize) {
  assert(blockSize >= 2 * sizeof(void*) && blockSize <= ChunkSize && (blockSize & (blockSize - 1)) == 0);
}

ss_storage::~ss_storage() {
  for (char* chunk : _chunks) {
    POM_UNPOISON(chunk, ChunkSize);
    Slabs().Give(chunk);
  }
}

void ss_storage::AddChunk() {
  char* chunk = Slabs().Take();
  try {
    _chunks.push_back(chunk);
  } catch (...) {
    Slabs().Give(chunk);
    throw;
  }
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
    Slabs().Give(it->start);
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
