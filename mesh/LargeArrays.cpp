#include "mesh/LargeArrays.h"

#include <sys/mman.h>

#include <cstdint>

namespace largearrays {

namespace {

constexpr size_t kHugePage = size_t(2) << 20;
// Bytes an allocator keeps beside a block (glibc: 16 before a mapped block).
constexpr size_t kBookkeeping = 64;
#ifdef MADV_COLLAPSE
constexpr int kCollapse = MADV_COLLAPSE;
#else
constexpr int kCollapse = 25;
#endif

}  // namespace

size_t AllocatorRequest(size_t bytes) {
  if (bytes < kHugePage || bytes > SIZE_MAX / 4) return bytes;
  return (bytes + kBookkeeping + kHugePage - 1) / kHugePage * kHugePage - kBookkeeping;
}

void AdviseHugePages(void* data, size_t capacity) {
#ifdef MADV_HUGEPAGE
  if (!data || capacity < kHugePage) return;
  const uintptr_t first = reinterpret_cast<uintptr_t>(data);
  // The block's first huge page counts when only the allocator's bookkeeping lies before the
  // block in it; its last when the block (with the bookkeeping after it) reaches its end.
  const uintptr_t down = first / kHugePage * kHugePage;
  const uintptr_t begin = first - down <= kBookkeeping ? down : down + kHugePage;
  const uintptr_t end = (first + capacity + kBookkeeping) / kHugePage * kHugePage;
  if (end <= begin) return;
  madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  // The allocator has already written its bookkeeping into the block's first huge page, and a
  // huge page that has one small page stays in small pages (512 page faults instead of one):
  // that page is backed by a huge page at once (Linux 6.1 on; older systems refuse).
  if (begin < first) madvise(reinterpret_cast<void*>(begin), kHugePage, kCollapse);
#else
  (void)data;
  (void)capacity;
#endif
}

}  // namespace largearrays
