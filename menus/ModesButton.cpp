/*
 * Draws a corner button from two stacked pictures and turns its click and three subscribed
 * notifications into commands run by the user-action manager. The interface context is never
 * stored here: a proxy follows the dialog manager's current scene reference, its callbacks only
 * invalidate, and the next paint reads the context again. A static initialiser at the end hands
 * the GL host a factory for the button.
 */
#include "menus/ModesButton.h"

#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/actions/UserActionManager.h"
#include "interaction/InterfaceContextActions.h"
#include "objectmodel/Atom.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "rig/LeavingRigMode.h"
#include "scene/Scene.h"
#include "ui/core/ControlPaint.h"
#include "ui/core/GLHostHooks.h"
#include "ui/core/HostServices.h"
#include "ui/dialogs/DialogManager.h"

const CAtom& CModesButton::NeedToRecomputeAnimation() {
  return leavingrig::NeedToRecomputeAnimation();
}

const CAtom& CModesButton::NoNeedToRecomputeAnimation() {
  return leavingrig::NoNeedToRecomputeAnimation();
}

const CAtom& CModesButton::GoBackToPreviousRefPose() {
  return leavingrig::GoBackToPreviousRefPose();
}

namespace {

InterfaceTexture* Picture(const char* name) {
  return controlpaint::LoadImage(QString::fromLatin1(name), CRenderEngine::ResourcesScale);
}

// Two of the three answers share this action and differ only in its one boolean: true converts the
// animations, false keeps the keys.
void RunRecompute(bool recompute) {
  CUserActionManager::Get()->ExecuteAction(CActionRecomputeAnimationsAndUpdateRefPoseOld::ActionInfo,
                                           CParamList(1, new CParameterDirect<bool>(recompute)), nullptr);
}

}  // namespace

CModesButton::CModesButton(CRenderControl* parent)
    : CRenderButton(parent, CLocalString(NameText)),
      _recompute(NeedToRecomputeAnimation(), this, &CModesButton::RecomputeAnimationAndUpdateRefPoseOld),
      _keep(NoNeedToRecomputeAnimation(), this, &CModesButton::UpdateRefPoseOld),
      _goBack(GoBackToPreviousRefPose(), this, &CModesButton::PutBackTheOldRefPose) {
  // The order matters: the picture gives the button its size, and the placement at the end of the
  // constructor subtracts that size.
  _background = Picture("Modes_background.png");
  controlpaint::SizeToImage(this, _background);
  CDialogManager* dialogs = CDialogManager::GetOrNot();
  _sceneProxy = std::make_unique<CRefProxy<CReference<CDataObject>>>(
      this, dialogs ? dialogs->GetCurrentSceneReference() : nullptr);
  SetActionInfo(&CActionChangeInterfaceContext::ActionInfo);
  OnMainWindowResize(CHostServices::GetClientRect());
}

CModesButton::~CModesButton() {
  // Members are destroyed in reverse order of declaration, so without this reset the subscriptions
  // would go before the proxy.
  _sceneProxy.reset();
}

const char* CModesButton::PictureFor(int context, bool hovered) {
  if (context == 1) return hovered ? "Modes_Anim_But_Focus.png" : "Modes_Anim_But.png";
  return hovered ? "Modes_Skin_But_Focus.png" : "Modes_Skin_But.png";
}

void CModesButton::Paint() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  const QRectangle rect = GetDrawRect();
  if (!_background) {
    controlpaint::DrawMissingImage(rect);
    return;
  }
  const CDialogManager* dialogs = CDialogManager::GetOrNot();
  // Without a dialog manager the context is 0, for which PictureFor picks the Skin picture.
  const int context = dialogs ? dialogs->GetInterfaceContext() : 0;
  engine->SetColor(CRenderEngine::_colorReset);
  // The background comes first because the mode picture is drawn over the same rectangle; if that
  // one is missing, the background still shows.
  for (InterfaceTexture* texture : {_background, Picture(PictureFor(context, IsHover()))}) {
    if (!texture) continue;
    engine->SetTexture(0, texture->textureId);
    engine->DrawRectUV(rect, 0.f, 1.f, 0.f, 1.f);
  }
  engine->SetTexture(0, 0);
}

void CModesButton::PaintPick(unsigned& pickId) {
  // Picking uses the background alone, so the pickable shape stays the same in either context and
  // while hovered.
  controlpaint::PaintPickTexture(_background, GetDrawRect(), pickId);
}

void CModesButton::OnMainWindowResize(QRectangle const& client) {
  const QRectangle draw = GetDrawRect();
  // With a client rectangle ending at (1000, 800) and a 120 by 60 button, the top-left corner
  // lands at (880, 740).
  MoveWindow(client.right - (draw.right - draw.left), client.bottom - (draw.bottom - draw.top));
}

void CModesButton::OnProxyTargetChanged(const CRefProxyBase*) {
  Invalidate();
}

void CModesButton::OnRefValueChanged(const CDataObject*, const CAtom& member) {
  if (member == CScene::__InterfaceContextIndex) Invalidate();
}

void CModesButton::PutBackTheOldRefPose() {
  CUserActionManager::Get()->ExecuteAction(CActionPutBackTheOldRefPose::ActionInfo, CParamList(), nullptr);
}

void CModesButton::UpdateRefPoseOld() {
  RunRecompute(false);
}

void CModesButton::RecomputeAnimationAndUpdateRefPoseOld() {
  RunRecompute(true);
}

// The GL host makes the button when it builds its interface.
namespace {

// The constant exists for its initialiser, which sets the hook during static initialisation.
const bool s_installed = [] {
  GLHostHooks().createModesButton = [](CRenderControl* root) -> CRenderControl* {
    return new CModesButton(root);
  };
  return true;
}();

}  // namespace
