#pragma once

#include "objectmodel/Atom.h"
#include "objectmodel/ValueTypes.h"
#include "scene/Clipboard.h"

#include <cstdint>
#include <memory>
#include <vector>

class ObjectKeyDataElementBase;

// The record of one copied object: the copied channels, the elements (one per copied key, or one
// for a copy at a frame), the local matrix (filled by a copy without a current layer), the
// object's name and the element kind set by the copying object (0 plain objects, cameras and
// blendshape controllers; 1, 2, 5 IK chains; 3, 4, 6 reverse feet; 7 audio). The record owns its
// elements.
class CClipboard::ObjectKeyData {
 public:
  ObjectKeyData();
  ObjectKeyData(const ObjectKeyData&) = delete;
  ObjectKeyData& operator=(const ObjectKeyData&) = delete;
  ~ObjectKeyData();

  // Takes ownership of `element` (not null) and appends it.
  void AddElement(ObjectKeyDataElementBase* element);
  uint32_t GetElementCount() const { return static_cast<uint32_t>(_elements.size()); }
  // Element `index` (< GetElementCount()).
  const ObjectKeyDataElementBase* GetElement(uint32_t index) const { return _elements[index].get(); }
  ObjectKeyDataElementBase* GetElement(uint32_t index) { return _elements[index].get(); }
  void ClearElements();

  uint32_t channelMask = 0;
  Mat4f matrix{1.f};
  CAtom name;
  uint32_t kind = 0;

 private:
  std::vector<std::unique_ptr<ObjectKeyDataElementBase>> _elements;
};
