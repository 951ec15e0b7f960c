/*
 * Stores vectors as a count and their elements, choosing between one block copy and
 * element-by-element calls each time by asking the element's serializer about the stream. Writer
 * and reader make the same choice through CanCopyAsBlock. For simple element types a block read
 * builds the vector straight from the stream's buffer through the unaligned iterator; otherwise
 * the vector is resized first and then filled.
 */
#pragma once

#include "objectmodel/SerializerT.h"

#include <QString>

#include <cstring>
#include <iterator>
#include <vector>

// Reads values of T from bytes that need not be aligned for T, one memcpy per value, so that a
// vector can be filled from a stream's buffer in one pass, without first zeroing its elements.
template <class T>
class CUnalignedValueIterator {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = T;
  using difference_type = std::ptrdiff_t;
  using pointer = const T*;
  using reference = T;

  explicit CUnalignedValueIterator(const uint8_t* bytes) : _bytes(bytes) {}
  T operator*() const {
    T value;
    // Dereferencing a cast pointer would need an address aligned for T; memcpy does not.
    std::memcpy(static_cast<void*>(&value), _bytes, sizeof(T));
    return value;
  }
  CUnalignedValueIterator& operator++() {
    _bytes += sizeof(T);
    return *this;
  }
  CUnalignedValueIterator operator++(int) {
    CUnalignedValueIterator old = *this;
    _bytes += sizeof(T);
    return old;
  }
  CUnalignedValueIterator& operator--() {
    _bytes -= sizeof(T);
    return *this;
  }
  CUnalignedValueIterator operator--(int) {
    CUnalignedValueIterator old = *this;
    _bytes -= sizeof(T);
    return old;
  }
  CUnalignedValueIterator& operator-=(difference_type n) { return *this += -n; }
  CUnalignedValueIterator operator-(difference_type n) const { return CUnalignedValueIterator(*this) += -n; }
  CUnalignedValueIterator& operator+=(difference_type n) {
    // n counts values, not bytes: with a 4-byte T, n = 3 moves 12 bytes. The cast keeps a negative
    // n signed.
    _bytes += n * static_cast<difference_type>(sizeof(T));
    return *this;
  }
  CUnalignedValueIterator operator+(difference_type n) const { return CUnalignedValueIterator(*this) += n; }
  T operator[](difference_type n) const { return *(*this + n); }
  difference_type operator-(const CUnalignedValueIterator& other) const {
    // Bytes back to values: 24 bytes apart with a 4-byte T gives 6. A vector's assign can take its
    // size from this and allocate once.
    return (_bytes - other._bytes) / static_cast<difference_type>(sizeof(T));
  }
  bool operator==(const CUnalignedValueIterator& other) const { return _bytes == other._bytes; }
  bool operator!=(const CUnalignedValueIterator& other) const { return _bytes != other._bytes; }
  bool operator<(const CUnalignedValueIterator& other) const { return _bytes < other._bytes; }

 private:
  const uint8_t* _bytes;
};

// std::vector<T>, stored as "vector<element name>": a 32-bit count, then the elements, as one
// block of bytes when the element type allows it on the stream, else one by one.
template <class T>
class CSerializerVector : public CSerializerStaticBaseT<std::vector<T>> {
  static_assert(!std::is_same_v<T, bool>, "std::vector<bool> has no element storage");

 public:
  // The serializer of std::vector<T>, made on first use; T's serializer must exist.
  static CSerializerStaticBase* Get() {
    if (auto* found = CSerializerStaticBase::GetSerializerStaticByType(CTypeAtom<std::vector<T>>::GetAtom()))
      return found;
    // The base constructor registers the new object under its type, so the next Get finds it.
    return new CSerializerVector<T>;
  }

  void WriteValue(const std::vector<T>& value, CStream& stream) const override {
    stream.WriteRaw(static_cast<uint32_t>(value.size()));
    if (_element->CanCopyAsBlock(stream)) {
      stream.Write(value.data(), value.size() * sizeof(T));
      return;
    }
    for (const T& element : value) _element->Write(&element, stream);
  }
  void ReadValue(std::vector<T>& value, CStream& stream) const override {
    CStream::CNesting nesting(stream);
    uint32_t count = 0;
    stream.ReadRaw(count);
    const bool block = _element->CanCopyAsBlock(stream);
    // Comes before the vector is sized from the stored count. A count of 1000 with a 4-byte T asks
    // for 4000 bytes as a block, but for 1000 when elements are read singly, since their stored
    // size is not known here.
    stream.CheckAvailable(count, block ? sizeof(T) : 1);
    if (block) {
      const size_t bytes = static_cast<size_t>(count) * sizeof(T);
      // The iterator default-constructs a T and copies bytes over it, so other types must not even
      // compile this branch.
      if constexpr (std::is_trivially_copyable_v<T> && std::is_default_constructible_v<T>) {
        if (const uint8_t* data = stream.PeekBytes(bytes)) {
          value.assign(CUnalignedValueIterator<T>(data), CUnalignedValueIterator<T>(data + bytes));
          // Peeking did not consume the bytes, so the stream is moved past them here.
          stream.SkipBytes(static_cast<uint32_t>(bytes));
          return;
        }
      }
      // Reached when no direct view of the bytes was given or T does not qualify for one.
      value.resize(count);
      stream.Read(value.data(), bytes);
      return;
    }
    value.resize(count);
    // Elements that resize kept are read over in place, starting from their old contents.
    for (T& element : value) _element->Read(&element, stream);
  }
  void Skip(CStream& stream) const override {
    std::vector<T> scratch;
    ReadValue(scratch, stream);
  }
  void UpdateSmartStructs(CStream& stream) const override { _element->UpdateSmartStructs(stream); }
  void Release() override { delete this; }

 private:
  // The whole flag is never set for a vector, so a vector of vectors stores its inner vectors one
  // by one, each with its own count.
  CSerializerVector() : _element(CSerializerStaticBase::GetSerializerStaticByType(CTypeAtom<T>::GetAtom())) {
    this->SetNameAtom(CAtom(QStringLiteral("vector<%1>").arg(_element->GetNameAtom().GetName())));
  }
  CSerializerStaticBase* _element;
};
