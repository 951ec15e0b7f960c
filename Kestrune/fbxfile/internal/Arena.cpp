#include "Kestrune/fbxfile/internal/Arena.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Kestrune/fbxfile/internal/PageMemory.h"

namespace fbxfile::internal {

namespace {
constexpr size_t kBlockHeader = 64;  // keeps the payload of every block 64-byte aligned
constexpr size_t kMaxBlockSize = 1024 * 1024;
}  // namespace

struct Arena::Block {
  Block* next;
  size_t pageBytes;  // the length of a block from PageMemory, 0 for a block from malloc
};

Arena::~Arena() {
  while (blocks_) {
    Block* next = blocks_->next;
    if (blocks_->pageBytes)
      PageMemory::Free(blocks_, blocks_->pageBytes);
    else
      std::free(blocks_);
    blocks_ = next;
  }
}

void* Arena::Allocate(size_t bytes, size_t align) {
  uintptr_t p = (reinterpret_cast<uintptr_t>(cursor_) + (align - 1)) & ~(uintptr_t(align) - 1);
  if (cursor_ && p <= reinterpret_cast<uintptr_t>(end_) &&
      bytes <= size_t(reinterpret_cast<uintptr_t>(end_) - p)) {
    cursor_ = reinterpret_cast<char*>(p + bytes);
    return reinterpret_cast<void*>(p);
  }
  return AllocateSlow(bytes, align);
}

void* Arena::AllocateSlow(size_t bytes, size_t align) {
  if (bytes > SIZE_MAX - kBlockHeader - align) throw std::bad_alloc();
  // Large requests get a block of their own so that the current small-object block stays in use.
  const bool dedicated = bytes > nextBlockSize_ / 4;
  const size_t payload = dedicated ? bytes + align : nextBlockSize_;
  // Large arrays come straight from the system on huge pages, where decoding them takes far
  // fewer page faults.
  const bool pages = kBlockHeader + payload >= PageMemory::kHugePageBytes;
  void* raw = pages ? PageMemory::Allocate(kBlockHeader + payload) : std::malloc(kBlockHeader + payload);
  if (!raw) throw std::bad_alloc();
  reserved_ += kBlockHeader + payload;
  Block* block = static_cast<Block*>(raw);
  block->next = blocks_;
  block->pageBytes = pages ? kBlockHeader + payload : 0;
  blocks_ = block;
  char* start = static_cast<char*>(raw) + kBlockHeader;
  uintptr_t p = (reinterpret_cast<uintptr_t>(start) + (align - 1)) & ~(uintptr_t(align) - 1);
  if (dedicated) return reinterpret_cast<void*>(p);
  cursor_ = reinterpret_cast<char*>(p + bytes);
  end_ = start + payload;
  if (nextBlockSize_ < kMaxBlockSize) nextBlockSize_ *= 2;
  return reinterpret_cast<void*>(p);
}

void Arena::Release(const void* data) {
  if (!data) return;
  const std::lock_guard<std::mutex> lock(releaseMutex_);
  for (Block** link = &blocks_; *link; link = &(*link)->next) {
    Block* block = *link;
    // A large allocation is alone in its block, right after the header.
    if (block->pageBytes && reinterpret_cast<const char*>(block) + kBlockHeader == data) {
      *link = block->next;
      reserved_ -= block->pageBytes;
      PageMemory::Free(block, block->pageBytes);
      return;
    }
  }
}

const char* Arena::Copy(std::string_view text) {
  char* dst = static_cast<char*>(Allocate(text.size(), 1));
  if (!text.empty()) std::memcpy(dst, text.data(), text.size());
  return dst;
}

}  // namespace fbxfile::internal
