#include "objectmodel/PooledStorage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

constexpr size_t kBlock = 64;
constexpr size_t kPerChunk = ss_storage::ChunkSize / kBlock;  // 1024

char* ChunkOf(void* block, const std::vector<char*>& chunkStarts) {
  for (char* start : chunkStarts)
    if (static_cast<char*>(block) >= start && static_cast<char*>(block) < start + ss_storage::ChunkSize)
      return start;
  return nullptr;
}

// Takes blocks until the storage has `chunks` chunks, all full; returns the blocks in order.
std::vector<void*> FillChunks(ss_storage& storage, size_t chunks) {
  std::vector<void*> blocks;
  for (size_t i = 0; i < chunks * storage.GetBlocksPerChunk(); ++i) blocks.push_back(storage.allocate_one());
  return blocks;
}

TEST(PooledStorage, SizeClasses) {
  struct Case {
    size_t request;
    uint32_t block;
  };
  const Case cases[] = {{0, 16},      {1, 16},        {8, 16},        {9, 16},       {15, 16},   {16, 32},
                        {31, 32},     {32, 64},       {40, 64},       {104, 128},    {120, 128}, {288, 512},
                        {4096, 8192}, {32767, 32768}, {32768, 65536}, {65535, 65536}};
  ss_storage_manager* manager = ss_storage_manager::Get();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    EXPECT_EQ(ss_storage_manager::SizeClass(c.request), c.block);
    ss_storage* storage = manager->GetStorage(c.request);
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(storage->GetBlockSize(), c.block);
    // One storage per class, whatever request inside the class asks for it.
    EXPECT_EQ(manager->GetStorage(c.block - 1), storage);
  }
  EXPECT_NE(manager->GetStorage(15), manager->GetStorage(16));
}

TEST(PooledStorage, RequestOfAChunkOrMoreIsRefused) {
  EXPECT_THROW(ss_storage_manager::Get()->GetStorage(ss_storage::ChunkSize), std::length_error);
  EXPECT_THROW(ss_storage_manager::Get()->GetStorage(size_t(1) << 33), std::length_error);
}

TEST(PooledStorage, BlocksComeInAddressOrderThenLastInFirstOut) {
  ss_storage storage(kBlock);
  EXPECT_EQ(storage.GetChunkCount(), 0u);
  char* first = static_cast<char*>(storage.allocate_one());
  char* second = static_cast<char*>(storage.allocate_one());
  char* third = static_cast<char*>(storage.allocate_one());
  EXPECT_EQ(storage.GetChunkCount(), 1u);
  EXPECT_EQ(second, first + kBlock);
  EXPECT_EQ(third, first + 2 * kBlock);

  storage.deallocate(second, 1);
  storage.deallocate(first, 1);
  EXPECT_EQ(storage.allocate_one(), first);
  EXPECT_EQ(storage.allocate_one(), second);
  // With the returned blocks taken again, the list continues where the chunk left off.
  EXPECT_EQ(storage.allocate_one(), first + 3 * kBlock);
  EXPECT_EQ(storage.GetChunkCount(), 1u);
}

TEST(PooledStorage, SecondChunkOnThe1025thBlock) {
  ss_storage storage(kBlock);
  std::vector<void*> blocks = FillChunks(storage, 1);
  ASSERT_EQ(blocks.size(), 1024u);
  EXPECT_EQ(storage.GetChunkCount(), 1u);
  EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()).size(), blocks.size());
  char* firstChunk = static_cast<char*>(blocks.front());
  for (void* b : blocks) EXPECT_EQ(ChunkOf(b, {firstChunk}), firstChunk);

  char* next = static_cast<char*>(storage.allocate_one());
  EXPECT_EQ(storage.GetChunkCount(), 2u);
  EXPECT_EQ(ChunkOf(next, {firstChunk}), nullptr);
  // The new chunk is handed out from its start.
  EXPECT_EQ(static_cast<char*>(storage.allocate_one()), next + kBlock);
}

TEST(PooledStorage, BlocksOfEveryStorageHoldData) {
  // One block per chunk at the largest class; two links fit exactly in the smallest.
  for (size_t size : {size_t(16), size_t(32), size_t(65536)}) {
    SCOPED_TRACE(size);
    ss_storage storage(size);
    std::vector<void*> blocks = FillChunks(storage, 2);
    EXPECT_EQ(storage.GetChunkCount(), 2u);
    for (size_t i = 0; i < blocks.size(); ++i) std::memset(blocks[i], int(i & 0xff), size);
    for (size_t i = 0; i < blocks.size(); ++i)
      EXPECT_EQ(static_cast<unsigned char*>(blocks[i])[size - 1], i & 0xff);
    for (void* b : blocks) storage.deallocate(b, 1);
    storage.garbage_collection();
    EXPECT_EQ(storage.GetChunkCount(), 0u);
  }
}

// Three chunks; every block is returned, in shuffled order, except one block of chunk `kept`.
// Collection must release the two other chunks and leave a free list of exactly the kept
// chunk's other blocks.
TEST(PooledStorage, GarbageCollectionKeepsChunksInUseAndReleasesFreeOnes) {
  for (size_t kept = 0; kept < 3; ++kept) {
    SCOPED_TRACE(kept);
    ss_storage storage(kBlock);
    std::vector<void*> blocks = FillChunks(storage, 3);
    ASSERT_EQ(storage.GetChunkCount(), 3u);

    void* inUse = blocks[kept * kPerChunk + 517];
    std::memset(inUse, 0x5a, kBlock);
    std::vector<void*> toFree;
    for (void* b : blocks)
      if (b != inUse) toFree.push_back(b);
    std::shuffle(toFree.begin(), toFree.end(), std::mt19937(unsigned(kept) + 7));
    for (void* b : toFree) storage.deallocate(b, 1);

    storage.garbage_collection();
    ASSERT_EQ(storage.GetChunkCount(), 1u);
    char* keptChunk = static_cast<char*>(blocks[kept * kPerChunk]);
    const unsigned char* bytes = static_cast<const unsigned char*>(inUse);
    EXPECT_TRUE(std::all_of(bytes, bytes + kBlock, [](unsigned char c) { return c == 0x5a; }));

    // The free list holds exactly the kept chunk's other blocks...
    std::set<void*> drained;
    for (size_t i = 0; i + 1 < kPerChunk; ++i) {
      void* b = storage.allocate_one();
      EXPECT_EQ(ChunkOf(b, {keptChunk}), keptChunk);
      EXPECT_NE(b, inUse);
      drained.insert(b);
    }
    EXPECT_EQ(drained.size(), kPerChunk - 1);
    EXPECT_EQ(storage.GetChunkCount(), 1u);
    // ... and the next allocation, on an empty list, makes a fresh chunk.
    void* fresh = storage.allocate_one();
    EXPECT_EQ(storage.GetChunkCount(), 2u);
    EXPECT_EQ(ChunkOf(fresh, {keptChunk}), nullptr);

    // Collecting again releases nothing: both chunks are full.
    storage.garbage_collection();
    EXPECT_EQ(storage.GetChunkCount(), 2u);
    for (void* b : drained) storage.deallocate(b, 1);
    storage.deallocate(fresh, 1);
    storage.deallocate(inUse, 1);
    storage.garbage_collection();
    EXPECT_EQ(storage.GetChunkCount(), 0u);
    // An emptied storage starts over with a new chunk.
    EXPECT_NE(storage.allocate_one(), nullptr);
    EXPECT_EQ(storage.GetChunkCount(), 1u);
  }
}

// Storages of different block sizes take their chunks from the same larger pieces of memory:
// chunks released by one storage's collection are taken again by another, and no chunk is ever
// handed to two storages or given back while one of its blocks is in use (AddressSanitizer reports
// a write to memory given back).
TEST(PooledStorage, StoragesTakingChunksInTurnKeepEachOthersData) {
  ss_storage small(kBlock);
  ss_storage large(ss_storage::ChunkSize);  // one block per chunk
  std::vector<void*> smallBlocks, largeBlocks;
  // Seventy chunks taken in turn, more than one piece of memory holds.
  for (int i = 0; i < 35; ++i) {
    for (void* b : FillChunks(small, 1)) smallBlocks.push_back(b);
    largeBlocks.push_back(large.allocate_one());
  }
  const auto fill = [](const std::vector<void*>& blocks, size_t size, int salt) {
    for (size_t i = 0; i < blocks.size(); ++i) std::memset(blocks[i], int((i + size_t(salt)) & 0xff), size);
  };
  const auto holds = [](const std::vector<void*>& blocks, size_t size, int salt) {
    for (size_t i = 0; i < blocks.size(); ++i) {
      const unsigned char* bytes = static_cast<const unsigned char*>(blocks[i]);
      if (!std::all_of(bytes, bytes + size, [&](unsigned char c) { return c == ((i + size_t(salt)) & 0xff); }))
        return false;
    }
    return true;
  };
  fill(smallBlocks, kBlock, 1);
  fill(largeBlocks, ss_storage::ChunkSize, 2);
  EXPECT_TRUE(holds(smallBlocks, kBlock, 1));

  // The small storage gives its chunks back; the large one takes as many again, in their place.
  for (void* b : smallBlocks) small.deallocate(b, 1);
  small.garbage_collection();
  EXPECT_EQ(small.GetChunkCount(), 0u);
  std::vector<void*> more;
  for (int i = 0; i < 35; ++i) more.push_back(large.allocate_one());
  fill(more, ss_storage::ChunkSize, 3);
  EXPECT_TRUE(holds(largeBlocks, ss_storage::ChunkSize, 2));
  std::set<void*> chunks(largeBlocks.begin(), largeBlocks.end());
  chunks.insert(more.begin(), more.end());
  EXPECT_EQ(chunks.size(), 70u);

  // The first half given back and collected; the rest stays whole and writable.
  for (void* b : largeBlocks) large.deallocate(b, 1);
  large.garbage_collection();
  EXPECT_EQ(large.GetChunkCount(), 35u);
  EXPECT_TRUE(holds(more, ss_storage::ChunkSize, 3));
  fill(more, ss_storage::ChunkSize, 4);
  for (void* b : more) large.deallocate(b, 1);
  large.garbage_collection();
  EXPECT_EQ(large.GetChunkCount(), 0u);
}

TEST(PooledStorage, GarbageCollectionOfAStorageWithoutChunksDoesNothing) {
  ss_storage storage(kBlock);
  storage.garbage_collection();
  EXPECT_EQ(storage.GetChunkCount(), 0u);
  void* b = storage.allocate_one();
  EXPECT_EQ(storage.GetChunkCount(), 1u);
  storage.deallocate(b, 1);
}

struct alignas(16) Pooled40000 {
  char bytes[40000];
};

struct ThrowsOnConstruction {
  ThrowsOnConstruction() { throw std::runtime_error("no"); }
  char bytes[24];
};

TEST(PooledStorage, TypesReachTheirStorageThroughTheManager) {
  ss_storage& storage = ss_alloc<Pooled40000>::Storage();
  EXPECT_EQ(ss_alloc<Pooled40000>::Allocator, &storage);
  EXPECT_EQ(&storage, ss_storage_manager::Get()->GetStorage(sizeof(Pooled40000)));
  EXPECT_EQ(storage.GetBlockSize(), 65536u);

  // A 65536-byte block fills a chunk, so each object takes one and collection gives it back.
  ss_storage_manager::Get()->GarbageCollection();
  const size_t before = storage.GetChunkCount();
  auto* a = new (storage) Pooled40000;
  auto* b = new (storage) Pooled40000;
  EXPECT_EQ(storage.GetChunkCount(), before + 2);
  a->~Pooled40000();
  storage.deallocate(a, 1);
  ss_storage_manager::Get()->GarbageCollection();
  EXPECT_EQ(storage.GetChunkCount(), before + 1);
  b->~Pooled40000();
  storage.deallocate(b, 1);
  ss_storage_manager::Get()->GarbageCollection();
  EXPECT_EQ(storage.GetChunkCount(), before);
}

TEST(PooledStorage, ThrowingConstructorReturnsItsBlock) {
  ss_storage& storage = ss_alloc<ThrowsOnConstruction>::Storage();
  void* probe = storage.allocate_one();
  storage.deallocate(probe, 1);
  EXPECT_THROW(new (storage) ThrowsOnConstruction, std::runtime_error);
  // The placement delete put the block back on top of the list.
  void* again = storage.allocate_one();
  EXPECT_EQ(again, probe);
  storage.deallocate(again, 1);
}

// Storages share the memory their chunks are cut from. Two storages fill more chunks than one
// slab of memory holds, side by side on two threads: no block of one lies in a chunk of the other,
// a storage's collection leaves the other's data alone, and freed room is taken again.
TEST(PooledStorage, StoragesOnTwoThreadsKeepTheirChunksApart) {
  constexpr size_t kChunks = 40;
  ss_storage first(kBlock), second(kBlock);
  std::vector<void*> firstBlocks, secondBlocks;
  auto fill = [](ss_storage& storage, std::vector<void*>& blocks, int mark) {
    blocks = FillChunks(storage, kChunks);
    for (void* b : blocks) std::memset(b, mark, kBlock);
  };
  std::thread other(fill, std::ref(first), std::ref(firstBlocks), 0x11);
  fill(second, secondBlocks, 0x22);
  other.join();
  ASSERT_EQ(first.GetChunkCount(), kChunks);
  ASSERT_EQ(second.GetChunkCount(), kChunks);

  std::set<void*> all(firstBlocks.begin(), firstBlocks.end());
  all.insert(secondBlocks.begin(), secondBlocks.end());
  EXPECT_EQ(all.size(), 2 * kChunks * kPerChunk);
  auto holds = [](const std::vector<void*>& blocks, unsigned char mark) {
    for (void* b : blocks) {
      const auto* bytes = static_cast<const unsigned char*>(b);
      if (!std::all_of(bytes, bytes + kBlock, [mark](unsigned char c) { return c == mark; })) return false;
    }
    return true;
  };
  EXPECT_TRUE(holds(firstBlocks, 0x11));
  EXPECT_TRUE(holds(secondBlocks, 0x22));

  // The first storage gives back every chunk; the second takes as many again, which may reuse them.
  for (void* b : firstBlocks) first.deallocate(b, 1);
  first.garbage_collection();
  EXPECT_EQ(first.GetChunkCount(), 0u);
  std::vector<void*> more = FillChunks(second, kChunks);
  for (void* b : more) std::memset(b, 0x33, kBlock);
  EXPECT_EQ(second.GetChunkCount(), 2 * kChunks);
  EXPECT_TRUE(holds(secondBlocks, 0x22));
  EXPECT_TRUE(holds(more, 0x33));
}

}  // namespace
