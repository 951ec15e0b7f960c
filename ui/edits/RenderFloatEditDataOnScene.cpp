/*
 * Lets a float edit track whichever scene the current document has instead of one fixed object.
 * The constructors give the base a null object and then bind the inherited _bound to that scene,
 * which each refresh pass checks again. ExecuteAction sends a value to the scene bound at that
 * moment.
 */
#include "ui/edits/RenderFloatEditDataOnScene.h"

#include "app/actions/UserActionEdits.h"

CRenderFloatEditDataOnScene::CRenderFloatEditDataOnScene(CRenderControl* parent, const CLocalString& name,
                                                         CDataObject*, const CMemberAtomBase& member,
                                                         CRenderingFont* font, unsigned flags)
    : CRenderFloatEditData(parent, name, nullptr, member, font, flags) {
  _bound.FollowScene(boundmember::CurrentScene());
}

CRenderFloatEditDataOnScene::CRenderFloatEditDataOnScene(CRenderControl* parent, const CLocalString& name,
                                                         CDataObject*, const CMemberAtomBase& member,
                                                         const CRenderFloatEditDataParam& param)
    : CRenderFloatEditData(parent, name, nullptr, member, param) {
  _bound.FollowScene(boundmember::CurrentScene());
}

void CRenderFloatEditDataOnScene::ExecuteAction(float value) {
  _bound.Write(CUserActionEditFloatOnScene::ActionInfo, value);
}

void CRenderFloatEditDataOnScene::OnRefresh() {
  CRenderFloatEditData::OnRefresh();
  // The check follows the base pass, so a rebind schedules one more refresh to bring up the new
  // scene's value.
  if (_bound.FollowScene(boundmember::CurrentScene())) SetRefresh();
}
