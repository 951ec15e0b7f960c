// Binary FBX reader. The whole file is in memory; records are walked once, strings are copied
// into the document's arena, raw arrays are copied and compressed (zlib format) arrays inflated straight into
// their final storage on the shared worker pool once the walk is done (large ones one by one, small
// ones in runs), unless the reading asked for them to stay packed in the file's bytes for UnpackArray. Every count is checked against the
// bytes that remain before anything is allocated.
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Kestrune/fbxfile/Node.h"
#include "Kestrune/fbxfile/WorkerPool.h"
#include "Kestrune/fbxfile/internal/Arena.h"
#include "Kestrune/fbxfile/internal/PackedArray.h"
#include "Kestrune/fbxfile/internal/Readers.h"

namespace fbxfile::internal {

namespace {

constexpr char kMagic[] = "Kaydara FBX Binary  \0\x1a";  // 22 bytes checked; byte 22 is the endianness flag
constexpr size_t kHeaderSize = 27;
// deflate cannot expand better than about 1032:1; a declared size beyond that is a lie.
constexpr uint64_t kMaxInflateRatio = 1032;
constexpr size_t kDeferInflateBytes = 256 * 1024;
// Small arrays (an animation curve's times and values, a few kilobytes each) are inflated in runs
// of consecutive arrays of about this many bytes in all, one run a job: a file of thousands of
// curves keeps the pool's threads busy without paying a job's start for every array.
constexpr size_t kSmallInflateRunBytes = 256 * 1024;

template <typename T>
T Load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}

// ISA-L's and libdeflate's vector decoders can return with the upper halves of the AVX registers
// still marked in use. Until something clears them, every SSE instruction of that thread waits on
// them: the transform arithmetic run after a read (compiled for SSE) was measured ten times
// slower. Clears them after a decoder ran, on processors that have them.
void ClearUpperVectorState() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool avx = __builtin_cpu_supports("avx");
  if (avx) __asm__ volatile("vzeroupper");
#endif
}

struct InflateJob {
  const uint8_t* src;
  size_t srcSize;
  uint8_t* dst;
  size_t dstSize;
  uint64_t offset;        // of the array's type byte, for messages
  std::string_view node;  // the record's name (in the file's bytes) and the property's index, for messages
  uint32_t index;
};

// Inflates a zlib stream into exactly dstSize bytes with libdeflate, which decodes the same
// format about twice as fast as zlib and costs little to start, for the many small arrays of a
// file. Returns an empty string or what went wrong.
std::string Inflate(libdeflate_decompressor* d, const uint8_t* src, size_t srcSize, uint8_t* dst,
                    size_t dstSize) {
  if (!d) return "out of memory while decompressing";
  size_t produced = 0;
  const libdeflate_result result = libdeflate_zlib_decompress(d, src, srcSize, dst, dstSize, &produced);
  ClearUpperVectorState();
  switch (result) {
    case LIBDEFLATE_SUCCESS:
      if (produced == dstSize) return "";
      return "compressed data ends early (" + std::to_string(produced) + " of " + std::to_string(dstSize) +
             " bytes)";
    case LIBDEFLATE_INSUFFICIENT_SPACE:
      return "compressed data is longer than the declared array length";
    case LIBDEFLATE_SHORT_OUTPUT:
      return "compressed data ends early";
    default:
      return "compressed data is damaged";
  }
}

// One decompressor per thread, freed with it.
struct Decompressor {
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  ~Decompressor() { libdeflate_free_decompressor(d); }
  Decompressor() = default;
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;
};

// The two bytes that open a zlib stream: deflate with a window of at most 32 kB, a header check
// that holds, and no preset dictionary (which no array uses).
bool ZlibHeaderValid(const uint8_t* src, size_t srcSize) {
  if (srcSize < 2) return false;
  const unsigned cmf = src[0], flg = src[1];
  return (cmf & 0x0f) == 8 && (cmf >> 4) <= 7 && (cmf * 256 + flg) % 31 == 0 && (flg & 0x20) == 0;
}

// ISA-L decodes the deflate data of a zlib stream with its checksum turned off, and the Adler-32
// of the output is taken with libdeflate, which sums about three times as fast: on an array that
// compresses well (a mesh's normals) ISA-L's own sum took longer than the decoding. Once ISA-L
// has finished the last block, the whole bytes it read ahead are still in its bit buffer; the
// stored checksum (4 bytes, big-endian) starts right after the deflate data. Returns an empty
// string or what went wrong.
std::string CheckZlibTrailer(const inflate_state& state, const uint8_t* src, size_t srcSize, uint32_t adler) {
  const size_t read = static_cast<size_t>(state.next_in - src);
  const size_t ahead = state.read_in_length > 0 ? static_cast<size_t>(state.read_in_length) / 8 : 0;
  if (read > srcSize || ahead > read) return "compressed data is damaged";
  const size_t end = read - ahead;
  if (srcSize - end < 4) return "compressed data ends early (its checksum is missing)";
  const uint8_t* t = src + end;
  const uint32_t stored = uint32_t(t[0]) << 24 | uint32_t(t[1]) << 16 | uint32_t(t[2]) << 8 | t[3];
  return stored == adler ? std::string() : "compressed data is damaged (its checksum differs)";
}

// Inflates a large zlib stream into exactly dstSize bytes with ISA-L. The index arrays of a mesh
// (polygon vertices, UV indices) repeat with short distances of 12 or 16 bytes, which ISA-L copies
// two to three times as fast as libdeflate; as one array is one stream and cannot be split across
// threads, the slowest such array decides how long a large file takes. Outputs above 4 GiB, which
// ISA-L cannot count, go to libdeflate. Returns an empty string or what went wrong.
std::string InflateLarge(Decompressor& fallback, inflate_state& state, const uint8_t* src, size_t srcSize,
                         uint8_t* dst, size_t dstSize) {
  if (dstSize > UINT32_MAX || srcSize > UINT32_MAX) return Inflate(fallback.d, src, srcSize, dst, dstSize);
  if (!ZlibHeaderValid(src, srcSize)) return "compressed data is damaged";
  isal_inflate_init(&state);
  state.crc_flag = ISAL_DEFLATE;  // the zlib header is checked above, the checksum below
  state.next_in = const_cast<uint8_t*>(src + 2);
  state.avail_in = static_cast<uint32_t>(srcSize - 2);
  state.next_out = dst;
  state.avail_out = static_cast<uint32_t>(dstSize);
  const int result = isal_inflate_stateless(&state);
  std::string error;
  switch (result) {
    case ISAL_DECOMP_OK:
      if (state.total_out != dstSize)
        error = "compressed data ends early (" + std::to_string(state.total_out) + " of " +
                std::to_string(dstSize) + " bytes)";
      break;
    case ISAL_OUT_OVERFLOW:
      error = "compressed data is longer than the declared array length";
      break;
    case ISAL_END_INPUT:
      error = "compressed data ends early";
      break;
    default:
      error = "compressed data is damaged";
  }
  if (error.empty()) error = CheckZlibTrailer(state, src, srcSize, libdeflate_adler32(1, dst, dstSize));
  ClearUpperVectorState();
  return error;
}

class BinaryReader {
 public:
  BinaryReader(const uint8_t* data, size_t size, Document& doc, const ReadOptions& options, bool mayPack)
      : data_(data),
        size_(size),
        doc_(doc),
        arena_(doc.Arena()),
        options_(options),
        mayPack_(mayPack && options.leavePacked) {}

  ReadStatus Run() {
    if (size_ < kHeaderSize) return Fail(0, "file is too short for a binary FBX header");
    if (std::memcmp(data_, kMagic, 22) != 0)
      return Fail(0, "not a binary FBX file: the header magic is wrong");
    if (data_[22] != 0) return Fail(22, "big-endian binary FBX files are not supported");
    const uint32_t version = Load<uint32_t>(data_ + 23);
    if (version < 6000 || version > 7999)
      return Fail(23, "unsupported binary FBX version " + std::to_string(version));
    doc_.SetVersion(version);
    doc_.SetSourceFormat(FileFormat::Binary);
    wide_ = version >= 7500;
    headerSize_ = wide_ ? 25 : 13;
    uint64_t pos = kHeaderSize;
    if (!ParseList(pos, size_, &doc_.Root(), 0, true)) return status_;
    if (!RunDeferredInflation()) return status_;
    return status_;
  }

 private:
  ReadStatus Fail(uint64_t offset, const std::string& what) {
    if (status_.ok) {
      status_.ok = false;
      status_.byteOffset = offset;
      status_.message = what + " at byte offset " + std::to_string(offset);
    }
    return status_;
  }
  bool Failed(uint64_t offset, const std::string& what) {
    Fail(offset, what);
    return false;
  }

  // Reads sibling records from `pos` up to `limit`. Top-level lists must end with a null record;
  // nested lists end at `limit`, with or without a null record there.
  bool ParseList(uint64_t& pos, uint64_t limit, Node* parent, uint32_t depth, bool top) {
    while (true) {
      if (!top && pos == limit) return true;
      if (limit - pos < headerSize_) {
        if (top) return Failed(pos, "file ends before the closing null record of the node list");
        return Failed(pos,
                      "record of '" + std::string(parent->Name()) + "' ends inside a child record header");
      }
      const uint8_t* h = data_ + pos;
      uint64_t endOffset, numProps, propLen;
      if (wide_) {
        endOffset = Load<uint64_t>(h);
        numProps = Load<uint64_t>(h + 8);
        propLen = Load<uint64_t>(h + 16);
      } else {
        endOffset = Load<uint32_t>(h);
        numProps = Load<uint32_t>(h + 4);
        propLen = Load<uint32_t>(h + 8);
      }
      const uint8_t nameLen = h[headerSize_ - 1];
      if (endOffset == 0) {
        // Null record: ends the list.
        if (numProps || propLen || nameLen) return Failed(pos, "null record with non-zero fields");
        pos += headerSize_;
        if (!top && pos != limit)
          return Failed(pos, "data after the null record of '" + std::string(parent->Name()) + "'");
        return true;
      }
      const uint64_t nameStart = pos + headerSize_;
      if (limit - nameStart < nameLen) return Failed(pos, "record name runs past the end of its parent");
      const uint64_t propStart = nameStart + nameLen;
      std::string_view name(reinterpret_cast<const char*>(data_ + nameStart), nameLen);
      if (endOffset < propStart || endOffset > limit)
        return Failed(pos, "record '" + std::string(name) + "' has end offset " + std::to_string(endOffset) +
                               " outside " + std::to_string(propStart) + ".." + std::to_string(limit));
      if (propLen > endOffset - propStart)
        return Failed(pos, "property list of '" + std::string(name) + "' (" + std::to_string(propLen) +
                               " bytes) is longer than its record");
      if (numProps > propLen / 2)  // the smallest property takes 2 bytes
        return Failed(pos, "record '" + std::string(name) + "' declares " + std::to_string(numProps) +
                               " properties in " + std::to_string(propLen) + " bytes");
      if (depth >= options_.maxDepth)
        return Failed(pos, "nodes are nested deeper than " + std::to_string(options_.maxDepth) + " levels");

      Node* node = new (arena_.Allocate(sizeof(Node), alignof(Node))) Node(&arena_, name);
      parent->LinkChild(node);
      Property* props = node->ResetProperties(static_cast<uint32_t>(numProps));
      const uint64_t propEnd = propStart + propLen;
      uint64_t p = propStart;
      for (uint32_t i = 0; i < numProps; ++i)
        if (!ParseProperty(p, propEnd, parent->Name(), name, i, props[i])) return false;
      if (p != propEnd)
        return Failed(p, "property list of '" + std::string(name) + "' is " + std::to_string(propLen) +
                             " bytes but its properties take " + std::to_string(p - propStart));
      if (p < endOffset && !ParseList(p, endOffset, node, depth + 1, false)) return false;
      pos = endOffset;
    }
  }

  bool ParseProperty(uint64_t& p, uint64_t end, std::string_view parent, std::string_view node,
                     uint32_t index, Property& out) {
    auto where = [&] { return "property " + std::to_string(index) + " of '" + std::string(node) + "'"; };
    if (p >= end) return Failed(p, where() + " is missing from the property list");
    const uint64_t at = p;
    const char code = static_cast<char>(data_[p++]);
    const uint64_t left = end - p;
    auto need = [&](uint64_t n) { return left >= n ? true : Failed(at, where() + " is cut short"); };
    const uint8_t* d = data_ + p;
    switch (code) {
      case 'Y':
        if (!need(2)) return false;
        out = Property::MakeInt16(Load<int16_t>(d));
        p += 2;
        return true;
      case 'C':
        if (!need(1)) return false;
        out = Property::MakeBool(d[0]);
        p += 1;
        return true;
      case 'I':
        if (!need(4)) return false;
        out = Property::MakeInt32(Load<int32_t>(d));
        p += 4;
        return true;
      case 'F':
        if (!need(4)) return false;
        out = Property::MakeFloat(Load<float>(d));
        p += 4;
        return true;
      case 'D':
        if (!need(8)) return false;
        out = Property::MakeDouble(Load<double>(d));
        p += 8;
        return true;
      case 'L':
        if (!need(8)) return false;
        out = Property::MakeInt64(Load<int64_t>(d));
        p += 8;
        return true;
      case 'S':
      case 'R': {
        if (!need(4)) return false;
        const uint32_t len = Load<uint32_t>(d);
        if (len > left - 4)
          return Failed(at, where() + " declares " + std::to_string(len) + " bytes but only " +
                                std::to_string(left - 4) + " remain in the property list");
        const char* copy = arena_.Copy(std::string_view(reinterpret_cast<const char*>(d + 4), len));
        out = Property::MakeView(static_cast<PropertyType>(code), copy, len);
        p += 4 + uint64_t(len);
        return true;
      }
      case 'f':
      case 'd':
      case 'l':
      case 'i':
      case 'b':
      case 'c': {
        if (!need(12)) return false;
        const PropertyType type = static_cast<PropertyType>(code);
        const uint32_t count = Load<uint32_t>(d);
        const uint32_t encoding = Load<uint32_t>(d + 4);
        const uint32_t stored = Load<uint32_t>(d + 8);
        const uint64_t bytes = uint64_t(count) * ArrayElementSize(type);
        if (stored > left - 12)
          return Failed(at, where() + ": array data of " + std::to_string(stored) +
                                " bytes runs past the property list");
        const uint8_t* src = d + 12;
        if (encoding > 1) return Failed(at, where() + ": unknown array encoding " + std::to_string(encoding));
        if (encoding == 0 && stored != bytes)
          return Failed(at, where() + ": array of " + std::to_string(count) + " elements stored in " +
                                std::to_string(stored) + " bytes");
        if (encoding == 1 && bytes > uint64_t(stored) * kMaxInflateRatio + 64)
          return Failed(at, where() + ": " + std::to_string(count) + " elements cannot come from " +
                                std::to_string(stored) + " compressed bytes");
        if (mayPack_ && bytes >= kDeferInflateBytes && options_.leavePacked(parent, node)) {
          auto* packed = new (arena_.Allocate(sizeof(PackedArray), alignof(PackedArray)))
              PackedArray{src, at, stored, count, encoding};
          out = Property::MakePacked(type, packed);
        } else if (encoding == 0) {
          void* dst = arena_.Allocate(bytes, 64);
          if (bytes) std::memcpy(dst, src, bytes);
          out = Property::MakeView(type, dst, count);
        } else {
          uint8_t* dst = static_cast<uint8_t*>(arena_.Allocate(bytes, 64));
          out = Property::MakeView(type, dst, count);
          deferred_.push_back({src, stored, dst, size_t(bytes), at, node, index});
        }
        p += 12 + uint64_t(stored);
        return true;
      }
      default:
        return Failed(at, where() + " has unknown type code 0x" + Hex(static_cast<uint8_t>(code)));
    }
  }

  static std::string Hex(uint8_t v) {
    static const char* digits = "0123456789abcdef";
    return {digits[v >> 4], digits[v & 15]};
  }

  // Inflates the arrays the walk put aside. A large array is a job of its own, inflated by ISA-L;
  // consecutive small ones form runs of about kSmallInflateRunBytes, each run a job inflated by
  // libdeflate, which starts faster. The first damaged array in file order is reported.
  bool RunDeferredInflation() {
    if (deferred_.empty()) return true;
    std::vector<std::string> errors(deferred_.size());
    // Each job: the range [first, last) of deferred_ it inflates, and its bytes.
    struct Job {
      size_t first, last, bytes;
    };
    std::vector<Job> jobs;
    for (size_t i = 0; i < deferred_.size(); ++i) {
      const size_t bytes = deferred_[i].dstSize;
      const bool large = bytes >= kDeferInflateBytes;
      if (large || jobs.empty() || jobs.back().bytes >= kSmallInflateRunBytes ||
          deferred_[jobs.back().first].dstSize >= kDeferInflateBytes)
        jobs.push_back({i, i, 0});
      jobs.back().last = i + 1;
      jobs.back().bytes += bytes;
    }
    // Largest first so that threads finish together.
    std::stable_sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return a.bytes > b.bytes; });
    // On the process's shared pool: the threads are there already, and no read takes more of
    // them than the pool has.
    WorkerPool::Shared().Run(
        jobs.size(),
        [&](size_t k) {
          const Job& job = jobs[k];
          Decompressor decompressor;
          if (job.last - job.first == 1 && deferred_[job.first].dstSize >= kDeferInflateBytes) {
            const InflateJob& j = deferred_[job.first];
            const std::unique_ptr<inflate_state> state(new inflate_state);  // large: kept off the stack
            errors[job.first] = InflateLarge(decompressor, *state, j.src, j.srcSize, j.dst, j.dstSize);
            return;
          }
          for (size_t i = job.first; i < job.last; ++i) {
            const InflateJob& j = deferred_[i];
            errors[i] = Inflate(decompressor.d, j.src, j.srcSize, j.dst, j.dstSize);
          }
        },
        options_.parallelDecompression);
    for (size_t i = 0; i < deferred_.size(); ++i)
      if (!errors[i].empty()) {
        const InflateJob& j = deferred_[i];
        return Failed(j.offset, "property " + std::to_string(j.index) + " of '" + std::string(j.node) +
                                    "': " + errors[i]);
      }
    return true;
  }

  const uint8_t* data_;
  size_t size_;
  Document& doc_;
  Arena& arena_;
  const ReadOptions& options_;
  ReadStatus status_;
  bool wide_ = false;
  uint32_t headerSize_ = 13;
  std::vector<InflateJob> deferred_;
  bool mayPack_;
};

}  // namespace

bool LooksBinary(const uint8_t* data, size_t size) {
  if (size >= 18 && std::memcmp(data, "Kaydara FBX Binary", 18) == 0) return true;
  // A damaged binary header: text files have no NUL or 0x1A byte at the start.
  for (size_t i = 0; i < std::min<size_t>(size, kHeaderSize); ++i)
    if (data[i] == 0 || data[i] == 0x1A) return true;
  return false;
}

ReadStatus ReadBinary(const uint8_t* data, size_t size, Document& doc, const ReadOptions& options,
                      bool mayPack) {
  return BinaryReader(data, size, doc, options, mayPack).Run();
}

}  // namespace fbxfile::internal

namespace fbxfile {

std::string UnpackArray(const Property& p, void* out) {
  auto* dst = static_cast<uint8_t*>(out);
  if (p.IsPacked()) {
    // A zlib stream inflates straight into `out`, with no copy through pieces.
    const auto& packed = *static_cast<const internal::PackedArray*>(p.PackedData());
    if (packed.encoding == 1) {
      const size_t bytes = size_t(packed.count) * ArrayElementSize(p.Type());
      internal::Decompressor fallback;
      const std::unique_ptr<inflate_state> state(new inflate_state);  // large: kept off the stack
      const std::string error =
          internal::InflateLarge(fallback, *state, packed.data, packed.size, dst, bytes);
      return error.empty() ? error : "array at byte offset " + std::to_string(packed.offset) + ": " + error;
    }
  }
  return UnpackArray(p, ArrayElementSize(p.Type()), [&dst](const void* piece, size_t bytes) {
    std::memcpy(dst, piece, bytes);
    dst += bytes;
  });
}

std::string UnpackArray(const Property& p, size_t unitBytes,
                        const std::function<void(const void* data, size_t bytes)>& sink) {
  using internal::PackedArray;
  if (!p.IsPacked()) {
    const size_t bytes = size_t(p.Count()) * ArrayElementSize(p.Type());
    if (bytes) sink(p.Data(), bytes);
    return std::string();
  }
  const auto& packed = *static_cast<const PackedArray*>(p.PackedData());
  const size_t bytes = size_t(packed.count) * ArrayElementSize(p.Type());
  if (packed.encoding == 0) {
    if (bytes) sink(packed.data, bytes);  // the reader checked that the sizes agree
    return std::string();
  }
  auto fail = [&packed](const std::string& what) {
    return "array at byte offset " + std::to_string(packed.offset) + ": " + what;
  };
  if (unitBytes == 0) unitBytes = 1;
  // Pieces of a few hundred kilobytes stay in the processor's cache while ISA-L checks their
  // zlib checksum and the sink converts them, so each number goes to memory once.
  constexpr size_t kPieceBytes = 512 * 1024;
  const size_t pieceBytes = std::max<size_t>(1, kPieceBytes / unitBytes) * unitBytes;
  if (!internal::ZlibHeaderValid(packed.data, packed.size)) return fail("compressed data is damaged");
  const std::unique_ptr<inflate_state> state(new inflate_state);  // large: kept off the stack
  isal_inflate_init(state.get());
  state->crc_flag = ISAL_DEFLATE;  // the zlib header is checked above, the checksum at the end
  state->next_in = const_cast<uint8_t*>(packed.data + 2);
  state->avail_in = packed.size - 2;
  const std::unique_ptr<uint8_t[]> piece(new uint8_t[pieceBytes]);
  size_t done = 0;
  uint32_t adler = 1;
  std::string error;
  while (error.empty() && state->block_state != ISAL_BLOCK_FINISH) {
    // Once every declared byte came out, one byte more of room shows data beyond them; the
    // stream must end there, before its checksum.
    const size_t room = done < bytes ? std::min(pieceBytes, bytes - done) : 1;
    state->next_out = piece.get();
    state->avail_out = static_cast<uint32_t>(room);
    const uint32_t inBefore = state->avail_in;
    const int result = isal_inflate(state.get());
    const size_t produced = room - state->avail_out;
    if (produced) adler = libdeflate_adler32(adler, piece.get(), produced);
    internal::ClearUpperVectorState();  // before the sink's arithmetic
    if (result < 0) {
      error = "compressed data is damaged";
    } else if (done >= bytes && produced > 0) {
      error = "compressed data is longer than the declared array length";
    } else if (produced == 0 && state->avail_in == inBefore && state->block_state != ISAL_BLOCK_FINISH) {
      error =
          "compressed data ends early (" + std::to_string(done) + " of " + std::to_string(bytes) + " bytes)";
    } else {
      const size_t whole = produced - produced % unitBytes;  // a short last piece is an error below
      if (whole) sink(piece.get(), whole);
      done += produced;
    }
  }
  if (error.empty() && done != bytes)
    error =
        "compressed data ends early (" + std::to_string(done) + " of " + std::to_string(bytes) + " bytes)";
  if (error.empty()) error = internal::CheckZlibTrailer(*state, packed.data, packed.size, adler);
  return error.empty() ? error : fail(error);
}

}  // namespace fbxfile
