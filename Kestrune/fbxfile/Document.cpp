/*
 * Ties the node tree to the arena it is allocated from. Construction, moves and Clear all keep
 * arena_ and root_ paired, so that the root lies in the arena its document owns.
 */
#include "Kestrune/fbxfile/Document.h"

#include <new>
#include <utility>

#include "Kestrune/fbxfile/Node.h"
#include "Kestrune/fbxfile/internal/Arena.h"

namespace fbxfile {

static Node* NewRoot(internal::Arena& arena) {
  return new (arena.Allocate(sizeof(Node), alignof(Node))) Node(&arena, std::string_view());
}

Document::Document() : arena_(std::make_unique<internal::Arena>()), root_(NewRoot(*arena_)) {}

Document::~Document() = default;

Document::Document(Document&& other) noexcept
    : arena_(std::move(other.arena_)),
      bytes_(std::move(other.bytes_)),
      root_(other.root_),
      version_(other.version_),
      format_(other.format_) {
  // The moved-from document gets a new empty tree, so its Root() stays usable.
  other.arena_ = std::make_unique<internal::Arena>();
  other.root_ = NewRoot(*other.arena_);
}

Document& Document::operator=(Document&& other) noexcept {
  if (this != &other) {
    // The old contents pass to other and live until it is cleared or destroyed.
    std::swap(arena_, other.arena_);
    std::swap(bytes_, other.bytes_);
    std::swap(root_, other.root_);
    std::swap(version_, other.version_);
    std::swap(format_, other.format_);
  }
  return *this;
}

Node* Document::Find(std::string_view name) const {
  return root_->FindChild(name);
}

Node* Document::FindOrAdd(std::string_view name) {
  Node* n = root_->FindChild(name);
  return n ? n : root_->AddChild(name);
}

void Document::Clear() {
  // Invalidates every Node pointer taken from this document; version and format stay.
  arena_ = std::make_unique<internal::Arena>();
  root_ = NewRoot(*arena_);
  bytes_.reset();
}

}  // namespace fbxfile
