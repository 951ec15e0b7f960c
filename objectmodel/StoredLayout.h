#pragma once

#include "objectmodel/Atom.h"

#include <utility>
#include <vector>

// The layout of a class or smart struct as a container file recorded it: what the file's object
// records and struct values hold, in file order. Kept by the stream that reads the file.
struct CStoredLayout {
  // Parent class; empty for a root class and for every struct.
  CAtom parent;
  // Structs only: the stored member list equals the present registration's, pair by pair, and
  // every present member's serializer allows block copies on the reading stream.
  bool identical = false;
  // (member name, stored type name) pairs in file order.
  std::vector<std::pair<CAtom, CAtom>> members;
};
