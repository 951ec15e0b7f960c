#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fbxfile {

// The value types of an FBX node property; the enumerator value is the type code of the binary
// format.
enum class PropertyType : char {
  Int16 = 'Y',
  Bool = 'C',  // one raw byte: 0/1 for booleans, letters such as 'T' or 'Y' in some nodes
  Int32 = 'I',
  Float = 'F',
  Double = 'D',
  Int64 = 'L',
  String = 'S',  // bytes, may contain NUL (object names are "name\0\1Class")
  Raw = 'R',     // bytes (embedded files)
  FloatArray = 'f',
  DoubleArray = 'd',
  Int64Array = 'l',
  Int32Array = 'i',
  BoolArray = 'b',
  ByteArray = 'c',
};

// True for every code above.
bool IsValidPropertyType(char code);
// True for f d l i b c.
bool IsArrayType(PropertyType type);
// Bytes per element of an array type, 0 for other types.
size_t ArrayElementSize(PropertyType type);
// Readable name of the type ("Int32", "DoubleArray", ...).
const char* PropertyTypeName(PropertyType type);

// One value of a node. A property is a small trivially copyable handle: strings and arrays point
// into memory owned by the document that holds the node, and stay valid as long as that document.
// Scalars are stored inline. Build properties through Node::Add... so that payloads get copied into
// the document; the Make... factories here only make scalars.
class Property {
 public:
  Property() = default;

  static Property MakeInt16(int16_t v);
  static Property MakeBool(uint8_t raw);
  static Property MakeInt32(int32_t v);
  static Property MakeFloat(float v);
  static Property MakeDouble(double v);
  static Property MakeInt64(int64_t v);
  // A string, raw or array property that views `data` (count = bytes for S/R, elements for
  // arrays). The caller keeps `data` alive; used by readers and by Node, which own the memory.
  static Property MakeView(PropertyType type, const void* data, uint32_t count);
  // An array left packed as it is in the file, described by `packed` (the reader's, kept by the
  // document). Used by the binary reader, and by readers that keep such an array (with the file's
  // bytes) beyond the document.
  static Property MakePacked(PropertyType type, const void* packed);

  PropertyType Type() const { return type_; }
  bool IsArray() const { return IsArrayType(type_); }
  bool IsString() const { return type_ == PropertyType::String || type_ == PropertyType::Raw; }
  // Y C I L.
  bool IsInteger() const;
  // Y C I L F D.
  bool IsNumber() const;

  // The value of Y C I L exactly; F and D truncated toward zero (saturating); 0 for other types.
  int64_t Int() const;
  // The value of any scalar number; 0 for other types.
  double Double() const;
  // Int() != 0.
  bool Bool() const { return Int() != 0; }
  // The bytes of S and R; empty for other types.
  std::string_view String() const;

  // Elements of an array, bytes of S/R, 0 for scalars and packed arrays.
  uint32_t Count() const { return count_; }
  // A large array that the reader left packed as it is in the file, because the reading asked for
  // it (ReadOptions::leavePacked): it reads as an empty array of its type, so that code that does
  // not expect it sees no elements, until UnpackArray (FbxFile.h) writes its PackedCount()
  // elements where the caller wants them.
  bool IsPacked() const { return packed_; }
  // The elements of a packed array; 0 for any other property.
  uint32_t PackedCount() const;
  // The payload of strings and arrays; null for scalars and packed arrays.
  const void* Data() const { return (IsArray() || IsString()) && !packed_ ? u_.p : nullptr; }
  // The packed array's description for UnpackArray; null unless IsPacked().
  const void* PackedData() const { return packed_ ? u_.p : nullptr; }

  // Typed array access: null unless the property has exactly that array type.
  const float* Floats() const {
    return type_ == PropertyType::FloatArray && !packed_ ? static_cast<const float*>(u_.p) : nullptr;
  }
  const double* Doubles() const {
    return type_ == PropertyType::DoubleArray && !packed_ ? static_cast<const double*>(u_.p) : nullptr;
  }
  const int32_t* Int32s() const {
    return type_ == PropertyType::Int32Array && !packed_ ? static_cast<const int32_t*>(u_.p) : nullptr;
  }
  const int64_t* Int64s() const {
    return type_ == PropertyType::Int64Array && !packed_ ? static_cast<const int64_t*>(u_.p) : nullptr;
  }
  // b and c arrays.
  const uint8_t* Bytes() const {
    return (type_ == PropertyType::BoolArray || type_ == PropertyType::ByteArray) && !packed_
               ? static_cast<const uint8_t*>(u_.p)
               : nullptr;
  }
  // Element i of any numeric array as double / as integer (floats truncated); 0 when out of range.
  double ArrayDouble(uint32_t i) const;
  int64_t ArrayInt(uint32_t i) const;

 private:
  // Scalars: integers (and bools) are held as 64-bit integers, reals as doubles.
  static Property MakeInteger(PropertyType type, int64_t v);
  static Property MakeReal(PropertyType type, double v);
  union Value {
    int64_t i;
    double d;
    const void* p;
  };
  Value u_{0};
  uint32_t count_ = 0;
  PropertyType type_ = PropertyType::Int32;
  bool packed_ = false;
};

}  // namespace fbxfile
