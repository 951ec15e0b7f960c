#pragma once

#include <cstdint>
#include <string_view>

#include "Kestrune/fbxfile/Property.h"

namespace fbxfile {

namespace internal {
class Arena;
}

// One record of the FBX tree: a name, a list of typed properties and child nodes. Nodes are made
// and owned by a Document (all memory lives in its arena) and are never deleted one by one; a
// node removed from its parent simply becomes unreachable. Pointers to nodes and the payloads of
// their properties stay valid as long as the document.
class Node {
 public:
  Node(internal::Arena* arena, std::string_view name);
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  std::string_view Name() const { return {name_, nameSize_}; }

  // Properties.
  uint32_t PropertyCount() const { return propCount_; }
  // Property i; i must be below PropertyCount().
  const Property& Prop(uint32_t i) const { return props_[i]; }
  // Property i or null when there are fewer properties.
  const Property* PropOrNull(uint32_t i) const { return i < propCount_ ? &props_[i] : nullptr; }
  const Property* begin() const { return props_; }
  const Property* end() const { return props_ + propCount_; }

  // Children, as a singly linked list in file order.
  Node* FirstChild() const { return firstChild_; }
  Node* NextSibling() const { return next_; }
  uint32_t ChildCount() const { return childCount_; }
  // First child named `name`, or null.
  Node* FindChild(std::string_view name) const;
  // The next sibling after this one with the same name as `name`, or null.
  Node* FindNextSibling(std::string_view name) const;

  // Editing. Names longer than 255 bytes are accepted here but refused by the binary writer.
  Node* AddChild(std::string_view name);
  // Unlinks `child` (which must be a direct child); returns false when it is not one.
  bool RemoveChild(Node* child);
  void SetName(std::string_view name);

  // Appends a property; strings and arrays are copied into the document, so `p` may come from any
  // document or from a reader's buffer.
  void AddProperty(const Property& p);
  void AddInt16(int16_t v) { Append(Property::MakeInt16(v)); }
  void AddBool(uint8_t raw) { Append(Property::MakeBool(raw)); }
  void AddInt32(int32_t v) { Append(Property::MakeInt32(v)); }
  void AddFloat(float v) { Append(Property::MakeFloat(v)); }
  void AddDouble(double v) { Append(Property::MakeDouble(v)); }
  void AddInt64(int64_t v) { Append(Property::MakeInt64(v)); }
  void AddString(std::string_view s);
  void AddRaw(const void* data, uint32_t size);
  void AddFloatArray(const float* v, uint32_t count);
  void AddDoubleArray(const double* v, uint32_t count);
  void AddInt32Array(const int32_t* v, uint32_t count);
  void AddInt64Array(const int64_t* v, uint32_t count);
  void AddBoolArray(const uint8_t* v, uint32_t count);
  void AddByteArray(const uint8_t* v, uint32_t count);
  // Appends an array of `count` elements of array type `type` and returns its uninitialised
  // storage for the caller to fill (no extra copy for large meshes). Null for non-array types.
  void* AddArrayUninitialized(PropertyType type, uint32_t count);
  // Replaces property i (i < PropertyCount()), copying its payload like AddProperty.
  void SetProperty(uint32_t i, const Property& p);
  void ClearProperties() { propCount_ = 0; }

  // Drops the payload of array property i (i < PropertyCount()), which becomes an empty array of
  // the same type; a large payload gives its memory back to the system at once. For readers that
  // are done with a large array while the rest of the document stays in use. Calls for different
  // properties may come from several threads at once; nothing else may edit the document then.
  // Other property types are left alone.
  void ReleaseArray(uint32_t i);

  // Used by the readers: sets the whole property list to `count` uninitialised slots and returns
  // them. Any previous properties are dropped.
  Property* ResetProperties(uint32_t count);
  // Used by the readers: appends an existing node (made with this node's arena) as last child.
  void LinkChild(Node* child);

  internal::Arena* Arena() const { return arena_; }

 private:
  void Append(const Property& p);
  Property CopyPayload(const Property& p);

  internal::Arena* arena_;
  const char* name_;
  Property* props_ = nullptr;
  Node* firstChild_ = nullptr;
  Node* lastChild_ = nullptr;
  Node* next_ = nullptr;
  uint32_t nameSize_;
  uint32_t propCount_ = 0;
  uint32_t propCapacity_ = 0;
  uint32_t childCount_ = 0;
};

}  // namespace fbxfile
