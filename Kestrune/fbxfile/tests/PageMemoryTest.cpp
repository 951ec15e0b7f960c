// Large buffers on huge pages: the layout rules, which decide whether a buffer can be backed by
// huge pages at all, and that every byte of a buffer is usable.
#include "Kestrune/fbxfile/internal/PageMemory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

namespace fbxfile::internal {
namespace {

constexpr size_t kHuge = PageMemory::kHugePageBytes;

TEST(PageMemory, BuffersAreAlignedAndUsableToTheLastByte) {
  for (size_t bytes : {size_t(1), size_t(4096), size_t(5000), kHuge - 1, kHuge, kHuge + 1,
                       3 * kHuge + kHuge / 2, 5 * kHuge + 100}) {
    SCOPED_TRACE(bytes);
    auto* p = static_cast<uint8_t*>(PageMemory::Allocate(bytes));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % (bytes >= kHuge ? kHuge : 4096), 0u);
    std::memset(p, 0xA5, bytes);
    EXPECT_EQ(p[0], 0xA5);
    EXPECT_EQ(p[bytes - 1], 0xA5);
    PageMemory::AdviseHugePages(p, bytes, bytes);  // advice only: the contents stay
    EXPECT_EQ(p[bytes / 2], 0xA5);
    PageMemory::Free(p, bytes);
  }
  PageMemory::Free(nullptr, 10);
  EXPECT_THROW(PageMemory::Allocate(0), std::bad_alloc);
  EXPECT_THROW(PageMemory::Allocate(SIZE_MAX - 10), std::bad_alloc);
}

TEST(PageMemory, AllocatorRequestsFillWholeHugePages) {
  struct Case {
    size_t bytes, request;
  };
  const Case cases[] = {
      {0, 0},
      {kHuge - 1, kHuge - 1},            // small buffers are asked for as they are
      {kHuge, 2 * kHuge - 64},           // room for the allocator's bookkeeping
      {2 * kHuge - 64, 2 * kHuge - 64},  // already just under a whole number
      {2 * kHuge - 63, 3 * kHuge - 64},
      {45 * kHuge + 12345, 46 * kHuge - 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(PageMemory::AllocatorRequest(c.bytes), c.request);
  }
}

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// A general allocator writes its bookkeeping just before a fresh block, in the block's first
// huge page, before the block can be advised; that page is still backed by a huge page once
// advised, instead of 512 small ones (a page fault each).
TEST(PageMemory, AnAllocatorsBlockIsOnHugePagesFromItsFirstByte) {
  std::string modes;
  std::getline(std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled"), modes);
  if (modes.empty() || modes.find("[never]") != std::string::npos) GTEST_SKIP() << "no huge pages here";
  {
    // Backing a range with huge pages at once came with Linux 6.1.
    void* probe = mmap(nullptr, 2 * kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(probe, MAP_FAILED);
    auto* page = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(probe) + kHuge - 1) / kHuge * kHuge);
    madvise(page, kHuge, MADV_HUGEPAGE);
    page[0] = 1;
    const bool collapses = madvise(page, kHuge, 25) == 0;
    munmap(probe, 2 * kHuge);
    if (!collapses) GTEST_SKIP() << "this system cannot back a range with huge pages at once";
  }
  // A mapping laid out as an allocator's: 2 MB aligned, bookkeeping in its first 16 bytes.
  const size_t mapped = 6 * kHuge;
  void* raw = mmap(nullptr, mapped + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(raw, MAP_FAILED);
  auto* start = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(raw) + kHuge - 1) / kHuge * kHuge);
  std::memset(start, 0x5A, 16);
  uint8_t* block = start + 16;
  const size_t capacity = mapped - 64;
  PageMemory::AdviseHugePages(block, capacity, capacity);
  EXPECT_EQ(start[0], 0x5A);  // the bookkeeping stays
  const long before = MinorFaults();
  for (size_t at = 0; at + 16 < kHuge; at += 4096) block[at] = 1;
  const long faults = MinorFaults() - before;
  munmap(raw, mapped + kHuge);
  EXPECT_LT(faults, 128);
}

}  // namespace
}  // namespace fbxfile::internal
