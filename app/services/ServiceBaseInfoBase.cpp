#include "app/ServiceBaseInfoBase.h"

#include "app/ServiceManager.h"

CServiceBaseInfoBase::CServiceBaseInfoBase() {
  CServiceManager::Get()->RegisterService(this);
}

CServiceBaseInfoBase::~CServiceBaseInfoBase() {
  if (CServiceManager* manager = CServiceManager::GetOrNot()) manager->UnregisterService(this);
}
