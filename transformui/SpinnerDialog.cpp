#include "transformui/SpinnerDialog.h"

#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "scene/Object3D.h"
#include "scene/Scene.h"

int CSpinnerDialog::_mrsMode = CSpinnerDialog::ModeMove;

int CSpinnerDialog::CanTransform(CScene* scene, int axisType, int mode) {
  if (!scene) return 0;
  CSelection* last = CSelectionManager::Get(scene)->GetLastSelection();
  CDataObject* object = last ? last->GetParent() : nullptr;
  if (!object || !object->IsObject3D()) return 0;
  return CanTransformObject(static_cast<CObject3D*>(object), scene, axisType, mode);
}

int CSpinnerDialog::CanTransformObject(CObject3D* object, CScene* /*scene*/, int /*axisType*/, int /*mode*/) {
  if (!object || !object->CanBeTransformed()) return 0;
  return object->GetCurrentTransformMode(true);
}
