/*
 * Builds the export settings window and the command that opens it. The check boxes write straight
 * into the export preferences, so the dialog keeps just the scope itself and passes it to the
 * workspace when the export button is clicked; the export then reads the other options from the
 * preferences. Creation goes through DialogReg, after which the window is centred, focused and
 * made modal.
 */
#include "exchange/ExportSettingDialog.h"

#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/ExportPreferences.h"
#include "app/text/LocalString.h"
#include "app/workspace/WorkspaceManager.h"
#include "render/RenderEngine.h"
#include "ui/buttons/RenderButtonText.h"
#include "ui/controls/RenderComboText.h"
#include "ui/core/HostServices.h"
#include "ui/edits/RenderCheckBoxData.h"

#include <algorithm>

CDialogReg<CExportSettingDialog> CExportSettingDialog::DialogReg(nullptr, 0);
CUserActionInfo<CActionExportMenu> CActionExportMenu::ActionInfo("CActionExportMenu", 0x41);

namespace {

constexpr int kTextFont = 3;
constexpr int kMargin = 10;
constexpr int kGap = 4;

// The scope texts, in item order.
constexpr unsigned kScopeTexts[] = {861, 862, 863, 864};

// One check box: its text, the preference bit it is bound to, and whether it goes through the
// inversed control, where a tick stands for a cleared bit.
struct FlagBox {
  unsigned text;
  uint32_t mask;
  bool inverted;
};

// The check boxes, in the dialog's order.
constexpr FlagBox kBoxes[] = {
    {1155, CExportPreferences::BakeAnimations, false},
    {1153, CExportPreferences::OneFilePerAnimation, false},
    {1157, CExportPreferences::OneFilePerCharacter, false},
    {1160, CExportPreferences::NoAnimations, false},
    {1156, CExportPreferences::NoCameraTargets, true},
    {1158, CExportPreferences::CharacterNodeAsDummy, false},
    {1159, CExportPreferences::EmbedMedia, false},
    {1154, CExportPreferences::AsciiFormat, false},
};

}  // namespace

CExportSettingDialog::CExportSettingDialog(CRenderControl* parent)
    : CGenericDialog(parent, CLocalString(TitleText)) {
  SetTitle(QString(CLocalString(TitleText)));
  ModifyDialogStyle(DialogCloseButton, DialogFoldable);
  std::vector<QString> texts;
  for (unsigned text : kScopeTexts) texts.push_back(QString(CLocalString(text)));
  _scope = new CRenderComboTextString(this, CLocalString(), texts);
  // Item 0 is preselected, which ScopeOfItem turns into 0, the whole scene.
  _scope->SetSel(0);
  // All boxes share the one flags field of this preferences object; the mask keeps them apart, so
  // two boxes must not use the same bit.
  CExportPreferences* node = CExportPreferences::Find();
  for (const FlagBox& box : kBoxes) {
    CRenderCheckBoxFlagData* control =
        box.inverted ? new CRenderCheckBoxFlagDataInversed(this, CLocalString(box.text), node,
                                                           CExportPreferences::__ExportFlags, box.mask)
                     : new CRenderCheckBoxFlagData(this, CLocalString(box.text), node,
                                                   CExportPreferences::__ExportFlags, box.mask);
    _boxes.push_back(control);
  }
  _export = new CRenderButtonText(this, CLocalString(ExportButtonName), QString(CLocalString(ExportCaption)));
}

CExportSettingDialog::~CExportSettingDialog() = default;

void CExportSettingDialog::Init() {
  CRenderDialog::Init();
  Layout();
}

// The scope combo at the top, the check boxes below it one a row, the button centred at the bottom.
void CExportSettingDialog::Layout() {
  const int width = CRenderEngine::ExportSettingsWindowWidth;
  // A row is the font height plus 6 but at least 18: a height of 10 gives 18, one of 14 gives 20.
  const int row = std::max(CHostServices::GetFontHeight(kTextFont) + 6, 18);
  int y = CRenderEngine::ControlWindowClosedHeight + kMargin;
  const int comboHeight = std::max(_scope->GetLocalRect().Height(), row);
  _scope->ResizeWindow(width - 2 * kMargin, comboHeight);
  _scope->MoveWindow(kMargin, y);
  y += comboHeight + 2 * kGap;
  for (CRenderCheckBoxFlagData* box : _boxes) {
    box->ResizeWindow(width - 2 * kMargin, row);
    box->MoveWindow(kMargin, y);
    y += row + kGap;
  }
  const QRectangle button = _export->GetLocalRect();
  // The button takes at least a third of the window but stays within the margins: in a width of
  // 300, a button 80 wide becomes 100 and starts at x = 100.
  const int buttonWidth = std::min(std::max(button.Width(), width / 3), width - 2 * kMargin);
  const int buttonHeight = std::max(button.Height(), row + 4);
  y += kGap;
  _export->ResizeWindow(buttonWidth, buttonHeight);
  _export->MoveWindow((width - buttonWidth) / 2, y);
  // The configured height is a minimum; a larger font or more boxes make the window taller, so the
  // button is not cut off.
  const int height = std::max(y + buttonHeight + kMargin, CRenderEngine::ExportSettingsWindowHeight);
  ResizeWindow(width, height);
  OnResize();
}

// The result is a set of bits: 16 limits the nodes to the selection and 1 limits the animations to
// the selected ones, so item 3 gives 16 + 1 = 17. An index that matches no item, such as -1, means
// the whole scene.
unsigned long CExportSettingDialog::ScopeOfItem(int item) {
  switch (item) {
    case 1:
      return 1;
    case 2:
      return 16;
    case 3:
      return 17;
    default:
      return 0;
  }
}

void CExportSettingDialog::OnMenuButtonClicked(unsigned id) {
  if (id == ExportButtonName) {
    // The scope is read first, while the combo certainly still exists.
    const unsigned long scope = ScopeOfItem(_scope->GetCurrentIndex());
    CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot();
    const bool ran = workspace && workspace->ExportFBXFile(scope);
    CGenericDialog::OnMenuButtonClicked(id);
    // Destroying the window comes last, and no member is touched afterwards. When the export did
    // not run, or there is no workspace, the dialog stays open with its settings.
    if (ran) DestroyWindow();
    return;
  }
  CGenericDialog::OnMenuButtonClicked(id);
}

CExportSettingDialog* CExportSettingDialog::CreateCExportSettingDialog() {
  CRenderControl* root = CHostServices::GetMainRoot();
  if (!root) return nullptr;
  auto* dialog = static_cast<CExportSettingDialog*>(DialogReg.CreateDialog(root));
  const QRectangle client = CHostServices::GetClientRect();
  const QRectangle& own = dialog->GetLocalRect();
  // Half the leftover space goes on either side: a dialog 400 wide in a client area of 1000 starts
  // at x = 300.
  dialog->MoveWindow((client.Width() - own.Width()) / 2, (client.Height() - own.Height()) / 2);
  dialog->SetFocus();
  dialog->SetModal();
  return dialog;
}

void CActionExportMenu::Execute(const CParamListBase&, CParamList**) {
  CExportSettingDialog::CreateCExportSettingDialog();
}

bool CActionExportMenu::CanSelfExec() {
  const CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot();
  return workspace && workspace->GetCurrentSceneObject() != nullptr;
}

void CActionExportMenu::SelfExec() {
  // Going through the action manager makes the menu entry run like any other command; Execute
  // ignores the empty parameter list.
  CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(), nullptr);
}
