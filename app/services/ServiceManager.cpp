/*
 * Keeps one service per registration and passes each action hook on to the services created so
 * far. Registering only makes an empty entry; InitServices fills it, and unregistering or
 * releasing the manager destroys the service.
 */
#include "app/services/ServiceManager.h"

#include "app/services/ServiceBase.h"
#include "app/services/ServiceBaseInfoBase.h"
#include "objectmodel/SingletonDestruction.h"

// Initialised as a constant, before any constructor of a static object runs, so registrations can
// call Get during static initialisation.
CServiceManager* CServiceManager::_Instance = nullptr;
POM_SINGLETON_DESTRUCTOR(CServiceManager);

CServiceManager* CServiceManager::Get() {
  if (!_Instance) _Instance = new CServiceManager;
  return _Instance;
}

void CServiceManager::Release() {
  delete _Instance;
  _Instance = nullptr;
}

CServiceManager::~CServiceManager() {
  for (auto& entry : _services) delete entry.second;
}

void CServiceManager::RegisterService(CServiceBaseInfoBase* info) {
  // A new key starts with a null service, so the delete matters only for a repeated registration.
  CServiceBase*& service = _services[info];
  delete service;
  service = nullptr;
}

void CServiceManager::UnregisterService(CServiceBaseInfoBase* info) {
  auto it = _services.find(info);
  if (it == _services.end()) return;
  delete it->second;
  _services.erase(it);
}

void CServiceManager::InitServices() {
  // Entries already filled are skipped, so a repeated call serves later registrations only.
  for (auto& entry : _services)
    if (!entry.second) entry.second = entry.first->CreateService();
}

void CServiceManager::OnBeforeAction() {
  for (auto& entry : _services)
    if (entry.second) entry.second->OnBeforeAction();
}

void CServiceManager::OnEndAction(CFileObject* document) {
  for (auto& entry : _services)
    if (entry.second) entry.second->OnEndAction(document);
}

void CServiceManager::OnFinalizeAction() {
  for (auto& entry : _services)
    if (entry.second) entry.second->OnFinalizeAction();
}
