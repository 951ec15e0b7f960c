/*
 * Implements the tagged value held by a node: a number stored inline, or a pointer to string, raw
 * or array data owned elsewhere. Integer kinds share one 64-bit field and floating-point kinds
 * share one double, so the type tag decides which union member may be read. The factories set tag
 * and member together, and the getters check the tag before they convert. A getter that does not
 * suit the type, or an index past the end, yields zero or an empty view instead of an error.
 */
#include "Kestrune/fbxfile/Property.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Kestrune/fbxfile/internal/PackedArray.h"

namespace fbxfile {

// Case matters: 'S' is accepted, 's' is not.
bool IsValidPropertyType(char code) {
  switch (code) {
    case 'Y':
    case 'C':
    case 'I':
    case 'F':
    case 'D':
    case 'L':
    case 'S':
    case 'R':
    case 'f':
    case 'd':
    case 'l':
    case 'i':
    case 'b':
    case 'c':
      return true;
    default:
      return false;
  }
}

// Relies on ArrayElementSize giving 0 for everything else, so a new array type must get its size
// there to be recognised as an array.
bool IsArrayType(PropertyType type) {
  return ArrayElementSize(type) != 0;
}

// Strings and raw data also give 0, although they have a payload; their count is already in bytes.
size_t ArrayElementSize(PropertyType type) {
  switch (type) {
    case PropertyType::FloatArray:
      return 4;
    case PropertyType::DoubleArray:
      return 8;
    case PropertyType::Int64Array:
      return 8;
    case PropertyType::Int32Array:
      return 4;
    case PropertyType::BoolArray:
      return 1;
    case PropertyType::ByteArray:
      return 1;
    default:
      return 0;
  }
}

const char* PropertyTypeName(PropertyType type) {
  switch (type) {
    case PropertyType::Int16:
      return "Int16";
    case PropertyType::Bool:
      return "Bool";
    case PropertyType::Int32:
      return "Int32";
    case PropertyType::Float:
      return "Float";
    case PropertyType::Double:
      return "Double";
    case PropertyType::Int64:
      return "Int64";
    case PropertyType::String:
      return "String";
    case PropertyType::Raw:
      return "Raw";
    case PropertyType::FloatArray:
      return "FloatArray";
    case PropertyType::DoubleArray:
      return "DoubleArray";
    case PropertyType::Int64Array:
      return "Int64Array";
    case PropertyType::Int32Array:
      return "Int32Array";
    case PropertyType::BoolArray:
      return "BoolArray";
    case PropertyType::ByteArray:
      return "ByteArray";
  }
  // Reached only for a value outside the enumerators listed above, such as one cast from an
  // unchecked byte.
  return "?";
}

// Widening to 64 bits keeps value and sign, so an Int16 of -5 reads back as -5 through Int().
Property Property::MakeInteger(PropertyType type, int64_t v) {
  Property p;
  p.type_ = type;
  p.u_.i = v;
  return p;
}
Property Property::MakeReal(PropertyType type, double v) {
  Property p;
  p.type_ = type;
  p.u_.d = v;
  return p;
}
Property Property::MakeInt16(int16_t v) {
  return MakeInteger(PropertyType::Int16, v);
}
Property Property::MakeBool(uint8_t raw) {
  // The byte is kept as it is, not reduced to 0 or 1: a raw 84 stays 84.
  return MakeInteger(PropertyType::Bool, raw);
}
Property Property::MakeInt32(int32_t v) {
  return MakeInteger(PropertyType::Int32, v);
}
Property Property::MakeFloat(float v) {
  // Each float value is exactly representable as a double, so nothing is lost by storing it this
  // way.
  return MakeReal(PropertyType::Float, v);
}
Property Property::MakeDouble(double v) {
  return MakeReal(PropertyType::Double, v);
}
Property Property::MakeInt64(int64_t v) {
  return MakeInteger(PropertyType::Int64, v);
}
// Stores the pointer without copying, so the data must outlive the property and its copies. The
// count is in elements for arrays and in bytes for strings and raw data.
Property Property::MakeView(PropertyType type, const void* data, uint32_t count) {
  Property p;
  p.type_ = type;
  p.u_.p = data;
  p.count_ = count;
  return p;
}

// The pointer must lead to an internal::PackedArray, because PackedCount casts it to that. No
// count is passed, as the record carries its own.
Property Property::MakePacked(PropertyType type, const void* packed) {
  Property p;
  p.type_ = type;
  p.u_.p = packed;
  p.packed_ = true;
  return p;
}

uint32_t Property::PackedCount() const {
  // An ordinary array gives 0 here, however many elements it has; its length is Count().
  return packed_ ? static_cast<const internal::PackedArray*>(u_.p)->count : 0;
}

bool Property::IsInteger() const {
  return type_ == PropertyType::Int16 || type_ == PropertyType::Bool || type_ == PropertyType::Int32 ||
         type_ == PropertyType::Int64;
}

bool Property::IsNumber() const {
  return IsInteger() || type_ == PropertyType::Float || type_ == PropertyType::Double;
}

// Converts toward zero, so 2.9 gives 2 and -2.9 gives -2. The checks come first because casting
// NaN or an out-of-range double to an integer is undefined behaviour.
static int64_t SaturatingTruncate(double d) {
  if (std::isnan(d)) return 0;
  // The limit is 2^63, one more than the largest int64_t, which a double cannot represent; hence
  // >= and not >. A value of 1e300 ends up at the maximum.
  if (d >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
  if (d <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(d);
}

int64_t Property::Int() const {
  if (IsInteger()) return u_.i;
  if (type_ == PropertyType::Float || type_ == PropertyType::Double) return SaturatingTruncate(u_.d);
  return 0;
}

double Property::Double() const {
  // Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992. Use Int()
  // where ids or ticks must be exact.
  if (IsInteger()) return static_cast<double>(u_.i);
  if (type_ == PropertyType::Float || type_ == PropertyType::Double) return u_.d;
  return 0.0;
}

std::string_view Property::String() const {
  if (!IsString()) return {};
  // The length comes from count_, not from a terminator, so zero bytes inside the string are kept.
  // The view refers to the payload and must not outlive it.
  return std::string_view(static_cast<const char*>(u_.p), count_);
}

// Reads one element of whatever array type this is, choosing the conversion on each call. A result
// of 0 can be a stored value or an index past the end, so check against Count() where that
// matters.
double Property::ArrayDouble(uint32_t i) const {
  if (i >= count_) return 0.0;
  switch (type_) {
    case PropertyType::FloatArray:
      return Floats()[i];
    case PropertyType::DoubleArray:
      return Doubles()[i];
    case PropertyType::Int64Array:
      return static_cast<double>(Int64s()[i]);
    case PropertyType::Int32Array:
      return Int32s()[i];
    case PropertyType::BoolArray:
    case PropertyType::ByteArray:
      // Elements of both types come back as 0 to 255; a bool array is not reduced to 0 and 1.
      return Bytes()[i];
    default:
      return 0.0;
  }
}

int64_t Property::ArrayInt(uint32_t i) const {
  if (i >= count_) return 0;
  switch (type_) {
    case PropertyType::FloatArray:
      // Fractions are dropped and extremes clamped as in Int(), so a float element of -0.5 gives
      // 0.
      return SaturatingTruncate(Floats()[i]);
    case PropertyType::DoubleArray:
      return SaturatingTruncate(Doubles()[i]);
    case PropertyType::Int64Array:
      // Returned without passing through double, so large 64-bit values stay exact here, unlike in
      // ArrayDouble.
      return Int64s()[i];
    case PropertyType::Int32Array:
      return Int32s()[i];
    case PropertyType::BoolArray:
    case PropertyType::ByteArray:
      return Bytes()[i];
    default:
      return 0;
  }
}

}  // namespace fbxfile
