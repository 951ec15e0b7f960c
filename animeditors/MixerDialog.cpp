/*
 * Builds the window around the layer list and the buttons that act on layers. Each button is tied
 * to the ActionInfo of its command, so no click handling is needed here. The constructor does all
 * the wiring, and the remaining method only supplies the address of the manual page.
 */
#include "animeditors/MixerDialog.h"

#include "animeditors/StackActions.h"
#include "animeditors/StackerListCtrl.h"
#include "audio/AudioActions.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/buttons/RenderButtonStampBoxVariants.h"
#include "ui/controls/RenderSizeBar.h"
#include "ui/core/WebPages.h"

CDialogReg<CMixerDialog> CMixerDialog::DialogReg(nullptr, 0);

namespace {

const QString kFrame = QStringLiteral("Base_Mix.png");

}  // namespace

CMixerDialog::CMixerDialog(CRenderControl* parent) : CGenericDialog(parent, CLocalString(TitleText)) {
  SetTitle(QStringLiteral("MIXER"));
  // The controls are created with this window as their parent and kept as plain pointers, which
  // this class does not delete itself.
  _list = new CStackerListCtrl(this);
  _create =
      new CRenderButtonStampBox(this, CLocalString(CreateText), kFrame, QStringLiteral("Aux_Mix_Create.png"));
  _createAudio =
      new CRenderButtonStampBox(this, CLocalString(CreateAudioText), QStringLiteral("Mix_Audio.png"),
                                QStringLiteral("Aux_Mix_Create.png"));
  _duplicate = new CRenderButtonStampBox(this, CLocalString(DuplicateText), kFrame,
                                         QStringLiteral("Aux_Mix_Duplicate.png"));
  _merge =
      new CRenderButtonStampBox(this, CLocalString(MergeText), kFrame, QStringLiteral("Aux_Mix_Merge.png"));
  _extract = new CRenderButtonStampBox(this, CLocalString(ExtractText), kFrame,
                                       QStringLiteral("Aux_Mix_Extract.png"));
  // Held in a variable of its own type first, as _delete is declared with the plain button class
  // and the red setting is made on the variant.
  auto* remove = new CRenderButtonStampBoxRedAux(this, CLocalString(DeleteText), kFrame,
                                                 QStringLiteral("Aux_Mix_Delete.png"));
  remove->SetRedOnlyWhenPushed(false);
  _delete = remove;
  _create->SetActionInfo(&CActionCreateStacker::ActionInfo);
  _createAudio->SetActionInfo(&CActionAudioStacker::ActionInfo);
  _duplicate->SetActionInfo(&CActionDuplicateStacker::ActionInfo);
  _merge->SetActionInfo(&CActionMergeStacker::ActionInfo);
  _extract->SetActionInfo(&CActionExtractStacker::ActionInfo);
  _delete->SetActionInfo(&CActionDeleteStacker::ActionInfo);
  // Refers to the list by its text name, not by pointer, and is not kept in a member.
  new CRenderSizeBar(this, CLocalString(SizeBarText), CLocalString(ListText));
  ModifyDialogStyle(DialogHelpButton, 0);
}

QString CMixerDialog::GetManualEntryURL() const {
  return CWebPages::BaseAddress() + QStringLiteral("/manual/mixer");
}
