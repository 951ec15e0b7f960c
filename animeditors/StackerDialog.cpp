/*
 * Builds the window that edits the current animation layer's keys and keeps its controls in step
 * with that layer. The constructor makes the controls, ties the buttons to actions or to behaviors
 * that read the layer, loads the pictures and brings the key list and buttons up to date. Later,
 * OnRefresh syncs the key list again, and both OnRefresh and Paint call UpdateButtons, which lets
 * the layer restyle the create and delete buttons. No layer pointer is stored here: the layer is
 * looked up at each use.
 */
#include "animeditors/StackerDialog.h"

#include "animation/AnimStack.h"
#include "animeditors/RenderKeyList.h"
#include "animeditors/StackerButtons.h"
#include "animeditors/StackerKeyActions.h"
#include "animeditors/StackerKeyEdits.h"
#include "animeditors/internal/StackerCommandSupport.h"
#include "app/preferences/StackerPreferences.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/buttons/RenderButtonStampBoxVariants.h"
#include "ui/controls/RenderSizeBar.h"
#include "ui/core/ControlPaint.h"
#include "ui/core/WebPages.h"
#include "ui/dialogs/DialogManager.h"

#include <algorithm>

namespace {

constexpr unsigned kCreateText = 679;         // "Create Key: Add a key after selected keyframe ..."
constexpr unsigned kDeleteText = 682;         // "Delete Key: Remove selected keyframe(s) ..."
constexpr unsigned kPreviousGhostText = 686;  // "Activate Prev. Ghost(s): ..."
constexpr unsigned kNextGhostText = 685;      // "Activate Next Ghost(s): ..."
constexpr unsigned kLoopText = 687;           // "Loop Mode: Add loop key to create a cycle"
constexpr unsigned kSizeBarText = 471;
constexpr unsigned kKeyListText = 692;

const CDataObjectRegBase* PreferenceNode() {
  return CStackerPreferences::ClassReg();
}

}  // namespace

CDialogReg<CStackerDialog> CStackerDialog::DialogReg(&PreferenceNode, 0);

CStackerDialog::CStackerDialog(CRenderControl* parent) : CGenericDialog(parent, CLocalString(TitleText)) {
  ModifyDialogStyle(DialogHelpButton, 0);
  SetTitle(QString(CLocalString(TitleText)));
  const QString frame = QStringLiteral("Base_Stac.png");
  _createButton = new CRenderButtonStampBox(this, CLocalString(kCreateText), frame,
                                            QStringLiteral("Aux_Common_Create.png"));
  auto* deleteButton = new CRenderButtonStampBoxRedAux(this, CLocalString(kDeleteText), frame,
                                                       QStringLiteral("Aux_Common_Delete.png"));
  // Set through the local pointer, which has the derived type; the member that receives the button
  // is declared with the base type.
  deleteButton->SetRedOnlyWhenPushed(false);
  _deleteButton = deleteButton;
  _createButton->SetActionInfo(&CActionStackerCreateKey::ActionInfo);
  _deleteButton->SetActionInfo(&CActionStackerDeleteKey::ActionInfo);

  _previousGhosts =
      new CRenderButtonStampBox(this, CLocalString(kPreviousGhostText), QStringLiteral("Base_Dis.png"),
                                QStringLiteral("Aux_Stac_Pghost.png"));
  _previousGhosts->SetBehavior(new CRenderFlagNoModifyButtonBehavior(_previousGhosts, 1));
  // The button starts disabled. Its behavior reports that it controls enabling, so CanActivate
  // decides from then on.
  _previousGhosts->EnableWindow(false);
  _nextGhosts = new CRenderButtonStampBox(this, CLocalString(kNextGhostText), QStringLiteral("Base_Dis.png"),
                                          QStringLiteral("Aux_Stac_Nghost.png"));
  _nextGhosts->SetBehavior(new CRenderFlagNoModifyButtonBehavior(_nextGhosts, 2));
  _nextGhosts->EnableWindow(false);
  _loop = new CRenderButtonStampBoxRedAux(this, CLocalString(kLoopText), frame,
                                          QStringLiteral("Aux_Stac_Loop.png"));
  _loop->SetRedOnlyWhenPushed(true);
  auto* loopBehavior = new CRenderFlagButtonBehavior(_loop, CAnimStack::FlagLoop);
  _loop->SetBehavior(loopBehavior);
  // Unlike the ghost buttons, the loop button takes its first enabled state from the layer at
  // once.
  _loop->EnableWindow(loopBehavior->CanActivate());

  _quickSelect = new CRenderStackSelButton(this);
  _gapSum = new CRenderKeyGapSumEdit(this);
  _keyList = new CRenderKeyList(this);
  _sizeBar = new CRenderSizeBar(this, CLocalString(kSizeBarText), CLocalString(kKeyListText));

  // Keeps the picture the create button was built with. UpdateButtons gives it to both buttons
  // when there is no layer, so it must be fetched before the call that ends this constructor.
  _createButton->GetMainTexture(_defaultImage);
  _audioImage = controlpaint::LoadImage(QStringLiteral("Base_Stac_Audio.png"), CRenderEngine::ResourcesScale);
  // The clock is loaded as a square as high as the loop button, at least 1 pixel so that a control
  // without a size yet still gives a valid image size.
  const int side = std::max(_loop->GetLocalRect().Height(), 1);
  _clock = controlpaint::LoadImageResized(QStringLiteral("Stack_Clock.png"), side, side);
  _keyList->Sync();
  _quickSelect->OnRefresh();
  UpdateButtons();
}

void CStackerDialog::UpdateButtons() {
  if (CAnimStack* stack = stackercommands::CurrentStack()) {
    stack->StackerDialogUpdateButtons(this, _createButton, _deleteButton);
    return;
  }
  _createButton->UpdateImageFile(_defaultImage);
  _deleteButton->UpdateImageFile(_defaultImage);
  _createButton->UpdateToolTipText(CLocalString(kCreateText));
  _deleteButton->UpdateToolTipText(CLocalString(kDeleteText));
}

void CStackerDialog::OnRefresh() {
  CGenericDialog::OnRefresh();
  _keyList->Sync();
  UpdateButtons();
}

void CStackerDialog::Paint() {
  CGenericDialog::Paint();
  // Without an engine the drawing is skipped, but the buttons are still updated below.
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (engine) {
    const QRectangle& next = _nextGhosts->GetLocalRect();
    const QRectangle& loop = _loop->GetLocalRect();
    const QRectangle& quick = _quickSelect->GetLocalRect();
    // The band runs from the left edge of the next ghost button to the right edge of the loop
    // button, at the height of the quick selection button. It follows their placement, and an
    // empty band draws nothing.
    const QRectangle band(next.left, quick.top, loop.right, quick.bottom);
    if (band.Width() > 0 && band.Height() > 0) {
      engine->DrawRect(band, CInterfaceDrawEngine::colorDark);
      const CAnimStack* stack = stackercommands::CurrentStack();
      // The clock is bright only for a layer whose keys have no length of their own; without a
      // layer it is dimmed too.
      const RGBAi tint = stack && !stack->KeysHaveOwnLength() ? CInterfaceDrawEngine::colorText
                                                              : CInterfaceDrawEngine::colorTextDim;
      // The clock fills a square at the left end: a band 20 high starting at x 100 puts it from
      // 100 to 119.
      const int side = band.Height();
      if (_clock)
        controlpaint::DrawTextureTinted(
            _clock, QRectangle(band.left, band.top, band.left + side - 1, band.bottom), tint);
    }
    // Resets the engine's color so that the tint does not carry over into later drawing.
    engine->SetColor(CRenderEngine::_colorReset);
  }
  UpdateButtons();
}

QString CStackerDialog::GetManualEntryURL() const {
  return CWebPages::BaseAddress() + QStringLiteral("/manual/stacker");
}
