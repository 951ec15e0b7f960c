#include "objectmodel/ClassRegManager.h"

#include "objectmodel/DataObjectRegBase.h"
#include "objectmodel/SingletonDestruction.h"

CClassRegManager* CClassRegManager::_Instance = nullptr;
POM_SINGLETON_DESTRUCTOR(CClassRegManager);

CClassRegManager* CClassRegManager::Get() {
  if (!_Instance) _Instance = new CClassRegManager;
  return _Instance;
}

void CClassRegManager::Release() {
  delete _Instance;
  _Instance = nullptr;
}

CClassRegManager::~CClassRegManager() {
  for (CDataObjectRegBase* registration : _all) registration->Free();
}

void CClassRegManager::Register(CDataObjectRegBase* registration) {
  _byAtom[registration->GetTypeAtom()] = registration;
  _all.push_back(registration);
}

CDataObjectRegBase* CClassRegManager::Find(const CAtom& classAtom) const {
  auto it = _byAtom.find(classAtom);
  return it == _byAtom.end() ? nullptr : it->second;
}
