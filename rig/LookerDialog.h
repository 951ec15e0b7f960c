#pragma once
// The look-at dialog: the axis along which new look-at controllers aim ("X", "Y", "Z", "-X", "-Y",
// "-Z" in the joints' local frames) and the button that adds one on every selected joint, then
// closes the dialog. Opened modal, centred on the main window, by the "OpenLookerDialog" command.
// GUI thread only.

#include "ui/dialogs/DialogReg.h"
#include "ui/dialogs/GenericDialog.h"

class CRenderButtonStampBox;
class CRenderComboTextString;
class CRenderText;

class CLookerDialog : public CGenericDialog {
 public:
  static CDialogReg<CLookerDialog> DialogReg;
  // Texts: the title, the axis label; the button's identifier (an empty text).
  enum : unsigned { TitleText = 318, AxisText = 317, AddButtonId = 181 };

  explicit CLookerDialog(CRenderControl* parent);

  // The title buttons, then the layout.
  void Init() override;
  // The add button runs the look-at command with the chosen axis index and closes the dialog; the
  // title buttons do what they do in every dialog.
  void OnMenuButtonClicked(unsigned id) override;
  QString GetManualEntryURL() const override;

  CRenderComboTextString* GetAxisCombo() const { return _axis; }
  CRenderButtonStampBox* GetAddButton() const { return _add; }

 private:
  CRenderComboTextString* _axis;
  CRenderText* _label;
  CRenderButtonStampBox* _add;
};
