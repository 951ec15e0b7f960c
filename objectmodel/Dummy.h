#pragma once

#include "objectmodel/DataObject.h"

// The generic folder of the data tree: a named data object that groups other objects. Its member
// "Opened" records whether a tree view shows it expanded; it is view state (flags 0x05: not stored,
// not a modification), so a loaded folder starts closed.
class CDummy : public CDataObject {
  POM_DATA_OBJECT(CDummy)

 public:
  static CMemberStructAtom<bool> __Opened;

  // "Opened" false, written through an accessor.
  CDummy();

  bool IsOpened() const { return _opened; }
  // Writes "Opened" through an accessor.
  void SetOpened(bool opened);

 private:
  bool _opened = false;
};
