/*
 * Walks two node trees in step and describes the first difference as text, with an empty string
 * meaning equal. CompareTrees starts CompareNode with an empty path, and CompareNode checks the
 * name, the properties, the child count and then the children in pairs, depth first. The mode
 * matters only in CompareProperty, where it decides which unequal type pairs may still be compared
 * by value. The first non-empty result is passed straight up, so nothing after it is examined.
 */
#include "Kestrune/fbxfile/Compare.h"

#include <cmath>
#include <cstring>

#include "Kestrune/fbxfile/Node.h"

namespace fbxfile {

namespace {

bool IsFloatFamily(PropertyType t) {
  return t == PropertyType::Float || t == PropertyType::Double;
}
bool IsFloatArray(PropertyType t) {
  return t == PropertyType::FloatArray || t == PropertyType::DoubleArray;
}

// Two NaNs match whatever their bits, and 0.0 matches -0.0 through a == b. With asFloat both sides
// are narrowed first, so the double 0.1 equals a float 0.1 that was widened to double.
bool SameFloat(double a, double b, bool asFloat) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  if (asFloat) return static_cast<float>(a) == static_cast<float>(b);
  return std::memcmp(&a, &b, sizeof a) == 0 || a == b;
}

std::string Describe(const Property& p) {
  std::string s = PropertyTypeName(p.Type());
  if (p.IsInteger()) return s + " " + std::to_string(p.Int());
  if (p.IsNumber()) return s + " " + std::to_string(p.Double());
  if (p.IsString()) return s + " of " + std::to_string(p.Count()) + " bytes";
  return s + " of " + std::to_string(p.Count()) + " elements";
}

std::string CompareProperty(const Property& a, const Property& b, CompareMode mode) {
  const bool loose = mode == CompareMode::AcrossFormats;
  const PropertyType ta = a.Type(), tb = b.Type();
  const std::string both = Describe(a) + " vs " + Describe(b);
  if (ta != tb) {
    const bool ok = loose && ((a.IsInteger() && b.IsInteger()) || (IsFloatFamily(ta) && IsFloatFamily(tb)) ||
                              (IsFloatArray(ta) && IsFloatArray(tb)) ||
                              (a.IsArray() && b.IsArray() && !IsFloatArray(ta) && !IsFloatArray(tb)));
    if (!ok) return "types differ: " + both;
  }
  if (a.IsInteger()) return a.Int() == b.Int() ? "" : "values differ: " + both;
  if (IsFloatFamily(ta)) {
    const bool asFloat = ta == PropertyType::Float || tb == PropertyType::Float;
    return SameFloat(a.Double(), b.Double(), asFloat) ? "" : "values differ: " + both;
  }
  if (a.Count() != b.Count()) return "sizes differ: " + both;
  if (a.IsString()) return a.String() == b.String() ? "" : "strings differ";
  // Equal types are tried as raw bytes first. A mismatch is final except for float arrays, which
  // go on to the element loop because NaN or -0.0 can differ in bytes and still match.
  if (ta == tb) {
    const size_t bytes = size_t(a.Count()) * ArrayElementSize(ta);
    if (bytes == 0 || std::memcmp(a.Data(), b.Data(), bytes) == 0) return "";
    if (!IsFloatArray(ta)) return "array contents differ";
  }
  const bool asFloat = ta == PropertyType::FloatArray || tb == PropertyType::FloatArray;
  // Also reached by arrays of two different types, which only AcrossFormats lets through.
  for (uint32_t i = 0; i < a.Count(); ++i) {
    const bool same = IsFloatArray(ta) ? SameFloat(a.ArrayDouble(i), b.ArrayDouble(i), asFloat)
                                       : a.ArrayInt(i) == b.ArrayInt(i);
    if (!same) return "array element " + std::to_string(i) + " differs";
  }
  return "";
}

std::string CompareNode(const Node& a, const Node& b, CompareMode mode, const std::string& path) {
  if (a.Name() != b.Name())
    return path + ": names differ ('" + std::string(a.Name()) + "' vs '" + std::string(b.Name()) + "')";
  if (a.PropertyCount() != b.PropertyCount())
    return path + ": " + std::to_string(a.PropertyCount()) + " vs " + std::to_string(b.PropertyCount()) +
           " properties";
  for (uint32_t i = 0; i < a.PropertyCount(); ++i) {
    std::string d = CompareProperty(a.Prop(i), b.Prop(i), mode);
    if (!d.empty()) return path + ": property " + std::to_string(i) + ": " + d;
  }
  if (a.ChildCount() != b.ChildCount())
    return path + ": " + std::to_string(a.ChildCount()) + " vs " + std::to_string(b.ChildCount()) +
           " children";
  int index = 0;
  // The child counts are equal here, so both lists end together. The index counts all siblings,
  // not just those of the same name: a Geometry that is the third child gives "Geometry[2]".
  for (const Node *ca = a.FirstChild(), *cb = b.FirstChild(); ca && cb;
       ca = ca->NextSibling(), cb = cb->NextSibling(), ++index) {
    std::string d = CompareNode(
        *ca, *cb, mode,
        (path.empty() ? "" : path + "/") + std::string(ca->Name()) + "[" + std::to_string(index) + "]");
    if (!d.empty()) return d;
  }
  return "";
}

}  // namespace

std::string CompareTrees(const Node& a, const Node& b, CompareMode mode) {
  return CompareNode(a, b, mode, "");
}

}  // namespace fbxfile
