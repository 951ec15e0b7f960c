#include "Kestrune/fbxfile/internal/PageMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>

namespace fbxfile::internal {

namespace {

// Bytes an allocator keeps beside a block (glibc: 16 before a mapped block).
constexpr size_t kBookkeeping = 64;

size_t PageSize() {
  static const size_t size = [] {
    const long s = sysconf(_SC_PAGESIZE);
    return s > 0 ? size_t(s) : size_t(4096);
  }();
  return size;
}

size_t RoundUp(size_t bytes, size_t unit) {
  return (bytes + unit - 1) & ~(unit - 1);
}
size_t RoundDown(size_t bytes, size_t unit) {
  return bytes & ~(unit - 1);
}

// The end of the memory a buffer of `used` bytes from `start` (on a 2 MB boundary) takes: its
// last, partly used huge page is taken whole when it is at least half used.
size_t HugeEnd(size_t start, size_t used) {
  const size_t end = start + used;
  const size_t tail = end % PageMemory::kHugePageBytes;
  return tail >= PageMemory::kHugePageBytes / 2 ? RoundUp(end, PageMemory::kHugePageBytes) : end;
}

// The mapped length of a buffer of `bytes` from Allocate.
size_t MappedLength(size_t bytes) {
  if (bytes < PageMemory::kHugePageBytes) return RoundUp(bytes, PageSize());
  return RoundUp(HugeEnd(0, bytes), PageSize());
}

void Advise(uintptr_t begin, uintptr_t end) {
#ifdef MADV_HUGEPAGE
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // advice only
#else
  (void)begin;
  (void)end;
#endif
}

// Linux's request to back a range with huge pages at once (from 6.1 on; older systems refuse it).
#ifdef MADV_COLLAPSE
constexpr int kCollapse = MADV_COLLAPSE;
#else
constexpr int kCollapse = 25;
#endif

// Backs the huge page at `begin` with a huge page now. A general allocator writes its bookkeeping
// into the first page of a fresh block before the block can be advised, and a huge page that
// already has one small page stays in small pages: 512 page faults instead of one.
void Collapse(uintptr_t begin) {
#ifdef MADV_HUGEPAGE
  madvise(reinterpret_cast<void*>(begin), PageMemory::kHugePageBytes, kCollapse);  // advice only
#else
  (void)begin;
#endif
}

}  // namespace

void* PageMemory::Allocate(size_t bytes) {
  if (bytes == 0 || bytes > SIZE_MAX / 4) throw std::bad_alloc();
  const size_t length = MappedLength(bytes);
  if (bytes < kHugePageBytes) {
    void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return p;
  }
  // Map one huge page more than needed, then return the slack before the first 2 MB boundary and
  // after the buffer, so that the buffer starts on the boundary.
  const size_t mapped = length + kHugePageBytes;
  void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = RoundUp(start, kHugePageBytes);
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t end = start + mapped;
  if (end > aligned + length) munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
  Advise(aligned, aligned + RoundDown(length, kHugePageBytes));
  return reinterpret_cast<void*>(aligned);
}

void PageMemory::Free(void* data, size_t bytes) {
  if (data) munmap(data, MappedLength(bytes));
}

size_t PageMemory::AllocatorRequest(size_t bytes) {
  if (bytes < kHugePageBytes || bytes > SIZE_MAX / 4) return bytes;
  return RoundUp(bytes + kBookkeeping, kHugePageBytes) - kBookkeeping;
}

void PageMemory::AdviseHugePages(void* data, size_t used, size_t capacity) {
  if (!data || used < kHugePageBytes || capacity < used) return;
  const uintptr_t first = reinterpret_cast<uintptr_t>(data);
  const uintptr_t limit = first + capacity + kBookkeeping;  // the block's own memory ends here
  uintptr_t begin = RoundUp(first, kHugePageBytes);
  if (first - RoundDown(first, kHugePageBytes) <= kBookkeeping) begin = RoundDown(first, kHugePageBytes);
  uintptr_t end = HugeEnd(begin, first + used - begin);
  if (end > limit) end = first + used;
  Advise(begin, RoundDown(end, kHugePageBytes));
  if (begin < first && begin + kHugePageBytes <= RoundDown(end, kHugePageBytes)) Collapse(begin);
}

}  // namespace fbxfile::internal
