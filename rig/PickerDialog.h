#pragma once
// The Picker window: a strip of eleven buttons that select the current character's controllers by
// kind and side, the controller list with its per-row buttons, and a size bar. Its only setting is
// its size behaviour ("ResizementMode" of the Picker preferences), applied as soon as it changes.
// Opened by the dialog manager in both interface contexts. GUI thread only.

#include "objectmodel/AccessorSubscriptor.h"
#include "ui/dialogs/DialogReg.h"
#include "ui/dialogs/GenericDialog.h"

class CControlList;
class CRenderButtonStampBox;
class CUserActionInfoBase;

class CPickerDialog : public CGenericDialog, public CAccessorSubscriptor {
 public:
  enum : unsigned { TitleText = 382, SizeBarText = 471 };
  static constexpr int ButtonCount = 11;
  static CDialogReg<CPickerDialog> DialogReg;

  explicit CPickerDialog(CRenderControl* parent);
  ~CPickerDialog() override;

  // Lays the children out, then marks the list for rebuilding so that its per-row buttons follow
  // the new width.
  void OnResize() override;
  QString GetManualEntryURL() const override;
  // "ResizementMode" of the Picker preferences (0 without a node).
  int GetResizementMode() const override;

  void OnValueChanged(const CDataObject* object, const CAtom& name) override;
  void OnValueAccessed(const CDataObject*, const CAtom&) override {}

  CControlList* GetList() const { return _list; }
  CRenderButtonStampBox* GetButton(int index) const { return _buttons[index]; }
  // The image, tooltip text and command of selection button `index` (0 to 10).
  static QString ImageOf(int index);
  static unsigned TooltipOf(int index);
  static const CUserActionInfoBase* CommandOf(int index);

 private:
  CRenderButtonStampBox* _buttons[ButtonCount] = {};
  CControlList* _list = nullptr;
};
