#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "Kestrune/fbxfile/Document.h"

namespace fbxfile {

class Property;

// Outcome of a read. On failure `message` says what is wrong and where: a byte offset for binary
// files, a line for ASCII files (both also kept in the fields).
struct ReadStatus {
  bool ok = true;
  std::string message;
  uint64_t byteOffset = 0;
  uint32_t line = 0;  // 1-based; 0 for binary files
  explicit operator bool() const { return ok; }
};

struct ReadOptions {
  // Deepest nesting of nodes accepted; real files use fewer than 10 levels.
  uint32_t maxDepth = 64;
  // Decompress large arrays on the shared worker pool (WorkerPool.h) as well as the calling
  // thread (the result is identical either way).
  bool parallelDecompression = true;
  // Binary files read by ReadFbxFile: the large arrays (256 kB of elements and more) of the nodes
  // for which this answers true, given the names of the node's parent and of the node, stay packed as they
  // are in the file (Property::IsPacked), for a reader that converts them into storage of its own:
  // UnpackArray then writes their elements there straight from the file, with no copy of them in the
  // document. The document keeps the file's bytes. Their compressed data is only checked by UnpackArray.
  // Empty: nothing stays packed; ReadFbxMemory, whose bytes the document cannot keep, leaves nothing packed
  // either.
  std::function<bool(std::string_view parent, std::string_view node)> leavePacked;
};

// Reads a binary (versions 6000 to 7999, 32- and 64-bit record headers) or ASCII FBX file into
// `doc`. Any bytes are accepted: a damaged or hostile file gives an error, never a crash, and no
// allocation beyond what its size can justify. On failure `doc` is left unchanged.
ReadStatus ReadFbxFile(const std::string& path, Document& doc, const ReadOptions& options = {});
ReadStatus ReadFbxMemory(const void* data, size_t size, Document& doc, const ReadOptions& options = {});

// Writes the elements of array property `p` to `out`, which has room for n * ArrayElementSize
// bytes, n being p.PackedCount() for a packed array and p.Count() for any other. Returns an empty
// string, or, for packed data that is damaged or does not give exactly n elements, what is wrong
// and its byte offset in the file (then `out` holds no meaningful values). Safe to call from
// several threads at once for different properties.
std::string UnpackArray(const Property& p, void* out);
// The same elements passed to `sink` in order, in pieces of whole units of `unitBytes` (a multiple
// of the element size that divides the array's bytes: the elements of a group such as a vector),
// each piece valid during its call only. A packed zlib array is decompressed and checked piece by
// piece, so that a conversion reads each piece while it is still in the processor's cache. On
// failure the sink may have had some pieces.
std::string UnpackArray(const Property& p, size_t unitBytes,
                        const std::function<void(const void* data, size_t bytes)>& sink);

struct WriteOptions {
  FileFormat format = FileFormat::Binary;
  // Binary: 7100 to 7700; 7500 and later use 64-bit record headers. ASCII: written on the first
  // line. 7400 is what every known reader accepts.
  uint32_t version = 7400;
  // Binary: zlib-compress arrays whose data is at least `compressMinBytes` long.
  bool compressArrays = true;
  uint32_t compressMinBytes = 128;
  int compressionLevel = 1;
};

struct WriteStatus {
  bool ok = true;
  std::string message;
  explicit operator bool() const { return ok; }
};

// Writes `doc`. Binary files get the 27-byte header, null records after every child list, after
// every node without properties and children and after every child of Objects, the closing
// top-level null record and the footer whose code is derived from the top-level CreationTime
// string (the 1970 default when there is none). Fails on a node name above 255 bytes, or (32-bit
// headers) a file above 4 GiB.
WriteStatus WriteFbxFile(const Document& doc, const std::string& path, const WriteOptions& options = {});
WriteStatus WriteFbxMemory(const Document& doc, std::string& out, const WriteOptions& options = {});

// The CreationTime string that goes with the default FileId and footer code.
inline constexpr std::string_view kDefaultCreationTime = "1970-01-01 10:00:00:000";

// The 16-byte FileId and footer code derived from a 23-character CreationTime string
// ("YYYY-MM-DD hh:mm:ss:mmm"). Returns false (outputs untouched) for any other length.
bool ComputeFileId(std::string_view creationTime, std::array<uint8_t, 16>& fileId);
bool ComputeFooterCode(std::string_view creationTime, std::array<uint8_t, 16>& code);

}  // namespace fbxfile
