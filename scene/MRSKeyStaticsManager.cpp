/*
 * Ties the lifetime of CMRSKey's channel adapters to one object made on demand, whose destructor
 * frees them.
 */
#include "scene/MRSKeyStaticsManager.h"

#include "scene/KeyAdapterBase.h"
#include "scene/MRSKey.h"
#include "objectmodel/SingletonDestruction.h"

CMRSKeyStaticsManager* CMRSKeyStaticsManager::_Instance = nullptr;

POM_SINGLETON_DESTRUCTOR(CMRSKeyStaticsManager);

CMRSKeyStaticsManager* CMRSKeyStaticsManager::Get() {
  if (!_Instance) _Instance = new CMRSKeyStaticsManager();
  return _Instance;
}

void CMRSKeyStaticsManager::Release() {
  delete _Instance;
  _Instance = nullptr;
}

CMRSKeyStaticsManager::~CMRSKeyStaticsManager() {
  // Deleted through the list before it is cleared; the map is only emptied, never deleted through.
  for (CKeyAdapterBase* adapter : CMRSKey::AdaptersList) delete adapter;
  CMRSKey::AdaptersReady = false;
  CMRSKey::AdaptersList.clear();
  CMRSKey::AdaptersMap.clear();
}
