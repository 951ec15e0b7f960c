// Binary FBX writer. Records are written front to back into one buffer; each header is patched
// once its node is complete. Arrays are deflated (zlib format) straight into the output buffer.
#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Kestrune/fbxfile/Node.h"
#include "Kestrune/fbxfile/WorkerPool.h"
#include "Kestrune/fbxfile/internal/Writers.h"

namespace fbxfile::internal {

namespace {

constexpr uint8_t kFooterMagic[16] = {0xF8, 0x5A, 0x8C, 0x6A, 0xDE, 0xF5, 0xD9, 0x7E,
                                      0xEC, 0xE9, 0x0C, 0xE3, 0x75, 0x8F, 0x29, 0x0B};

class BinaryWriter {
 public:
  BinaryWriter(std::string& out, const WriteOptions& options)
      : out_(out), options_(options), wide_(options.version >= 7500), headerSize_(wide_ ? 25 : 13) {}
  BinaryWriter(const BinaryWriter&) = delete;
  BinaryWriter& operator=(const BinaryWriter&) = delete;

  WriteStatus Run(const Document& doc) {
    if (options_.version < 7100 || options_.version > 7700)
      return Fail("binary FBX version " + std::to_string(options_.version) +
                  " cannot be written (7100 to 7700)");
    base_ = out_.size();
    out_.append("Kaydara FBX Binary  ", 20);
    out_.push_back('\0');
    out_.push_back('\x1a');
    out_.push_back('\0');
    Put<uint32_t>(options_.version);
    if (!CompressAhead(doc)) return status_;
    for (const Node* n = doc.Root().FirstChild(); n; n = n->NextSibling())
      if (!WriteNode(*n, n->Name() == "Objects")) return status_;
    out_.append(headerSize_, '\0');
    WriteFooter(doc);
    return status_;
  }

 private:
  WriteStatus Fail(const std::string& what) {
    if (status_.ok) {
      status_.ok = false;
      status_.message = what;
    }
    return status_;
  }

  template <typename T>
  void Put(T v) {
    char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    out_.append(b, sizeof(T));
  }
  template <typename T>
  void PutAt(size_t at, T v) {
    std::memcpy(&out_[at], &v, sizeof(T));
  }

  // Whether array property `p` is written compressed (when that makes it smaller).
  bool Compresses(const Property& p) const {
    if (!p.IsArray() || !options_.compressArrays) return false;
    const size_t bytes = size_t(p.Count()) * ArrayElementSize(p.Type());
    return bytes >= options_.compressMinBytes && bytes > 0;
  }

  void CollectCompressed(const Node& node, std::vector<const Property*>& out) const {
    for (const Property& p : node)
      if (Compresses(p)) out.push_back(&p);
    for (const Node* c = node.FirstChild(); c; c = c->NextSibling()) CollectCompressed(*c, out);
  }

  // Compresses every array that will be written compressed before the file is laid out, on the
  // shared worker pool: the arrays are independent, and a file of many animation curves spends
  // most of its writing time compressing them. Each piece of the work has its own compressor and
  // takes a run of consecutive arrays of about equal size; the results are the bytes a single
  // compressor would give. There are several pieces per thread, taken in turn by whichever thread
  // is free, so that a thread the system holds back does not hold up the whole file. Each array is
  // compressed into the piece's scratch buffer and only its compressed bytes are copied out.
  // WriteProperty takes them in the order of the walk.
  bool CompressAhead(const Document& doc) {
    std::vector<const Property*> arrays;
    for (const Node* n = doc.Root().FirstChild(); n; n = n->NextSibling()) CollectCompressed(*n, arrays);
    if (arrays.empty()) return true;
    size_t total = 0;
    for (const Property* p : arrays) total += size_t(p->Count()) * ArrayElementSize(p->Type());
    const size_t pieces = std::min<size_t>(arrays.size(), 4 * (WorkerPool::Shared().Helpers() + 1));
    std::vector<size_t> first(pieces + 1, arrays.size());
    first[0] = 0;
    for (size_t i = 0, piece = 1, sum = 0; i < arrays.size() && piece < pieces; ++i) {
      sum += size_t(arrays[i]->Count()) * ArrayElementSize(arrays[i]->Type());
      if (sum * pieces >= total * piece) first[piece++] = i + 1;
    }
    compressed_.assign(arrays.size(), std::string());
    const int level = std::clamp(options_.compressionLevel < 0 ? 6 : options_.compressionLevel, 0, 12);
    std::vector<char> failed(pieces, 0);
    WorkerPool::Shared().Run(pieces, [&](size_t piece) {
      libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
      if (!compressor) {
        failed[piece] = 1;
        return;
      }
      std::unique_ptr<char[]> scratch;
      size_t scratchBytes = 0;
      for (size_t i = first[piece]; i < first[piece + 1]; ++i) {
        const Property& p = *arrays[i];
        const size_t bytes = size_t(p.Count()) * ArrayElementSize(p.Type());
        if (bytes < 2) continue;
        // Room for one byte less than the raw data: a result that does not fit would not help.
        if (scratchBytes < bytes - 1) {
          scratchBytes = bytes - 1;
          scratch.reset(new char[scratchBytes]);
        }
        const size_t stored = libdeflate_zlib_compress(compressor, p.Data(), bytes, scratch.get(), bytes - 1);
        if (stored <= std::numeric_limits<uint32_t>::max()) compressed_[i].assign(scratch.get(), stored);
      }
      libdeflate_free_compressor(compressor);
    });
    if (std::find(failed.begin(), failed.end(), 1) != failed.end())
      return Fail("the compressor could not start"), false;
    return true;
  }

  // `childrenOfObjects`: the children of this node are objects and always get a null record,
  // which some readers need to see their (possibly empty) child block.
  bool WriteNode(const Node& node, bool childrenOfObjects, bool isObject = false) {
    if (node.Name().size() > 255)
      return Fail("node name longer than 255 bytes: " + std::string(node.Name().substr(0, 40)) + "..."),
             false;
    const size_t start = out_.size();
    out_.append(headerSize_, '\0');
    out_.append(node.Name().data(), node.Name().size());
    const size_t propStart = out_.size();
    for (const Property& p : node)
      if (!WriteProperty(node, p)) return false;
    const size_t propLen = out_.size() - propStart;
    for (const Node* c = node.FirstChild(); c; c = c->NextSibling())
      if (!WriteNode(*c, false, childrenOfObjects)) return false;
    if (node.FirstChild() || node.PropertyCount() == 0 || isObject) out_.append(headerSize_, '\0');
    const uint64_t end = out_.size() - base_;
    if (wide_) {
      PutAt<uint64_t>(start, end);
      PutAt<uint64_t>(start + 8, node.PropertyCount());
      PutAt<uint64_t>(start + 16, propLen);
    } else {
      if (end > std::numeric_limits<uint32_t>::max())
        return Fail("file grows beyond 4 GiB, which needs version 7500 or later"), false;
      PutAt<uint32_t>(start, static_cast<uint32_t>(end));
      PutAt<uint32_t>(start + 4, node.PropertyCount());
      PutAt<uint32_t>(start + 8, static_cast<uint32_t>(propLen));
    }
    out_[start + headerSize_ - 1] = static_cast<char>(node.Name().size());
    return true;
  }

  bool WriteProperty(const Node& node, const Property& p) {
    out_.push_back(static_cast<char>(p.Type()));
    switch (p.Type()) {
      case PropertyType::Int16:
        Put<int16_t>(static_cast<int16_t>(p.Int()));
        return true;
      case PropertyType::Bool:
        out_.push_back(static_cast<char>(p.Int()));
        return true;
      case PropertyType::Int32:
        Put<int32_t>(static_cast<int32_t>(p.Int()));
        return true;
      case PropertyType::Float:
        Put<float>(static_cast<float>(p.Double()));
        return true;
      case PropertyType::Double:
        Put<double>(p.Double());
        return true;
      case PropertyType::Int64:
        Put<int64_t>(p.Int());
        return true;
      case PropertyType::String:
      case PropertyType::Raw:
        Put<uint32_t>(p.Count());
        out_.append(static_cast<const char*>(p.Data()), p.Count());
        return true;
      default:
        break;
    }
    const size_t bytes = size_t(p.Count()) * ArrayElementSize(p.Type());
    Put<uint32_t>(p.Count());
    if (Compresses(p) && next_ < compressed_.size()) {
      // Compressed ahead, in this order (CompressAhead); empty when compression did not help.
      std::string& stored = compressed_[next_++];
      if (!stored.empty()) {
        Put<uint32_t>(1);
        Put<uint32_t>(static_cast<uint32_t>(stored.size()));
        out_.append(stored);
        std::string().swap(stored);  // given back as the file grows
        return true;
      }
    }
    if (bytes > std::numeric_limits<uint32_t>::max())
      return Fail("array of '" + std::string(node.Name()) + "' is larger than 4 GiB"), false;
    Put<uint32_t>(0);
    Put<uint32_t>(static_cast<uint32_t>(bytes));
    out_.append(static_cast<const char*>(p.Data()), bytes);
    return true;
  }

  void WriteFooter(const Document& doc) {
    std::string_view time = kDefaultCreationTime;
    if (const Node* n = doc.Find("CreationTime"))
      if (n->PropertyCount() && n->Prop(0).Type() == PropertyType::String && n->Prop(0).Count() == 23)
        time = n->Prop(0).String();
    std::array<uint8_t, 16> code{};
    ComputeFooterCode(time, code);
    out_.append(reinterpret_cast<const char*>(code.data()), 16);
    const size_t pad = 16 - ((out_.size() - base_) & 15);
    out_.append(pad, '\0');
    Put<uint32_t>(0);
    Put<uint32_t>(options_.version);
    out_.append(120, '\0');
    out_.append(reinterpret_cast<const char*>(kFooterMagic), 16);
  }

  std::string& out_;
  const WriteOptions& options_;
  const bool wide_;
  const size_t headerSize_;
  size_t base_ = 0;
  WriteStatus status_;
  std::vector<std::string> compressed_;
  size_t next_ = 0;
};

}  // namespace

WriteStatus WriteBinary(const Document& doc, std::string& out, const WriteOptions& options) {
  return BinaryWriter(out, options).Run(doc);
}

}  // namespace fbxfile::internal
