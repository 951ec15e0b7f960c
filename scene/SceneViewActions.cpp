#include "scene/SceneViewActions.h"

#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionHooks.h"
#include "app/workspace/WorkspaceManager.h"
#include "objectmodel/FileObject.h"

CUserActionInfo<CActionSetCurrentAnim> CActionSetCurrentAnim::ActionInfo("CActionSetCurrentAnim", 0);
CUserActionInfo<CActionToggleLayout> CActionToggleLayout::ActionInfo("CActionToggleLayout", 0);

void CActionSetCurrentAnim::Execute(const CParamListBase& params, CParamList**) {
  CDataObject* character = nullptr;
  CDataObject* animation = nullptr;
  params.ReadParams(2, new CReadParameterDirect<CDataObject*>(&character),
                    new CReadParameterDirect<CDataObject*>(&animation));
  if (auto set = UserActionHooks().setCurrentAnim; set && character) set(character, animation);
}

void CActionToggleLayout::Execute(const CParamListBase& params, CParamList**) {
  unsigned char layout = 0;
  params.ReadParams(1, new CReadParameterDirect<unsigned char>(&layout));
  ToggleLayout(layout);
}

void CActionToggleLayout::ToggleLayout(unsigned char layout) {
  const CUserActionHooks& hooks = UserActionHooks();
  const CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot();
  CFileObject* document = workspace ? workspace->GetCurrentDocument() : nullptr;
  CDataObject* scene = document ? document->GetScene() : nullptr;
  if (!scene || !hooks.changeLayout) return;
  int cameraIndex = -1;
  if (layout == 0 && hooks.getFocusedViewCamIndex) cameraIndex = hooks.getFocusedViewCamIndex(scene);
  hooks.changeLayout(scene, layout, cameraIndex);
}
