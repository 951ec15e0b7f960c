#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

namespace fbxfile {

class Node;
namespace internal {
class Arena;
}

enum class FileFormat { Binary, Ascii };

// An FBX file as a tree: a nameless root node whose children are the top-level nodes
// (FBXHeaderExtension, GlobalSettings, Objects, Connections ...), plus the file version.
// The document owns all nodes and payloads; it can be moved but not copied.
class Document {
 public:
  Document();
  ~Document();
  Document(Document&& other) noexcept;
  Document& operator=(Document&& other) noexcept;
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  Node& Root() { return *root_; }
  const Node& Root() const { return *root_; }
  // Top-level node by name, or null.
  Node* Find(std::string_view name) const;
  // Top-level node by name, added at the end when missing.
  Node* FindOrAdd(std::string_view name);

  // File version, 1000 * major + 100 * minor (7400 for 7.4). Readers set it from the binary
  // header or from the ASCII first line / FBXHeaderExtension; the writer takes its own from the
  // write options.
  uint32_t Version() const { return version_; }
  void SetVersion(uint32_t version) { version_ = version; }
  // Format of the file this document was read from (Binary for new documents).
  FileFormat SourceFormat() const { return format_; }
  void SetSourceFormat(FileFormat format) { format_ = format; }

  // Drops every node; the memory is released.
  void Clear();

  // Keeps `bytes` (the file that was read) as long as the document holds arrays left packed in
  // them (Property::IsPacked); Clear drops them.
  void KeepBytes(std::shared_ptr<const void> bytes) { bytes_ = std::move(bytes); }
  // The bytes kept: a reader that keeps arrays packed beyond the document's life keeps them too.
  const std::shared_ptr<const void>& KeptBytes() const { return bytes_; }

  internal::Arena& Arena() { return *arena_; }

 private:
  std::unique_ptr<internal::Arena> arena_;
  std::shared_ptr<const void> bytes_;
  Node* root_;
  uint32_t version_ = 7400;
  FileFormat format_ = FileFormat::Binary;
};

}  // namespace fbxfile
