/*
 * Keeps the set of format registrations and the single instance that holds it. The set stores
 * plain pointers and owns none of them, so Release drops the registry and leaves the registrations
 * alone.
 */
#include "app/workspace/FileFormatManager.h"

#include "objectmodel/SingletonDestruction.h"

POM_SINGLETON_DESTRUCTOR(CFileFormatManager);

CFileFormatManager* CFileFormatManager::_Instance = nullptr;

CFileFormatManager* CFileFormatManager::Get() {
  if (!_Instance) _Instance = new CFileFormatManager;
  return _Instance;
}

void CFileFormatManager::Release() {
  delete _Instance;
  _Instance = nullptr;
}

void CFileFormatManager::RegisterFormat(CFileFormatHandlerRegBase* registration) {
  _formats.insert(registration);
}

void CFileFormatManager::UnregisterFormat(CFileFormatHandlerRegBase* registration) {
  _formats.erase(registration);
}
