/*
 * Creates the single drag record on first use; Release deletes it and clears the pointer, so a
 * later Get starts empty.
 */
#include "ui/core/DragContentManager.h"

#include "objectmodel/SingletonDestruction.h"

CDragContentManager* CDragContentManager::_instance = nullptr;

namespace {
SingletonDestructor<CDragContentManager> s_destructor;
}  // namespace

CDragContentManager* CDragContentManager::Get() {
  if (!_instance) _instance = new CDragContentManager;
  return _instance;
}

void CDragContentManager::Release() {
  delete _instance;
  _instance = nullptr;
}
