/*
 * Two user actions that read their parameters and act on a scene: one sets a character's current
 * animation, the other changes the current document's layout. The second's Execute only reads the
 * number; ToggleLayout makes the checks, so direct callers get them too.
 */
#include "scene/SceneViewActions.h"

#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"
#include "app/workspace/WorkspaceManager.h"
#include "objectmodel/FileObject.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"

CUserActionInfo<CActionSetCurrentAnim> CActionSetCurrentAnim::ActionInfo("CActionSetCurrentAnim", 0);
CUserActionInfo<CActionToggleLayout> CActionToggleLayout::ActionInfo("CActionToggleLayout", 0);

void CActionSetCurrentAnim::Execute(const CParamListBase& params, CParamList**) {
  CDataObject* character = nullptr;
  CDataObject* animation = nullptr;
  // The first object's class is tested before the cast below; the animation is handed on as a
  // plain data object, null included, with no test here.
  params.ReadParams(2, new CReadParameterDirect<CDataObject*>(&character),
                    new CReadParameterDirect<CDataObject*>(&animation));
  if (character && character->IsKindOf(CCharacter::ClassReg()))
    static_cast<CCharacter*>(character)->SetCurrentAnimObject(animation);
}

void CActionToggleLayout::Execute(const CParamListBase& params, CParamList**) {
  unsigned char layout = 0;
  params.ReadParams(1, new CReadParameterDirect<unsigned char>(&layout));
  ToggleLayout(layout);
}

void CActionToggleLayout::ToggleLayout(unsigned char layout) {
  const CWorkspaceManager* workspace = CWorkspaceManager::GetOrNot();
  CFileObject* document = workspace ? workspace->GetCurrentDocument() : nullptr;
  CScene* scene = document ? scenedocument::AsScene(document->GetScene()) : nullptr;
  // The layout is unsigned, so the upper bound is the only range test needed before the cast to
  // ELayout.
  if (!scene || layout > CScene::LayoutFourViews) return;
  // Read before ChangeLayout runs, while the layout being left is still the current one.
  const int cameraIndex = layout == 0 ? scene->GetFocusedViewCamIndex() : -1;
  scene->ChangeLayout(CScene::ELayout(layout), 0, cameraIndex);
}
