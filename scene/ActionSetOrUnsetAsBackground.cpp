/*
 * Switches the background mark of the current scene's selection on or off. Execute reads one bool,
 * finds the current scene through the workspace manager and passes both to Apply, which can also
 * be called directly with a scene. Without a workspace manager or a current scene nothing changes.
 */
#include "scene/ActionSetOrUnsetAsBackground.h"

#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/workspace/WorkspaceManager.h"
#include "scene/Object3D.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"

#include <vector>

CUserActionInfo<CActionSetOrUnsetAsBackground> CActionSetOrUnsetAsBackground::ActionInfo(
    "CActionSetOrUnsetAsBackground", 0);

void CActionSetOrUnsetAsBackground::Execute(const CParamListBase& params, CParamList**) {
  bool background = false;
  params.ReadParams(1, new CReadParameterDirect<bool>(&background));
  const CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot();
  if (CScene* scene = workspace ? scenedocument::AsScene(workspace->GetCurrentSceneObject()) : nullptr)
    Apply(scene, background);
}

void CActionSetOrUnsetAsBackground::Apply(CScene* scene, bool background) {
  std::vector<CSelection*> selections;
  CSelectionManager::Get(scene)->GetSelectionList(selections, nullptr);
  for (CSelection* selection : selections) {
    // An entry may be null or have no parent. The IsObject3D test is what makes the static_cast
    // below valid.
    CDataObject* object = selection ? selection->GetParent() : nullptr;
    if (!object || !object->IsObject3D()) continue;
    auto* object3D = static_cast<CObject3D*>(object);
    if (!object3D->CanBeSetAsBackground()) continue;
    if (background)
      object3D->ModifyFlags(CObject3D::FlagBackground, 0);
    else
      object3D->ModifyFlags(0, CObject3D::FlagBackground);
  }
}
