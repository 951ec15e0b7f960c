// The selection manager of a scene, found or made among the scene's children.

#include "app/selection/SelectionManager.h"

#include "scene/Scene.h"

CSelectionManager* CSelectionManager::Get(CScene* scene) {
  return GetOfDocumentScene(scene);
}
