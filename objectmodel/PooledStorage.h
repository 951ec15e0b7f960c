#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

// Pooled small-object storage: fixed-size blocks carved from 64 KiB chunks, one storage per block
// size, a free list threaded through the free blocks themselves (blocks in use carry no header).
// Single-threaded by design: blocks are taken and returned by the thread running the current
// action or by the GUI thread between actions; garbage is collected only on the GUI thread.
class ss_storage {
 public:
  static constexpr size_t ChunkSize = 65536;

  // blockSize: a power of two from 16 to ChunkSize (the size classes of ss_storage_manager).
  explicit ss_storage(size_t blockSize);
  // Frees every chunk, without running destructors of objects still in them.
  ~ss_storage();
  ss_storage(const ss_storage&) = delete;
  ss_storage& operator=(const ss_storage&) = delete;

  // Takes one block; adds a chunk from the system heap when none is free. Constant time.
  void* allocate_one();
  // Returns a block taken from this storage (count is always 1); the next allocate_one hands it out
  // again (last in, first out). A null block is ignored.
  void deallocate(void* block, size_t count);
  // Releases the chunks whose blocks are all free. Chunks with a block in use stay where they are.
  void garbage_collection();

  size_t GetBlockSize() const { return _blockSize; }
  size_t GetChunkCount() const { return _chunks.size(); }
  size_t GetBlocksPerChunk() const { return ChunkSize / _blockSize; }

 private:
  struct FreeBlock {
    FreeBlock* next;
    FreeBlock* prev;
  };
  void AddChunk();

  size_t _blockSize;
  std::vector<char*> _chunks;
  FreeBlock* _freeHead = nullptr;
};

class ss_storage_manager {
 public:
  static ss_storage_manager* Get();
  static ss_storage_manager* GetOrNot() { return _Instance; }
  // Destroys every storage and chunk. Only for the end of the run: the ss_alloc<T>::Allocator
  // pointers still point at the destroyed storages afterwards.
  static void Release();

  // Block size for a request of n bytes: the smallest power of two strictly greater than
  // max(n, 8), so 1..15 -> 16, 16 -> 32, 32768..65535 -> 65536. n must be below ChunkSize.
  static uint32_t SizeClass(size_t n);
  // The storage of n's size class, created (without chunks) when absent; the manager owns it.
  // Throws std::length_error for n >= ss_storage::ChunkSize, which no chunk can hold.
  ss_storage* GetStorage(size_t n);
  // Collects every storage, in ascending block size.
  void GarbageCollection();

 private:
  ss_storage_manager() = default;
  ~ss_storage_manager();
  std::map<uint32_t, ss_storage*> _storages;
  static ss_storage_manager* _Instance;
};

// The storage of T's size class. `Allocator` is constant-initialised to null, so it is safe to
// reach from any static initialiser: Storage() sets it on first use, whatever the order in which
// source files are initialised.
template <class T>
struct ss_alloc {
  static_assert(sizeof(T) < ss_storage::ChunkSize, "pooled objects must be smaller than a chunk");
  static ss_storage* Allocator;
  static ss_storage& Storage() {
    if (!Allocator) Allocator = ss_storage_manager::Get()->GetStorage(sizeof(T));
    return *Allocator;
  }
};
template <class T>
ss_storage* ss_alloc<T>::Allocator = nullptr;

// Takes one block from `storage`; the size is fixed by the storage.
inline void* operator new(size_t, ss_storage& storage) {
  return storage.allocate_one();
}
// Matching placement delete, used only when a constructor throws.
inline void operator delete(void* block, ss_storage& storage) {
  storage.deallocate(block, 1);
}
