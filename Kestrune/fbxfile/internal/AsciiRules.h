#pragma once

#include <string_view>
#include <vector>

#include "Kestrune/fbxfile/Property.h"

namespace fbxfile::internal {

// Array type of a known array node ("Vertices" -> DoubleArray, "KeyTime" -> Int64Array ...).
// False for names not in the table; the reader then infers the type from the numbers.
bool ArrayTypeForName(std::string_view name, PropertyType& type);

// How the integers and floats of one ASCII node are typed.
class ScalarRule {
 public:
  enum class Kind { Default, PRecord, AllInt64, AllDouble, Int64At };
  Kind kind = Kind::Default;
  // For Int64At: indices that hold object IDs (bit i = property i).
  unsigned int64Mask = 0;

  // Int64 or Double when the place fixes the type; Int32 for "an integer, Int32 when it fits".
  PropertyType Type(unsigned index, const std::vector<Property>& props) const;
};

ScalarRule ScalarRuleFor(std::string_view name, std::string_view parent, bool objectsChild);

// True when string property `index` of node `name` holds an object name ("Class::Name" in
// ASCII, "Name\0\1Class" in binary).
bool NameInClassForm(std::string_view name, std::string_view parent, bool objectsChild, unsigned index);

}  // namespace fbxfile::internal
