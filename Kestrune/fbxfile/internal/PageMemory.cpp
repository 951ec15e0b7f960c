#include "Kestrune/fbxfile/internal/PageMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>

namespace fbxfile::internal {

namespace {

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

}  // namespace

void* PageMemory::Allocate(size_t bytes) {
  const size_t page = PageSize();
  if (bytes == 0 || bytes > SIZE_MAX / 2) throw std::bad_alloc();
  const size_t length = RoundUp(bytes, page);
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
  void* data = reinterpret_cast<void*>(aligned);
  AdviseHugePages(data, length);
  return data;
}

void PageMemory::Free(void* data, size_t bytes) {
  if (data) munmap(data, RoundUp(bytes, PageSize()));
}

void PageMemory::AdviseHugePages(void* data, size_t bytes) {
#ifdef MADV_HUGEPAGE
  if (!data || bytes < kHugePageBytes) return;
  const uintptr_t begin = RoundUp(reinterpret_cast<uintptr_t>(data), kHugePageBytes);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(uintptr_t(kHugePageBytes) - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // advice only
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace fbxfile::internal
