#pragma once

#include <cstdint>

namespace fbxfile::internal {

// Where a packed array's elements are in the file's bytes, which the document keeps: `size` bytes
// at `data`, stored as they are (encoding 0) or as one zlib stream (encoding 1) that must give
// exactly `count` elements. `offset` is the array's place in the file, for messages.
struct PackedArray {
  const uint8_t* data;
  uint64_t offset;
  uint32_t size;
  uint32_t count;
  uint32_t encoding;
};

}  // namespace fbxfile::internal
