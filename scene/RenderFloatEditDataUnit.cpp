/*
 * Turns a length held in centimetres into text in a scene's unit and back, for edits that use the
 * current scene and for edits bound to one. FormatText records the unit it used, and OnRefresh
 * asks for a new text once the scene's unit differs from it. With no scene, both directions fall
 * back to the base class.
 */
#include "scene/RenderFloatEditDataUnit.h"

#include "scene/Scene.h"
#include "ui/edits/BoundMember.h"

namespace {

CScene* AsScene(CDataObject* object) {
  return object && object->IsKindOf(CScene::ClassReg()) ? static_cast<CScene*>(object) : nullptr;
}

int32_t UnitOf(const CScene* scene) {
  return scene ? scene->GetSizeUnit() : -1;
}

}  // namespace

QString CRenderFloatEditDataUnit::FormatText(float x) {
  CScene* scene = AsScene(boundmember::CurrentScene());
  _shownUnit = UnitOf(scene);
  return scene ? scene->FormatUnitText(x) : CRenderFloatEditData::FormatText(x);
}

void CRenderFloatEditDataUnit::ScanText(float* out) {
  if (CScene* scene = AsScene(boundmember::CurrentScene()))
    scene->ScanUnitText(GetText(), *out);
  else
    CRenderFloatEditData::ScanText(out);
}

void CRenderFloatEditDataUnit::OnRefresh() {
  CRenderFloatEditData::OnRefresh();
  // -1 means the last text was written without a scene. A scene gone since then also yields -1, so
  // a text still showing a unit is refreshed.
  if (_shownUnit != -1 && _shownUnit != UnitOf(AsScene(boundmember::CurrentScene()))) SetRefresh();
}

QString CRenderFloatEditDataUnitOnScene::FormatText(float x) {
  CScene* scene = AsScene(GetObject());
  _shownUnit = UnitOf(scene);
  return scene ? scene->FormatUnitText(x) : CRenderFloatEditDataOnScene::FormatText(x);
}

void CRenderFloatEditDataUnitOnScene::ScanText(float* out) {
  if (CScene* scene = AsScene(GetObject()))
    scene->ScanUnitText(GetText(), *out);
  else
    CRenderFloatEditDataOnScene::ScanText(out);
}

void CRenderFloatEditDataUnitOnScene::OnRefresh() {
  CRenderFloatEditDataOnScene::OnRefresh();
  if (_shownUnit != -1 && _shownUnit != UnitOf(AsScene(GetObject()))) SetRefresh();
}

// The bound scene's unit change ends here as a refresh request; every other change goes on to the
// base class.
void CRenderFloatEditDataUnitOnScene::OnRefValueChanged(const CDataObject* target, const CAtom& name) {
  if (target == GetObject() && name == CScene::__SizeUnit.GetNameAtom())
    RequestRefreshFromAnyThread();
  else
    CRenderFloatEditDataOnScene::OnRefValueChanged(target, name);
}
