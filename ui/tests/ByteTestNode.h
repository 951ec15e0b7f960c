#pragma once
// A data object with an unsigned 8-bit member, for controls that keep an index in a byte, and a
// bool member.

#include "objectmodel/DataObject.h"

#include <cstdint>

class CByteTestNode : public CDataObject {
  POM_DATA_OBJECT(CByteTestNode)

 public:
  static CMemberStructAtom<uint8_t> __Index;
  static CMemberStructAtom<bool> __Shown;
  uint8_t index = 0;
  bool shown = false;
};
