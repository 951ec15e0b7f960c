#pragma once

#include "objectmodel/ValueTypes.h"
#include "scene/Clipboard.h"

#include <cstdint>
#include <memory>
#include <vector>

class ObjectKeyDataElementBase;

// The keys copied from one object: the copied channels, the elements (one per copied key, or one
// for a copy at a frame), the copied matrix and the element kind (0 for plain 3D objects). The
// data owns its elements.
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
  void ClearElements();

  uint32_t channelMask = 0;
  Mat4f matrix{1.f};
  uint32_t kind = 0;

 private:
  std::vector<std::unique_ptr<ObjectKeyDataElementBase>> _elements;
};

// A copy request: the key indices to copy; empty for a copy at one frame.
class CClipboard::KeyData {
 public:
  std::vector<uint32_t> keys;
};
