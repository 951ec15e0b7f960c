/*
 * Turns the manager's selection list into the objects those selections hang under. Null entries
 * and selections without a parent are skipped, so the result can be shorter than the list.
 */
#include "app/selection/SelectedObjects.h"

#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"

std::vector<CDataObject*> SelectedObjectsOf(CDataObject* scene) {
  std::vector<CDataObject*> objects;
  CSelectionManager* manager = scene ? CSelectionManager::GetOfDocumentScene(scene) : nullptr;
  if (!manager) return objects;
  std::vector<CSelection*> selections;
  manager->GetSelectionList(selections, nullptr);
  for (CSelection* selection : selections)
    if (CDataObject* object = selection ? selection->GetParent() : nullptr) objects.push_back(object);
  return objects;
}
