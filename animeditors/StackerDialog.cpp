#include "animeditors/StackerDialog.h"

#include "animation/AnimStack.h"
#include "animeditors/StackerKeyActions.h"
#include "render/RenderEngine.h"
#include "ui/core/ControlPaint.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/buttons/RenderButtonStampBox.h"

namespace {

constexpr unsigned kTitleText = 688;   // "STACKER"
constexpr unsigned kCreateText = 679;  // "Create Key: Add a key after selected keyframe ..."
constexpr unsigned kDeleteText = 682;  // "Delete Key: Remove selected keyframe(s) ..."

}  // namespace

CStackerDialog::CStackerDialog(CRenderControl* parent) : CGenericDialog(parent, CLocalString(kTitleText)) {
  const QString frame = QStringLiteral("Base_Stac.png");
  _createButton = new CRenderButtonStampBox(this, CLocalString(kCreateText), frame, QString());
  _deleteButton = new CRenderButtonStampBox(this, CLocalString(kDeleteText), frame, QString());
  _createButton->SetActionInfo(&CActionStackerCreateKey::ActionInfo);
  _deleteButton->SetActionInfo(&CActionStackerDeleteKey::ActionInfo);
  _createButton->GetMainTexture(_defaultImage);
  _audioImage = controlpaint::LoadImage(QStringLiteral("Base_Stac_Audio.png"), CRenderEngine::ResourcesScale);
}

void CStackerDialog::UpdateButtons() {
  CDialogManager* manager = CDialogManager::GetOrNot();
  if (auto* stack = dynamic_cast<CAnimStack*>(manager ? manager->GetCurrentStack() : nullptr)) {
    stack->StackerDialogUpdateButtons(this, _createButton, _deleteButton);
    return;
  }
  _createButton->UpdateImageFile(_defaultImage);
  _deleteButton->UpdateImageFile(_defaultImage);
  _createButton->UpdateToolTipText(CLocalString(kCreateText));
  _deleteButton->UpdateToolTipText(CLocalString(kDeleteText));
}

void CStackerDialog::Paint() {
  CGenericDialog::Paint();
  UpdateButtons();
}
