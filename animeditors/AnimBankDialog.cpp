/*
 * Builds the window's buttons and its list as child controls, binds each button to the action info
 * of a command, and passes key presses on to the list. The bank's own commands are linked
 * directly, while the retargeting command is found by its name. The window also subscribes to one
 * preference value, so that a new resizing mode takes effect while the window is open; the
 * destructor has to undo that subscription with the same arguments.
 */
#include "animeditors/AnimBankDialog.h"

#include "animeditors/AnimBankActions.h"
#include "animeditors/AnimBankListCtrl.h"
#include "animeditors/AnimBankPreferences.h"
#include "app/actions/UserActionManager.h"
#include "objectmodel/SubscriptorRegistry.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/buttons/RenderButtonStampBoxVariants.h"
#include "ui/controls/RenderSizeBar.h"
#include "ui/core/WebPages.h"

namespace {

// DialogReg below receives the address of this function, not its result, and that address is valid
// whatever the order of static initialisation.
const CDataObjectRegBase* PreferenceNode() {
  return CAnimBankPreferences::ClassReg();
}

}  // namespace

CDialogReg<CAnimBankDialog> CAnimBankDialog::DialogReg(&PreferenceNode, 0);
const char* const CAnimBankDialog::RetargetCommand = "StartRetargetingDialog";

CAnimBankDialog::CAnimBankDialog(CRenderControl* parent) : CGenericDialog(parent, CLocalString(TitleText)) {
  SetTitle(QString(CLocalString(TitleText)));
  const QString bank = QStringLiteral("Base_Bank.png");
  _create = new CRenderButtonStampBox(this, CLocalString(CreateText), bank,
                                      QStringLiteral("Aux_Common_Create.png"));
  _duplicate = new CRenderButtonStampBox(this, CLocalString(DuplicateText), bank,
                                         QStringLiteral("Aux_Common_Copy.png"));
  _folder = new CRenderButtonStampBox(this, CLocalString(FolderText), QStringLiteral("Base_Fold.png"),
                                      QStringLiteral("Aux_Common_Create.png"));
  auto* remove = new CRenderButtonStampBoxRedAux(this, CLocalString(DeleteText), bank,
                                                 QStringLiteral("Aux_Common_Delete.png"));
  remove->SetRedOnlyWhenPushed(false);
  _delete = remove;
  _retarget = new CRenderButtonStampBox(this, CLocalString(RetargetText), bank,
                                        QStringLiteral("Aux_Anim_Retargeting.png"));
  _create->SetActionInfo(&CActionAnimBankCreateAnim::ActionInfo);
  _duplicate->SetActionInfo(&CActionAnimBankCopyAnim::ActionInfo);
  _folder->SetActionInfo(&CActionAnimBankCreateFolder::ActionInfo);
  _delete->SetActionInfo(&CActionAnimBankDelete::ActionInfo);
  // The lookup goes through an atom made from the name, so this code needs no header of the
  // retargeting window.
  const CAtom retarget(QString::fromLatin1(RetargetCommand));
  _retarget->SetActionInfo(CUserActionManager::GetActionInfoBase(&retarget));
  _list = new CAnimListCtrl(this);
  // The size bar finds its neighbour by name: this has to be the name that the list gives itself
  // in its constructor.
  new CRenderSizeBar(this, CLocalString(SizeBarText), CLocalString(CAnimListCtrl::NameText));
  ModifyDialogStyle(DialogHelpButton, 0);
  CSubscriptorRegistry::RegisterGeneralSubscriptor(&CAnimBankPreferences::__ResizementMode, this,
                                                   CAnimBankPreferences::ClassReg());
}

CAnimBankDialog::~CAnimBankDialog() {
  CSubscriptorRegistry::UnregisterGeneralSubscriptor(&CAnimBankPreferences::__ResizementMode, this,
                                                     CAnimBankPreferences::ClassReg());
}

// The node is looked up at each call and not kept, so no pointer to it can become stale here.
int CAnimBankDialog::GetResizementMode() const {
  const CAnimBankPreferences* node = CAnimBankPreferences::Find();
  return node ? node->GetResizementMode() : 0;
}

QString CAnimBankDialog::GetManualEntryURL() const {
  return CWebPages::BaseAddress() + QStringLiteral("/manual/animation-bank");
}

bool CAnimBankDialog::OnKeyDown(int key, int repeatCount, unsigned flags) {
  return _list->OnKeyDown(key, repeatCount, flags);
}

// The name is compared although one value is subscribed, so a further subscription would not
// trigger a resize by mistake.
void CAnimBankDialog::OnValueChanged(const CDataObject*, const CAtom& name) {
  if (name == CAnimBankPreferences::__ResizementMode) OnResizementSettingChanged();
}
