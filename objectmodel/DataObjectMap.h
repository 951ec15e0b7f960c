#pragma once

#include <unordered_map>

class CDataObject;

// Map from original objects to their replacements (hierarchy copies, undo), used to rebind
// references. A class rather than an alias so that headers can forward-declare it.
class CDataObjectMap : public std::unordered_map<const CDataObject*, CDataObject*> {
 public:
  // The object `object` maps to, or nullptr when it is not a key.
  CDataObject* Find(const CDataObject* object) const {
    auto it = find(object);
    return it == end() ? nullptr : it->second;
  }
};
