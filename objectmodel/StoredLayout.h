#pragma once

#include "objectmodel/Atom.h"

#include <utility>
#include <vector>

class CMemberAtomBase;
class CSerializerStaticBase;

// The layout of a class or smart struct as a container file recorded it: what the file's object
// records and struct values hold, in file order. Kept by the stream that reads the file.
struct CStoredLayout {
  // Parent class; empty for a root class and for every struct.
  CAtom parent;
  // The stored layout of `parent`, found by the member reader on first use (the layouts of one
  // stream stay where they are once its tables are read).
  CStoredLayout* parentLayout = nullptr;
  // Structs only: the stored member list equals the present registration's, pair by pair, and
  // every present member's serializer allows block copies on the reading stream.
  bool identical = false;
  // (member name, stored type name) pairs in file order.
  std::vector<std::pair<CAtom, CAtom>> members;

  // How a stored member maps onto a present layout, worked out once per file and layout by the
  // member reader: the present member of that name (or none), the serializer of the stored type
  // (or none) and the stored type name after the fallback of old names.
  struct CResolvedMember {
    CMemberAtomBase* member;
    CSerializerStaticBase* stored;
    CAtom storedType;
  };
  // Per present layout (few: the classes that share this stored ancestor).
  std::vector<std::pair<const void*, std::vector<CResolvedMember>>> resolved;
};
