/*
 * Builds the window from a table with one row per button, walked in `EButton` order by the
 * constructor. The two joint tools get interactive behaviours, which take their enabled state from
 * the joint actions themselves. The other buttons are tied to commands looked up by name in the
 * action manager, with a logging behaviour as the fallback when a name is not registered. The two
 * axis combos edit members of one shared `CSkeletonPreferences` object.
 */
#include "rig/SkeletonDialog.h"

#include "app/actions/UserActionManager.h"
#include "app/preferences/SkeletonPreferences.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "rig/ActionCreateJoint.h"
#include "rig/ActionInsertJoint.h"
#include "rig/ActionToggleJointTools.h"
#include "ui/buttons/RenderButtonBehavior.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/controls/RenderText.h"
#include "ui/core/HostServices.h"
#include "ui/core/WebPages.h"

#include <QtGlobal>

namespace {

// Handed to `DialogReg` as a function pointer, so the static initialiser below does not itself
// evaluate `ClassReg()`.
const CDataObjectRegBase* PreferenceNode() {
  return CSkeletonPreferences::ClassReg();
}

// The dialog's text font.
constexpr int kTextFont = 3;

struct ButtonEntry {
  unsigned text;
  const char* image;
  const char* aux;
  // The command the button runs; null for the tool buttons.
  const char* command;
};

// Indexed by `EButton`, so a row must sit at its enumerator's position: `kButtons[7]` is
// `IKButton` and runs "AddIK". A table with too few rows still compiles, leaving the last rows
// with text 0 and null images.
constexpr ButtonEntry kButtons[CSkeletonDialog::ButtonCount] = {
    {482, "Base_Jnt.png", "Aux_Common_Create.png", nullptr},
    {485, "Base_Jnt.png", "Aux_Jnt_Insert.png", nullptr},
    {494, "Base_Jnt.png", "Aux_Jnt_Parent.png", "ParentJoints"},
    {504, "Base_Jnt.png", "Aux_Jnt_UnParent.png", "UnparentJoints"},
    {480, "Base_Jnt.png", "Aux_Jnt_Center.png", "CenterJointAmongVertices"},
    {368, "Base_Skl.png", "Aux_AutoRigger_Open.png", "OpenAutoRiggerDialog"},
    {492, "Base_Piv.png", "Aux_Jnt_Orient.png", "OrientJoints"},
    {279, "Base_IK.png", "Aux_Common_Create.png", "AddIK"},
    {281, "Base_IK_RF.png", "Aux_Common_Create.png", "AddReverseFoot"},
    {146, "Base_Camera.png", "Aux_Common_Create.png", "AddCameraAnimated"},
};

// A button whose command is not part of this program: it stays clickable and a click reports the
// unknown command instead of doing nothing silently.
class CUnknownCommandBehavior : public CRenderButtonBehavior {
 public:
  CUnknownCommandBehavior(CRenderControl* control, const QString& command)
      : CRenderButtonBehavior(control), _command(command) {}
  void OnDrop(bool over) override {
    // A release that ends off the button (`over` false) logs nothing.
    if (over) qWarning("Unknown command: %s", qPrintable(_command));
  }

 private:
  // Held by value, because the constructor passes the name of a local `CAtom` that is gone before
  // a click can arrive.
  QString _command;
};

CRenderText* StaticText(CRenderControl* parent, unsigned text) {
  auto* label = new CRenderText(parent, CLocalString(text), CHostServices::GetFont(kTextFont),
                                CInterfaceDrawEngine::colorText, CInterfaceDrawEngine::colorText,
                                CRenderEngine::RenderTextOffset);
  label->ModifyStyle(CRenderText::StyleTransparent, 0);
  return label;
}

}  // namespace

CDialogReg<CSkeletonDialog> CSkeletonDialog::DialogReg(&PreferenceNode, 0);

CInteractiveButtonBehaviorCreateJoint::CInteractiveButtonBehaviorCreateJoint(CRenderControl* control)
    : CInteractiveButtonBehavior(control, CActionCreateJoint::ActionInfo) {}

bool CInteractiveButtonBehaviorCreateJoint::CanActivate() {
  return CActionCreateJoint::CanActivate();
}

// This is the toggle command, not the `CActionCreateJoint` given to the base class: the shortcut
// belongs to the command that presses the button.
const CUserActionInfoBase* CInteractiveButtonBehaviorCreateJoint::GetRelatedShortcuttableAction() {
  return &CActionToggleCreateJointButton::ActionInfo;
}

CInteractiveButtonBehaviorInsertJoint::CInteractiveButtonBehaviorInsertJoint(CRenderControl* control)
    : CInteractiveButtonBehavior(control, CActionInsertJoint::ActionInfo) {}

bool CInteractiveButtonBehaviorInsertJoint::CanActivate() {
  return CActionInsertJoint::CanActivate();
}

const CUserActionInfoBase* CInteractiveButtonBehaviorInsertJoint::GetRelatedShortcuttableAction() {
  return &CActionToggleInsertJointButton::ActionInfo;
}

// The range test comes first, so the table is not read out of bounds. `CommandOf(2)` gives
// "ParentJoints", while 0, -1 and 10 all give a null string.
QString CSkeletonDialog::CommandOf(int button) {
  if (button < 0 || button >= ButtonCount || !kButtons[button].command) return QString();
  return QString::fromLatin1(kButtons[button].command);
}

// `_axisItems` is filled in the initialiser list because both combos are built from it in the
// body. Its order fixes the meaning of a position: index 0 is "X" and index 3 is "-X".
CSkeletonDialog::CSkeletonDialog(CRenderControl* parent)
    : CGenericDialog(parent, CLocalString(TitleText)), _axisItems(6, 508u, 509u, 510u, 488u, 489u, 490u) {
  SetTitle(QString(CLocalString(TitleText)));
  for (int b = 0; b < ButtonCount; ++b) {
    const ButtonEntry& entry = kButtons[b];
    auto* button = new CRenderButtonStampBox(this, CLocalString(entry.text), QString::fromLatin1(entry.image),
                                             QString::fromLatin1(entry.aux));
    _buttons[b] = button;
    // The tool buttons are handled before the lookup, since their rows hold no command name.
    if (b == CreateJointButton) {
      button->SetBehavior(new CInteractiveButtonBehaviorCreateJoint(button));
    } else if (b == InsertJointButton) {
      button->SetBehavior(new CInteractiveButtonBehaviorInsertJoint(button));
    } else {
      const CAtom command(QString::fromLatin1(entry.command));
      // The choice is made once, when the window is built: a command registered later is not
      // picked up by an already open dialog.
      if (const CUserActionInfoBase* action = CUserActionManager::GetActionInfoBase(&command))
        button->SetActionInfo(action);
      else
        button->SetBehavior(new CUnknownCommandBehavior(button, command.GetName()));
    }
  }
  StaticText(this, 478);
  StaticText(this, 506);
  CSkeletonPreferences* preferences = CSkeletonPreferences::Find();
  _aim = new CRenderComboTextData(this, CLocalString(1217), preferences, CSkeletonPreferences::__JointAimInt,
                                  _axisItems);
  // The second axis is stored in the member named `__JointUpInt`.
  _second = new CRenderComboTextData(this, CLocalString(1218), preferences,
                                     CSkeletonPreferences::__JointUpInt, _axisItems);
  StaticText(this, 412);
  ModifyDialogStyle(DialogHelpButton, 0);
}

QString CSkeletonDialog::GetManualEntryURL() const {
  // The path brings its own leading slash, so a base address ending in one would produce a double
  // slash.
  return CWebPages::BaseAddress() + QStringLiteral("/manual/rig-atelier");
}
