/*
 * Implements the tree of named records, with children in a singly linked list and properties in a
 * growing array. Names, nodes, property slots and copied payloads come from the arena the node was
 * made with, and AddChild passes that arena on. Public calls that add strings or arrays wrap the
 * caller's memory in a view, which CopyPayload duplicates before Append stores it. Replaced names
 * and outgrown slot blocks are not given back individually; only ReleaseArray returns memory
 * early.
 */
#include "Kestrune/fbxfile/Node.h"

#include <cstring>
#include <new>

#include "Kestrune/fbxfile/FbxFile.h"
#include "Kestrune/fbxfile/internal/Arena.h"

namespace fbxfile {

// The name is copied, so the caller's string need not outlive the call.
Node::Node(internal::Arena* arena, std::string_view name)
    : arena_(arena), name_(arena->Copy(name)), nameSize_(static_cast<uint32_t>(name.size())) {}

Node* Node::FindChild(std::string_view name) const {
  for (Node* c = firstChild_; c; c = c->next_)
    if (c->Name() == name) return c;
  return nullptr;
}

Node* Node::FindNextSibling(std::string_view name) const {
  for (Node* c = next_; c; c = c->next_)
    if (c->Name() == name) return c;
  return nullptr;
}

Node* Node::AddChild(std::string_view name) {
  Node* child = new (arena_->Allocate(sizeof(Node), alignof(Node))) Node(arena_, name);
  LinkChild(child);
  return child;
}

// Appends in constant time through lastChild_. The child must not be in another list: clearing
// next_ would cut off the siblings after it there.
void Node::LinkChild(Node* child) {
  child->next_ = nullptr;
  if (lastChild_)
    lastChild_->next_ = child;
  else
    firstChild_ = child;
  lastChild_ = child;
  ++childCount_;
}

bool Node::RemoveChild(Node* child) {
  Node* prev = nullptr;
  // prev trails one node behind c, since a singly linked list gives no way back to the node whose
  // link must change.
  for (Node* c = firstChild_; c; prev = c, c = c->next_) {
    if (c != child) continue;
    if (prev)
      prev->next_ = c->next_;
    else
      firstChild_ = c->next_;
    // Removing the last child moves the tail back to prev, or to null for an only child; otherwise
    // the next LinkChild would append behind a detached node.
    if (lastChild_ == c) lastChild_ = prev;
    // A loop that removes children while walking them must fetch NextSibling() before the removal.
    c->next_ = nullptr;
    --childCount_;
    return true;
  }
  return false;
}

void Node::SetName(std::string_view name) {
  name_ = arena_->Copy(name);
  nameSize_ = static_cast<uint32_t>(name.size());
}

void Node::ReleaseArray(uint32_t i) {
  if (i >= propCount_ || !props_[i].IsArray()) return;
  // The slot is turned into an empty view before the memory is released, so it does not point at
  // released memory. The copy keeps the type and address needed for that.
  const Property old = props_[i];
  props_[i] = Property::MakeView(old.Type(), nullptr, 0);
  arena_->Release(old.Data());
}

// The slots are raw memory, so the caller must fill all of them before the properties are read.
// Capacity equals count: after a reset to 3, the next Append grows the block to 6.
Property* Node::ResetProperties(uint32_t count) {
  props_ = count
               ? static_cast<Property*>(arena_->Allocate(sizeof(Property) * size_t(count), alignof(Property)))
               : nullptr;
  propCount_ = count;
  propCapacity_ = count;
  return props_;
}

void Node::Append(const Property& p) {
  // Capacity goes 4, 8, 16 and so on from an empty node. ClearProperties keeps the capacity, so
  // refilling a node reuses its slots.
  if (propCount_ == propCapacity_) {
    const uint32_t cap = propCapacity_ ? propCapacity_ * 2 : 4;
    Property* grown =
        static_cast<Property*>(arena_->Allocate(sizeof(Property) * size_t(cap), alignof(Property)));
    // The guard avoids calling memcpy with the null props_ of a node that has no properties yet.
    if (propCount_) std::memcpy(static_cast<void*>(grown), props_, sizeof(Property) * propCount_);
    props_ = grown;
    propCapacity_ = cap;
  }
  props_[propCount_++] = p;
}

Property Node::CopyPayload(const Property& p) {
  if (p.IsPacked()) {
    // Unpacked into this document, which does not keep the other one's file; damaged data
    // leaves an empty array.
    const uint32_t count = p.PackedCount();
    void* dst = arena_->Allocate(size_t(count) * ArrayElementSize(p.Type()), 8);
    // An empty string from UnpackArray means success, so only then does the view get its full
    // count.
    return Property::MakeView(p.Type(), dst, UnpackArray(p, dst).empty() ? count : 0);
  }
  // Other types, such as numbers, carry their value inside the Property, so copying the object is
  // enough.
  if (!p.IsArray() && !p.IsString()) return p;
  // Count() is in elements for arrays and in bytes for strings: 3 doubles take 24 bytes, a string
  // of 3 characters takes 3.
  const size_t bytes = p.IsArray() ? size_t(p.Count()) * ArrayElementSize(p.Type()) : p.Count();
  void* dst = arena_->Allocate(bytes, 8);
  if (bytes) std::memcpy(dst, p.Data(), bytes);
  return Property::MakeView(p.Type(), dst, p.Count());
}

void Node::AddProperty(const Property& p) {
  Append(CopyPayload(p));
}

void Node::SetProperty(uint32_t i, const Property& p) {
  // An index past the end is ignored. The former payload stays in the arena.
  if (i < propCount_) props_[i] = CopyPayload(p);
}

void Node::AddString(std::string_view s) {
  AddProperty(Property::MakeView(PropertyType::String, s.data(), static_cast<uint32_t>(s.size())));
}
void Node::AddRaw(const void* data, uint32_t size) {
  AddProperty(Property::MakeView(PropertyType::Raw, data, size));
}
void Node::AddFloatArray(const float* v, uint32_t count) {
  AddProperty(Property::MakeView(PropertyType::FloatArray, v, count));
}
void Node::AddDoubleArray(const double* v, uint32_t count) {
  AddProperty(Property::MakeView(PropertyType::DoubleArray, v, count));
}
void Node::AddInt32Array(const int32_t* v, uint32_t count) {
  AddProperty(Property::MakeView(PropertyType::Int32Array, v, count));
}
void Node::AddInt64Array(const int64_t* v, uint32_t count) {
  AddProperty(Property::MakeView(PropertyType::Int64Array, v, count));
}
void Node::AddBoolArray(const uint8_t* v, uint32_t count) {
  AddProperty(Property::MakeView(PropertyType::BoolArray, v, count));
}
void Node::AddByteArray(const uint8_t* v, uint32_t count) {
  AddProperty(Property::MakeView(PropertyType::ByteArray, v, count));
}

void* Node::AddArrayUninitialized(PropertyType type, uint32_t count) {
  const size_t elem = ArrayElementSize(type);
  if (!elem) return nullptr;
  // The property is appended before its elements have values, so the caller must fill the storage
  // before anything reads it. For a type that is not an array, nothing is appended.
  void* dst = arena_->Allocate(size_t(count) * elem, 64);
  Append(Property::MakeView(type, dst, count));
  return dst;
}

}  // namespace fbxfile
