#include "app/selection/internal/SceneSelection.h"

#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"

namespace sceneselection {

namespace {

// The scene's selection manager when it has one; a scene without one has nothing selected.
CSelectionManager* ExistingManager(CDataObject* scene) {
  return scene ? static_cast<CSelectionManager*>(scene->GetChild(CSelectionManager::ClassReg())) : nullptr;
}

}  // namespace

void GetSelectedObjects(CDataObject* scene, std::vector<CDataObject*>& objects) {
  CSelectionManager* manager = ExistingManager(scene);
  if (!manager) return;
  std::vector<CSelection*> selections;
  manager->GetSelectionList(selections, nullptr);
  for (CSelection* selection : selections)
    if (CDataObject* object = selection->GetParent()) objects.push_back(object);
}

void DeselectAllAnims(CDataObject* scene) {
  if (CSelectionManager* manager = ExistingManager(scene)) manager->DeselectAllAnims();
}

}  // namespace sceneselection
