/*
 * Keeps an unsigned integer edit on the scene of the current document: the base starts with no
 * object, the constructor binds the scene, and OnRefresh checks whether another one has taken its
 * place.
 */
#include "ui/edits/RenderIntEditDataOnScene.h"

#include "app/actions/UserActionEdits.h"

CRenderIntEditDataOnScene::CRenderIntEditDataOnScene(CRenderControl* parent, const CLocalString& name,
                                                     CDataObject*, const CMemberAtomBase& member,
                                                     const CRenderIntEditDataParam<unsigned int>& param)
    : CRenderIntEditData<unsigned int>(parent, name, nullptr, member, param) {
  _bound.FollowScene(boundmember::CurrentScene());
}

void CRenderIntEditDataOnScene::ExecuteAction(unsigned int value) {
  // Validated values arrive here through the base WriteValue.
  _bound.Write(CUserActionEditIntOnScene<unsigned int>::ActionInfo, value);
}

void CRenderIntEditDataOnScene::OnRefresh() {
  CRenderIntEditData<unsigned int>::OnRefresh();
  if (_bound.FollowScene(boundmember::CurrentScene())) SetRefresh();
}
