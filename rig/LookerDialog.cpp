/*
 * Builds a one-row window with an axis choice and an add button, and turns a click on that button
 * into the add-looker command. The constructor creates the three controls, and Init measures them,
 * places them from left to right and fits the window around them. A click arrives in
 * OnMenuButtonClicked, which runs the command through the action manager and then closes the
 * window.
 */
#include "rig/LookerDialog.h"

#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "rig/ActionAddLooker.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/controls/RenderComboText.h"
#include "ui/controls/RenderText.h"
#include "ui/core/HostServices.h"
#include "ui/core/WebPages.h"

#include <algorithm>

CDialogReg<CLookerDialog> CLookerDialog::DialogReg(nullptr, 0);

namespace {

constexpr int kMargin = 8;
constexpr int kGap = 6;
// The interface text font.
constexpr int kTextFont = 3;

}  // namespace

CLookerDialog::CLookerDialog(CRenderControl* parent) : CGenericDialog(parent, CLocalString(TitleText)) {
  ModifyDialogStyle(DialogCloseButton | DialogHelpButton | DialogActivationOnlyToFront, DialogFoldable);
  SetTitle(QString(CLocalString(TitleText)));
  // The order of the entries matters: the chosen index is sent to the command as the axis number,
  // from 0 for X to 5 for -Z.
  _axis = new CRenderComboTextString(this, CLocalString(AxisText),
                                     {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z"),
                                      QStringLiteral("-X"), QStringLiteral("-Y"), QStringLiteral("-Z")});
  _axis->ModifyStyle(CRenderCombo::StyleRightAligned, 0);
  _label = new CRenderText(this, CLocalString(AxisText), CHostServices::GetFont(kTextFont),
                           CInterfaceDrawEngine::colorText, CInterfaceDrawEngine::colorText,
                           CRenderEngine::RenderTextOffset);
  _label->ModifyStyle(CRenderText::StyleTransparent, 0);
  _add = new CRenderButtonStampBox(this, CLocalString(AddButtonId), QStringLiteral("Base_Skl.png"),
                                   QStringLiteral("Aux_Skl_Load_UE4.png"));
}

void CLookerDialog::Init() {
  // The title buttons; the dialog keeps the size of its one row (no placement table).
  CRenderDialog::Init();
  // One row below the title band: the label, the axis combo, then the button at the right.
  const int top = CRenderEngine::ControlWindowClosedHeight + kGap;
  const QRectangle label = _label->GetLocalRect();
  const QRectangle button = _add->GetLocalRect();
  // Three text heights wide, but at least 40: a font height of 16 gives 48, one of 12 gives 36 and
  // so 40.
  const int comboWidth = std::max(3 * std::max(CHostServices::GetFontHeight(kTextFont), 1), 40);
  const int comboHeight =
      std::max(_axis->GetLocalRect().Height(), CHostServices::GetFontHeight(kTextFont) + 4);
  _axis->ResizeWindow(comboWidth, comboHeight);
  // The tallest control sets the row height and the others are centred in it: a label 14 high in a
  // row of 24 starts 5 below the top.
  const int row = std::max({label.Height(), comboHeight, button.Height()});
  _label->MoveWindow(kMargin, top + (row - label.Height()) / 2);
  const int comboX = kMargin + label.Width() + kGap;
  _axis->MoveWindow(comboX, top + (row - comboHeight) / 2);
  const int buttonX = comboX + comboWidth + 2 * kGap;
  _add->MoveWindow(buttonX, top + (row - button.Height()) / 2);
  const int width = std::max(buttonX + button.Width() + kMargin, CRenderEngine::ControlWindowWidth);
  ResizeWindow(width, top + row + kMargin);
  OnResize();  // puts the title buttons at the band's right end
}

void CLookerDialog::OnMenuButtonClicked(unsigned id) {
  if (id != AddButtonId) {
    CGenericDialog::OnMenuButtonClicked(id);
    return;
  }
  // A negative index, meaning no choice, would become a huge number in the cast, so it falls back
  // to 0, the X axis.
  const unsigned axis = static_cast<unsigned>(std::max(_axis->GetCurrentIndex(), 0));
  CUserActionManager::Get()->ExecuteAction(CActionAddLooker::ActionInfo,
                                           CParamList(1, new CParameterDirect<unsigned>(axis)), nullptr);
  // The window goes last: the axis has been read and the command run, and no member is used after
  // this call.
  DestroyWindow();
}

QString CLookerDialog::GetManualEntryURL() const {
  return CWebPages::BaseAddress() + QStringLiteral("/manual/look-at");
}
