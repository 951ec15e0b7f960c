#pragma once

// "EXPORT SETTINGS": what to export (the scope) and one check box per FBX export option, bound to
// the export preferences so that a click changes the preference at once. Its "Export" button asks
// for the file and runs the export; a cancelled file choice keeps the dialog open. Modal. GUI
// thread only. Opened by the "ExportMenu" command (CActionExportMenu).

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"
#include "ui/dialogs/DialogReg.h"
#include "ui/dialogs/GenericDialog.h"

#include <vector>

class CRenderButtonText;
class CRenderCheckBoxFlagData;
class CRenderComboTextString;

class CExportSettingDialog : public CGenericDialog {
 public:
  enum : unsigned {
    TitleText = 244,         // "EXPORT SETTINGS"
    ExportButtonName = 245,  // "Export to FBX format"
    ExportCaption = 246,     // "Export"
    ScopeName = 0,           // the scope combo has no label
  };
  static CDialogReg<CExportSettingDialog> DialogReg;

  explicit CExportSettingDialog(CRenderControl* parent);
  ~CExportSettingDialog() override;

  void Init() override;
  void OnMenuButtonClicked(unsigned id) override;

  // Makes, places and shows the dialog on the main window; null without one.
  static CExportSettingDialog* CreateCExportSettingDialog();
  // The export scope of a combo item: items 1 to 3 give 1, 16 and 17; anything else 0.
  static unsigned long ScopeOfItem(int item);

  CRenderComboTextString* GetScopeCombo() const { return _scope; }
  const std::vector<CRenderCheckBoxFlagData*>& GetCheckBoxes() const { return _boxes; }
  CRenderButtonText* GetExportButton() const { return _export; }

 private:
  void Layout();

  CRenderComboTextString* _scope = nullptr;
  std::vector<CRenderCheckBoxFlagData*> _boxes;
  CRenderButtonText* _export = nullptr;
};

// Opens the export settings dialog. Runs directly on the calling thread, without log line (flags
// 0x41).
class CActionExportMenu : public CUserAction {
  POM_USER_ACTION(CActionExportMenu)

 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  // A document is open.
  static bool CanSelfExec();
  static void SelfExec();
};
