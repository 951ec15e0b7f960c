#pragma once

#include <cstddef>

namespace fbxfile::internal {

// Large buffers on transparent huge pages. A large mesh decodes into hundreds of megabytes, and
// taking that 2 MB at a time instead of 4 kB at a time saves most of the page faults (and, under
// a hypervisor, most of the cost of mapping fresh memory). Huge pages only back whole 2 MB pages
// of a mapping, so buffers are laid out to cover as many as they can. A last 2 MB page that a
// buffer fills less than half stays in small pages; one it fills at least half is taken whole,
// which costs at most 1 MB of memory and saves at least 256 page faults.
class PageMemory {
 public:
  static constexpr size_t kHugePageBytes = size_t(2) << 20;

  // Returns `bytes` (> 0) uninitialised bytes straight from the system, aligned to 2 MB when
  // bytes >= kHugePageBytes and to the page size otherwise. Throws std::bad_alloc when the
  // system refuses.
  static void* Allocate(size_t bytes);
  // Returns a buffer from Allocate with the same `bytes`; null does nothing.
  static void Free(void* data, size_t bytes);

  // For buffers from a general allocator (malloc, operator new), which cannot be asked for an
  // alignment: the number of bytes to ask for when `bytes` will be used. From 2 MB on, the
  // request is grown to just under a whole number of huge pages, so that the allocator's own
  // mapping is a whole number of huge pages, which the system places on a 2 MB boundary. Smaller
  // sizes come back unchanged.
  static size_t AllocatorRequest(size_t bytes);
  // Asks for huge pages over the first `used` bytes of a fresh buffer of `capacity` bytes at
  // `data` from a general allocator: the whole 2 MB pages inside it, counting the allocator's few
  // bytes of bookkeeping on either side as the buffer's own; a first huge page that holds that
  // bookkeeping (already written) is backed by a huge page at once. Only advice; small buffers,
  // and systems without the feature, are left as they are.
  static void AdviseHugePages(void* data, size_t used, size_t capacity);
};

}  // namespace fbxfile::internal
