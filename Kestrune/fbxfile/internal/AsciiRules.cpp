/*
 * Picks number types for ASCII FBX nodes from fixed tables of names, since the text does not say
 * how wide a number is. Arrays are settled by node name alone. Single values take two steps: a
 * rule is chosen from the node, its parent and a flag for children of Objects, then that rule
 * gives the type at a property index. The second step may read properties gathered earlier,
 * because a P record names its value type in a string. A separate lookup tells which string
 * property carries an object name. No state is kept between calls.
 */
#include "Kestrune/fbxfile/internal/AsciiRules.h"

#include <algorithm>

namespace fbxfile::internal {

namespace {

// Exact, case-sensitive linear search; taking the array by reference lets N be deduced from the
// table.
template <size_t N>
bool In(std::string_view s, const std::string_view (&list)[N]) {
  return std::find(std::begin(list), std::end(list), s) != std::end(list);
}

}  // namespace

// On false, `type` is left untouched, so the caller must test the result before using it. Tables
// are searched in order, so a name added to two of them would take the earlier type.
bool ArrayTypeForName(std::string_view name, PropertyType& type) {
  static constexpr std::string_view kDoubles[] = {"Vertices",
                                                  "Normals",
                                                  "NormalsW",
                                                  "Binormals",
                                                  "BinormalsW",
                                                  "Tangents",
                                                  "TangentsW",
                                                  "UV",
                                                  "Colors",
                                                  "Weights",
                                                  "Transform",
                                                  "TransformLink",
                                                  "TransformAssociateModel",
                                                  "Matrix",
                                                  "FullWeights",
                                                  "Points",
                                                  "KnotVector",
                                                  "KnotVectorU",
                                                  "KnotVectorV",
                                                  "EdgeCrease",
                                                  "VertexCrease",
                                                  "Color"};
  static constexpr std::string_view kFloats[] = {"KeyValueFloat", "KeyAttrDataFloat"};
  static constexpr std::string_view kInt32s[] = {
      "PolygonVertexIndex", "Edges",        "Indexes",       "UVIndex",   "NormalsIndex", "BinormalsIndex",
      "TangentsIndex",      "ColorIndex",   "Materials",     "Smoothing", "KeyAttrFlags", "KeyAttrRefCount",
      "TextureId",          "PolygonGroup", "NormalsWIndex", "Visibility"};
  static constexpr std::string_view kInt64s[] = {"KeyTime"};
  if (In(name, kDoubles)) {
    type = PropertyType::DoubleArray;
  } else if (In(name, kFloats)) {
    type = PropertyType::FloatArray;
  } else if (In(name, kInt32s)) {
    type = PropertyType::Int32Array;
  } else if (In(name, kInt64s)) {
    type = PropertyType::Int64Array;
  } else {
    return false;
  }
  return true;
}

ScalarRule ScalarRuleFor(std::string_view name, std::string_view parent, bool objectsChild) {
  static constexpr std::string_view kAllInt64[] = {"LocalTime", "ReferenceTime", "RootNode"};
  static constexpr std::string_view kAllDouble[] = {
      "Default", "DeformPercent", "Link_DeformAcuracy", "ModelUVTranslation", "ModelUVScaling", "Position",
      "Up",      "LookAt",        "AudioColor",         "CameraOrthoZoom"};
  ScalarRule r;
  // Tested before any name, so a child of Objects has its ID at index 0 typed as Int64 whatever
  // the node is called.
  if (objectsChild) {
    r.kind = ScalarRule::Kind::Int64At;
    r.int64Mask = 1;
  } else if (name == "P" && parent == "Properties70") {
    r.kind = ScalarRule::Kind::PRecord;
  } else if (name == "C" && parent == "Connections") {
    r.kind = ScalarRule::Kind::Int64At;
    // Binary 110: properties 1 and 2 are Int64, the others Int32.
    r.int64Mask = 6;
  } else if ((name == "Document" && parent == "Documents") || (name == "Node" && parent == "PoseNode")) {
    r.kind = ScalarRule::Kind::Int64At;
    r.int64Mask = 1;
  } else if (In(name, kAllInt64)) {
    r.kind = ScalarRule::Kind::AllInt64;
  } else if (In(name, kAllDouble)) {
    r.kind = ScalarRule::Kind::AllDouble;
  }
  return r;
}

PropertyType ScalarRule::Type(unsigned index, const std::vector<Property>& props) const {
  switch (kind) {
    case Kind::Default:
      return PropertyType::Int32;
    case Kind::AllInt64:
      return PropertyType::Int64;
    case Kind::AllDouble:
      return PropertyType::Double;
    case Kind::Int64At:
      // The range test comes first because shifting a 32-bit value by 32 or more is undefined.
      // With mask 6, index 2 gives 6 >> 2 = 1, so Int64; index 3 gives 0, so Int32.
      return index < 32 && (int64Mask >> index) & 1 ? PropertyType::Int64 : PropertyType::Int32;
    case Kind::PRecord: {
      // Values start at index 4 and their type name is the string at index 1, so the size check
      // must come before props[1] is read.
      if (index < 4 || props.size() < 2 || props[1].Type() != PropertyType::String)
        return PropertyType::Int32;
      static constexpr std::string_view kInt32Types[] = {
          "int", "Integer", "enum", "Enum", "bool", "Bool", "Visibility Inheritance", "short", "char"};
      static constexpr std::string_view kInt64Types[] = {"KTime", "ULongLong", "LongLong", "Time"};
      const std::string_view t = props[1].String();
      if (In(t, kInt64Types)) return PropertyType::Int64;
      if (In(t, kInt32Types)) return PropertyType::Int32;
      // Type names in neither list fall through to Double, so a new integer type has to be added
      // above.
      return PropertyType::Double;
    }
  }
  return PropertyType::Int32;
}

// An Objects child has its ID at index 0, which moves the name to index 1; the other nodes listed
// here start with the name.
bool NameInClassForm(std::string_view name, std::string_view parent, bool objectsChild, unsigned index) {
  if (objectsChild) return index == 1;
  if (name == "SceneInfo" && parent == "FBXHeaderExtension") return index == 0;
  if ((name == "TextureName" || name == "Media") && parent == "Texture") return index == 0;
  return false;
}

}  // namespace fbxfile::internal
