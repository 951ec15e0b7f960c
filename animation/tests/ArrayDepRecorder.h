#pragma once

// A dependant of an array member that records the notifications it receives, one text each:
// "add index count", "remove index count", "reorder p0 p1 ...", "rcp s0 s1 ...".

#include "objectmodel/DataObject.h"

#include <string>
#include <vector>

class CArrayDepRecorder : public CDataObject {
  POM_DATA_OBJECT(CArrayDepRecorder)

 public:
  std::vector<std::string> events;

  void OnDepAdd(CDataObject* source, const CAtom& name, uint32_t index, uint32_t count) override;
  void OnDepRemove(CDataObject* source, const CAtom& name, uint32_t index, uint32_t count) override;
  void OnDepReorder(CDataObject* source, const CAtom& name, const std::vector<uint32_t>& order) override;
  void OnDepReorderRCP(CDataObject* source, const CAtom& name, const std::vector<uint32_t>& sources) override;
};
