#pragma once
// The cycle maker window: two buttons, Cycle Step and Cycle Side, that run the cycle commands on
// the current layer with the Transform window's channels; each is enabled while its command can
// run. Opened by the dialog manager (animation context). GUI thread only.

#include "ui/dialogs/DialogReg.h"
#include "ui/dialogs/GenericDialog.h"

class CRenderButtonStampBox;

class CCycleDialog : public CGenericDialog {
 public:
  // Names (texts) of the window and its buttons.
  enum : unsigned {
    TitleText = 191,
    StepText = 190,
    SideText = 189,
  };
  static CDialogReg<CCycleDialog> DialogReg;

  explicit CCycleDialog(CRenderControl* parent);

  QString GetManualEntryURL() const override;

  CRenderButtonStampBox* GetStepButton() const { return _step; }
  CRenderButtonStampBox* GetSideButton() const { return _side; }

 private:
  CRenderButtonStampBox* _step;
  CRenderButtonStampBox* _side;
};
