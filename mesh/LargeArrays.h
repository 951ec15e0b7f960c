#pragma once

#include <cstddef>
#include <vector>

// Room for the large arrays of a mesh on huge pages. A mesh of a million polygons fills arrays of
// tens of megabytes, and fresh memory costs a page fault for each 4 kB first written (under a
// hypervisor far more than writing the page itself); backed by 2 MB pages, the same array costs
// 512 times fewer faults.
namespace largearrays {

// The number of bytes to ask a general allocator for when `bytes` will be used: from 2 MB on, just
// under a whole number of huge pages, so that the allocator's own mapping is a whole number of
// them, which the system places on a 2 MB boundary. Smaller sizes come back unchanged.
size_t AllocatorRequest(size_t bytes);

// Asks for huge pages over the whole 2 MB pages of a fresh block of `capacity` bytes at `data`
// from a general allocator, the first one at once when the allocator's bookkeeping lies in it.
// Only advice: small blocks, and systems without the feature, are left as they are; the contents
// stay.
void AdviseHugePages(void* data, size_t capacity);

// Empties `values` and gives it room for `count` values in fresh memory, on huge pages when that
// room is large enough.
template <class T>
void ReserveFresh(std::vector<T>& values, size_t count) {
  std::vector<T>().swap(values);
  values.reserve(AllocatorRequest(count * sizeof(T)) / sizeof(T));
  AdviseHugePages(values.data(), values.capacity() * sizeof(T));
}

// `count` copies of `value` in fresh memory (on huge pages when large enough).
template <class T>
std::vector<T> Filled(size_t count, const T& value) {
  std::vector<T> values;
  ReserveFresh(values, count);
  values.assign(count, value);
  return values;
}

}  // namespace largearrays
