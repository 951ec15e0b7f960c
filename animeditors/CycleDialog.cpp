/*
 * Builds a small window whose two buttons are tied to the cycle commands through their ActionInfo
 * objects, so the window holds no command logic of its own.
 */
#include "animeditors/CycleDialog.h"

#include "animeditors/CycleActions.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/core/WebPages.h"

CDialogReg<CCycleDialog> CCycleDialog::DialogReg(nullptr, 0);

namespace {

const QString kFrame = QStringLiteral("Base_Cyc.png");

}  // namespace

CCycleDialog::CCycleDialog(CRenderControl* parent) : CGenericDialog(parent, CLocalString(TitleText)) {
  SetTitle(QString(CLocalString(TitleText)));
  _step = new CRenderButtonStampBox(this, CLocalString(StepText), kFrame, QStringLiteral("Aux_Cyc_Step.png"));
  _side = new CRenderButtonStampBox(this, CLocalString(SideText), kFrame, QStringLiteral("Aux_Cyc_Side.png"));
  // Each button receives the address of a static object, so the window neither owns nor frees it.
  _step->SetActionInfo(&CActionCycleStep::ActionInfo);
  _side->SetActionInfo(&CActionCycleSide::ActionInfo);
  ModifyDialogStyle(DialogHelpButton, 0);
}

QString CCycleDialog::GetManualEntryURL() const {
  return CWebPages::BaseAddress() + QStringLiteral("/manual/cycle-maker");
}
