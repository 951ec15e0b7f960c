#pragma once
// The property page of a data-object class: an ordered list of rows, each a label, the member it
// edits and the factory of its control. Concrete descriptions are static objects made during static
// initialisation; each enters the registry under its class, and InitInterfaceInformation, run once
// after the class registry is final, stores each description in its class registration (a later
// description of the same class replaces an earlier one). The preferences, settings and properties
// windows build pages with CreateControls. GUI thread only after start-up.

#include "app/text/LocalString.h"

#include <utility>
#include <vector>

class CControlFactoryBase;
class CDataObject;
class CDataObjectRegBase;
class CMemberAtomBase;
class CRenderControl;

class CInterfaceInformation {
 public:
  // Row flags.
  enum : unsigned {
    NoLabel = 0x1,       // the control shows its own text (check boxes)
    LabelAbove = 0x2,    // the label sits above the control instead of beside it
    FillLeftover = 0x4,  // the control fills what is left of the parent
  };

  struct Entry {
    CLocalString label;
    const CMemberAtomBase* member;
    CControlFactoryBase* factory;  // owned
    unsigned flags;
  };

  // Enters the description in the registry under the class that `classReg` returns.
  explicit CInterfaceInformation(CDataObjectRegBase* (*classReg)());
  virtual ~CInterfaceInformation();
  CInterfaceInformation(const CInterfaceInformation&) = delete;
  CInterfaceInformation& operator=(const CInterfaceInformation&) = delete;

  // Appends a row; the description owns `factory`.
  void Add(CLocalString label, const CMemberAtomBase& member, CControlFactoryBase* factory, unsigned flags);
  const std::vector<Entry>& GetEntries() const { return _entries; }

  // Makes the rows' labels and controls for `object` under `parent` from height `y` and returns the
  // height where a following page starts (y itself without rows). The members must belong to
  // `object`'s class or a base class of it.
  int CreateControls(CRenderControl* parent, CDataObject* object, int y) const;

  // Stores every registered description in its class registration, in registration order.
  static void InitInterfaceInformation();
  // The registry: (class registration function, description) in registration order.
  using Registration = std::pair<CDataObjectRegBase* (*)(), CInterfaceInformation*>;
  static std::vector<Registration>& IntInfoList();

 private:
  std::vector<Entry> _entries;
};

namespace propertypage {

// Where one row goes, from the sizes of its label and control; pure arithmetic on the interface
// sizes of the render engine (InterfaceInformation*).
struct RowInput {
  int y = 0;
  unsigned flags = 0;
  int labelWidth = 0, labelHeight = 0;  // ignored with NoLabel
  int controlWidth = 0, controlHeight = 0;
  int parentWidth = 0, parentHeight = 0;
};
struct RowPlacement {
  int labelX = 0, labelY = 0;
  int controlX = 0, controlY = 0;
  // With FillLeftover: the control's new size; otherwise -1.
  int controlWidth = -1, controlHeight = -1;
  // Where the next row starts.
  int nextY = 0;
};
RowPlacement PlaceRow(const RowInput& row);

}  // namespace propertypage
