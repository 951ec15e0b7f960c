/*
 * Builds the picker window from a static table whose rows pair an image, a tooltip text and a
 * command, then adds the controller list and the size bar. The static lookups read the same table,
 * so they agree with the buttons on screen. The window is subscribed to its preference from the
 * end of the constructor until the destructor, and a change arrives through OnValueChanged.
 * GetResizementMode keeps no copy of the value and reads the preference node at each call.
 */
#include "rig/PickerDialog.h"

#include "objectmodel/SubscriptorRegistry.h"
#include "rig/PickerActions.h"
#include "rig/PickerControlList.h"
#include "rig/PickerPreferences.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/controls/RenderSizeBar.h"
#include "ui/core/WebPages.h"

namespace {

const CDataObjectRegBase* PreferenceNode() {
  return CPickerPreferences::ClassReg();
}

struct SelectionButton {
  const char* image;
  unsigned tooltip;
  const CUserActionInfoBase* command;
};

// The row order is the index shared by _buttons, ImageOf, TooltipOf and CommandOf. Change
// ButtonCount together with the rows: a row too many does not compile, a row too few leaves null
// pointers at the end.
const SelectionButton kButtons[CPickerDialog::ButtonCount] = {
    {"Aux_Pick_Select_All.png", 383, &CActionSelectAllControllers::ActionInfo},
    {"Aux_Pick_Select_L.png", 393, &CActionSelectLeftControllers::ActionInfo},
    {"Aux_Pick_Select_R.png", 395, &CActionSelectRightControllers::ActionInfo},
    {"Aux_Pick_Select_IK.png", 391, &CActionSelectIKControllers::ActionInfo},
    {"Aux_Pick_Select_RF.png", 396, &CActionSelectRFControllers::ActionInfo},
    {"Aux_Pick_Select_BS.png", 385, &CActionSelectAllBSControllers::ActionInfo},
    {"Aux_Pick_Select_BS_Head.png", 386, &CActionSelectAllFBSControllers::ActionInfo},
    {"Aux_Pick_Select_BS_Head_Up.png", 390, &CActionSelectUpFBSControllers::ActionInfo},
    {"Aux_Pick_Select_BS_Head_Down.png", 387, &CActionSelectDownFBSControllers::ActionInfo},
    {"Aux_Pick_Select_BS_Head_L.png", 388, &CActionSelectLeftFBSControllers::ActionInfo},
    {"Aux_Pick_Select_BS_Head_R.png", 389, &CActionSelectRightFBSControllers::ActionInfo},
};

}  // namespace

CDialogReg<CPickerDialog> CPickerDialog::DialogReg(&PreferenceNode, 0);

CPickerDialog::CPickerDialog(CRenderControl* parent) : CGenericDialog(parent, CLocalString(TitleText)) {
  SetTitle(QString(CLocalString(TitleText)));
  for (int i = 0; i < ButtonCount; ++i) {
    const QString image = QString::fromLatin1(kButtons[i].image);
    _buttons[i] = new CRenderButtonStampBox(this, CLocalString(kButtons[i].tooltip), image, image);
    _buttons[i]->SetActionInfo(kButtons[i].command);
  }
  // _list is null until this assignment, which is why OnResize tests it first.
  _list = new CControlList(this);
  _list->ModifyStyle(0, StyleBordered);
  new CRenderSizeBar(this, CLocalString(SizeBarText), CLocalString(CControlList::NameText));
  ModifyDialogStyle(DialogHelpButton, 0);
  CSubscriptorRegistry::RegisterGeneralSubscriptor(&CPickerPreferences::__ResizementMode, this,
                                                   CPickerPreferences::ClassReg());
}

CPickerDialog::~CPickerDialog() {
  // The same three arguments as at registration, so that the registry does not keep a pointer to a
  // destroyed window.
  CSubscriptorRegistry::UnregisterGeneralSubscriptor(&CPickerPreferences::__ResizementMode, this,
                                                     CPickerPreferences::ClassReg());
}

QString CPickerDialog::ImageOf(int index) {
  // Valid indices are 0 to 10; -1 or 11 gives a null string instead of reading past the table.
  return index >= 0 && index < ButtonCount ? QString::fromLatin1(kButtons[index].image) : QString();
}

unsigned CPickerDialog::TooltipOf(int index) {
  return index >= 0 && index < ButtonCount ? kButtons[index].tooltip : 0;
}

const CUserActionInfoBase* CPickerDialog::CommandOf(int index) {
  return index >= 0 && index < ButtonCount ? kButtons[index].command : nullptr;
}

void CPickerDialog::OnResize() {
  CGenericDialog::OnResize();
  if (_list) _list->MarkForRebuild();
}

QString CPickerDialog::GetManualEntryURL() const {
  return CWebPages::BaseAddress() + QStringLiteral("/manual/picker");
}

int CPickerDialog::GetResizementMode() const {
  const CPickerPreferences* node = CPickerPreferences::Find();
  return node ? node->GetResizementMode() : 0;
}

void CPickerDialog::OnValueChanged(const CDataObject*, const CAtom& name) {
  // The handler is told only the name of the changed member, so it filters by name before acting.
  if (name == CPickerPreferences::__ResizementMode) OnResizementSettingChanged();
}
