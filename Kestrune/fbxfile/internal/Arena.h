#pragma once

#include <cstddef>
#include <mutex>
#include <string_view>

namespace fbxfile::internal {

// Bump allocator that owns all memory of one document: nodes, property lists, strings and
// arrays. Nothing is freed before the arena itself, which releases everything at once; this is
// what keeps reading free of per-property heap traffic. Memory is returned uninitialised.
class Arena {
 public:
  Arena() = default;
  ~Arena();
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  // Returns `bytes` bytes aligned to `align` (a power of two, at most 64). Throws std::bad_alloc
  // when the system has no memory left. Zero bytes gives a valid, unique-enough pointer.
  void* Allocate(size_t bytes, size_t align = alignof(std::max_align_t));

  // Copies the bytes of `text` into the arena (no terminator is added).
  const char* Copy(std::string_view text);

  // Gives the memory of `data` back to the system at once when it is a large allocation (one of
  // 2 MB or more, which has pages of its own); any other pointer, null included, is left alone.
  // Nothing may use the memory afterwards. Calls may come from several threads at once, but not
  // while Allocate or Copy runs.
  void Release(const void* data);

  // Bytes obtained from the system so far, for tests and statistics.
  size_t ReservedBytes() const { return reserved_; }

 private:
  struct Block;
  void* AllocateSlow(size_t bytes, size_t align);

  Block* blocks_ = nullptr;
  char* cursor_ = nullptr;
  char* end_ = nullptr;
  size_t nextBlockSize_ = 16 * 1024;
  size_t reserved_ = 0;
  std::mutex releaseMutex_;
};

}  // namespace fbxfile::internal
