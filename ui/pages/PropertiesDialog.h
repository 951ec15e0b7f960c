#pragma once
// The properties window: the pages of the class chain of the most recently selected object, the
// base classes' pages first, rebuilt at the first refresh after each selection change (several
// changes before a refresh rebuild once). With no selection, or no page in the chain, it is empty.
// GUI thread only.

#include "ui/dialogs/DialogReg.h"
#include "ui/dialogs/GenericDialog.h"

class CDataObject;

class CPropertiesDialog : public CGenericDialog {
 public:
  static constexpr unsigned ContentId = 437;
  static constexpr unsigned SizeBarId = 471;
  static CDialogReg<CPropertiesDialog> DialogReg;

  explicit CPropertiesDialog(CRenderControl* parent);

  QString GetManualEntryURL() const override;
  // The control that holds the pages.
  CRenderControl* GetContent() const { return _content; }

 private:
  CRenderControl* _content;
};

namespace propertieswindow {

// Builds under `parent`, from y = 0, the pages of `object`'s class chain from the root class down
// to the object's own class, and returns the height where a following page would start.
int BuildPages(CRenderControl* parent, CDataObject* object);

}  // namespace propertieswindow
