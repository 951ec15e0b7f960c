/*
 * Finds class registrations through a table indexed directly by atom identifier, while a second
 * list owns them. Registering an atom again overwrites its table slot only, so the replaced
 * registration stays in the list and is still freed at the end.
 */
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
  const uint32_t id = registration->GetTypeAtom().GetId();
  // Identifier 40 needs 41 slots; the gaps are null.
  if (id >= _byAtom.size()) _byAtom.resize(static_cast<size_t>(id) + 1, nullptr);
  _byAtom[id] = registration;
  _all.push_back(registration);
}

CDataObjectRegBase* CClassRegManager::Find(const CAtom& classAtom) const {
  const uint32_t id = classAtom.GetId();
  return id < _byAtom.size() ? _byAtom[id] : nullptr;
}
