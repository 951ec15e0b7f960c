#pragma once

#include <cstddef>

namespace fbxfile::internal {

// Large buffers taken straight from the system as anonymous pages. Buffers of at least
// kHugePageBytes start on a 2 MB boundary and are advised for transparent huge pages before their
// first write: a large mesh decodes into hundreds of megabytes, and taking that 2 MB at a time
// instead of 4 kB at a time saves most of the page faults (and, under a hypervisor, most of the
// cost of mapping fresh memory). The tail beyond the last whole huge page stays in small pages,
// so a buffer occupies no more memory than its size rounded up to 4 kB.
class PageMemory {
 public:
  static constexpr size_t kHugePageBytes = size_t(2) << 20;

  // Returns `bytes` (> 0) uninitialised bytes, aligned to 2 MB when bytes >= kHugePageBytes and
  // to the page size otherwise. Throws std::bad_alloc when the system refuses.
  static void* Allocate(size_t bytes);
  // Returns a buffer from Allocate with the same `bytes`; null does nothing.
  static void Free(void* data, size_t bytes);
  // Asks for huge pages over the whole 2 MB pages inside [data, data + bytes) of fresh memory
  // from any allocator; only advice, and nothing outside the range is affected.
  static void AdviseHugePages(void* data, size_t bytes);
};

}  // namespace fbxfile::internal
