/*
 * Asks whether the second stage starts from the rigid or the smooth weights, and starts it with
 * the answer. SetTargets has to store the meshes and the character before a button is clicked,
 * since the click handler passes on whatever the window holds then. The text ids tie the parts
 * together: they create the controls, find them again for layout and identify the clicked button.
 */
#include "autorig/MustSmoothAgainMeshesDialog.h"

#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/actions/UserActionManager.h"
#include "app/text/LocalString.h"
#include "autorig/AutoRigger2.h"
#include "mesh/Mesh.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "scene/Character.h"
#include "ui/buttons/RenderButtonText.h"
#include "ui/controls/RenderText.h"
#include "ui/core/HostServices.h"

#include <algorithm>

CDialogReg<CMustSmoothAgainMeshesDialog> CMustSmoothAgainMeshesDialog::DialogReg(nullptr, 0);

namespace {

constexpr int kTextFont = 3;
// Top to bottom order; the constructor and OnResize both walk this array, so a line added here is
// created and placed together.
constexpr unsigned kLines[] = {CMustSmoothAgainMeshesDialog::FirstLineText,
                               CMustSmoothAgainMeshesDialog::SecondLineText,
                               CMustSmoothAgainMeshesDialog::ThirdLineText};
constexpr unsigned kButtons[] = {CMustSmoothAgainMeshesDialog::RigidText,
                                 CMustSmoothAgainMeshesDialog::SmoothText};

}  // namespace

CMustSmoothAgainMeshesDialog::CMustSmoothAgainMeshesDialog(CRenderControl* parent)
    : CGenericDialog(parent, CLocalString(TitleText)) {
  SetTitle(QString(CLocalString(TitleText)));
  ResizeWindow(CRenderEngine::RecomputeAnimationWindowWidth, CRenderEngine::RecomputeAnimationWindowHeight);
  // No close button: only an answer closes the window.
  ModifyDialogStyle(DialogActivationOnlyToFront, DialogFoldable | DialogCloseButton);
  // No pointers are kept to these controls. OnResize looks each one up by the same localized text,
  // so the text given here must match the one used there.
  for (unsigned id : kLines) {
    auto* text = new CRenderText(this, CLocalString(id), CHostServices::GetFont(kTextFont),
                                 CInterfaceDrawEngine::colorText, CInterfaceDrawEngine::colorHighlight,
                                 CRenderEngine::RenderTextOffset);
    text->ModifyStyle(CRenderText::StyleTransparent, 0);
  }
  for (unsigned id : kButtons) new CRenderButtonText(this, CLocalString(id));
}

void CMustSmoothAgainMeshesDialog::Init() {
  CGenericDialog::Init();
  // The window keeps its own size: no placement entry lays it out.
  ResizeWindow(CRenderEngine::RecomputeAnimationWindowWidth, CRenderEngine::RecomputeAnimationWindowHeight);
  // Called directly, so the layout does not depend on the resize above, which repeats the
  // constructor's size, reporting a change.
  OnResize();
  SetModal();
}

void CMustSmoothAgainMeshesDialog::OnResize() {
  CGenericDialog::OnResize();
  // One line per text from the top, the two buttons side by side along the bottom.
  const QRectangle client = GetClientRect();
  const int margin = CRenderEngine::RenderTextOffset + 8;
  const int line = CHostServices::GetFontHeight(kTextFont) + 4;
  int y = client.top + margin + line;
  for (unsigned id : kLines)
    if (CRenderControl* text = GetChild(CLocalString(id))) {
      text->MoveWindow(client.left + margin, y);
      text->ResizeWindow(client.Width() - 2 * margin, line);
      y += line + 2;
    }
  const int gap = 8, count = int(std::size(kButtons));
  // The margins and gaps come off first, then the rest is shared out. With a client width of 300
  // and a margin of 20, each button gets (300 - 40 - 8) / 2 = 126, and the second ends at 280, one
  // margin from the edge.
  const int width = (client.Width() - 2 * margin - (count - 1) * gap) / count;
  int x = client.left + margin;
  for (unsigned id : kButtons)
    if (CRenderControl* button = GetChild(CLocalString(id))) {
      const int height =
          std::max(button->GetLocalRect().Height(), 2 * CHostServices::GetFontHeight(kTextFont));
      button->ResizeWindow(width, height);
      button->MoveWindow(x, client.bottom - margin - height);
      x += width + gap;
    }
}

void CMustSmoothAgainMeshesDialog::SetTargets(const std::vector<CMesh*>& meshes,
                                              const CCharacter* character) {
  _meshes = meshes;
  _character = character;
}

void CMustSmoothAgainMeshesDialog::OnMenuButtonClicked(unsigned id) {
  if (id != RigidText && id != SmoothText) {
    CGenericDialog::OnMenuButtonClicked(id);
    return;
  }
  // The action reads a copy; the window may be gone by the time the command's step is closed.
  std::vector<CMesh*> meshes = _meshes;
  // The parameter holds the address of the local vector, so the action has to finish reading it
  // before this call returns. The last parameter is true for "Rigid".
  CUserActionManager::Get()->ExecuteAction(
      CActionAutoRigger2AfterPopUp::ActionInfo,
      CParamList(3, new CParameterDirect<CCharacter*>(const_cast<CCharacter*>(_character)),
                 new CParameterDirect<std::vector<CMesh*>*>(&meshes),
                 new CParameterDirect<bool>(id == RigidText)),
      nullptr);
  DestroyWindow();
}
