/*
 * Makes class icons enter themselves in one shared list on construction.
 */
#include "objectmodel/ObjectIcon.h"

#include "objectmodel/SingletonDestruction.h"

CObjectIconManager* CObjectIconManager::_Instance = nullptr;
POM_SINGLETON_DESTRUCTOR(CObjectIconManager);

CObjectIcon::CObjectIcon(const QString& name) : _name(name) {
  CObjectIconManager::Get()->RegisterObjectIcon(this);
}

CObjectIconManager* CObjectIconManager::Get() {
  if (!_Instance) _Instance = new CObjectIconManager;
  return _Instance;
}

void CObjectIconManager::Release() {
  // Deletes the list but not the icons; a later Get starts an empty one.
  delete _Instance;
  _Instance = nullptr;
}
