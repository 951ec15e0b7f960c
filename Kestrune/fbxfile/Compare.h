#pragma once

#include <string>

namespace fbxfile {

class Node;

enum class CompareMode {
  // Same names, same property types and values (bit-exact floats), same children in order.
  Exact,
  // As Exact, but properties compare by value within the families that ASCII cannot tell apart:
  // Y C I L among themselves, F with D (at float precision), i l b c arrays, f with d arrays.
  AcrossFormats,
};

// Compares two subtrees. Returns an empty string when they are equal, else a description of the
// first difference with the path of the node where it is ("Objects/Geometry[2]/Vertices").
std::string CompareTrees(const Node& a, const Node& b, CompareMode mode);

}  // namespace fbxfile
