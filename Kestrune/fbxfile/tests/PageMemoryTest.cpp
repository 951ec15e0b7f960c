// Large buffers on huge pages: the layout rules, which decide whether a buffer can be backed by
// huge pages at all, and that every byte of a buffer is usable.
#include "Kestrune/fbxfile/internal/PageMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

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

}  // namespace
}  // namespace fbxfile::internal
