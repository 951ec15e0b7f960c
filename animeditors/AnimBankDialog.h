#pragma once
// The animation bank window: the current character's animations and folders (the bank list) under
// a row of buttons that create, duplicate and delete animations and create folders. Each button is
// enabled as its command allows and runs it when clicked; keys typed while the window has the
// focus go to the list. Opened by the dialog manager (animation context). GUI thread only.

#include "objectmodel/AccessorSubscriptor.h"
#include "ui/dialogs/DialogReg.h"
#include "ui/dialogs/GenericDialog.h"

class CAnimListCtrl;
class CRenderButtonStampBox;

class CAnimBankDialog : public CGenericDialog, public CAccessorSubscriptor {
 public:
  // Names (texts) of the window and its children.
  enum : unsigned {
    TitleText = 66,
    CreateText = 59,
    DuplicateText = 58,
    FolderText = 60,
    DeleteText = 61,
    RetargetText = 64,
    SizeBarText = 471,
  };
  static CDialogReg<CAnimBankDialog> DialogReg;

  explicit CAnimBankDialog(CRenderControl* parent);
  ~CAnimBankDialog() override;

  // "ResizementMode" of the bank's preference node (0 without one).
  int GetResizementMode() const override;
  QString GetManualEntryURL() const override;
  // Keys typed while the window has the focus act on the list.
  bool OnKeyDown(int key, int repeatCount, unsigned flags) override;

  void OnValueChanged(const CDataObject* object, const CAtom& name) override;
  void OnValueAccessed(const CDataObject*, const CAtom&) override {}

  CAnimListCtrl* GetList() const { return _list; }
  CRenderButtonStampBox* GetCreateButton() const { return _create; }
  CRenderButtonStampBox* GetRetargetButton() const { return _retarget; }
  // The command of the retargeting button; the retargeting window lives beside the bank, so its
  // command is found by name.
  static const char* const RetargetCommand;
  CRenderButtonStampBox* GetDuplicateButton() const { return _duplicate; }
  CRenderButtonStampBox* GetFolderButton() const { return _folder; }
  CRenderButtonStampBox* GetDeleteButton() const { return _delete; }

 private:
  CAnimListCtrl* _list;
  CRenderButtonStampBox* _create;
  CRenderButtonStampBox* _duplicate;
  CRenderButtonStampBox* _folder;
  CRenderButtonStampBox* _delete;
  CRenderButtonStampBox* _retarget;
};
