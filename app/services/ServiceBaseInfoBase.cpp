/*
 * Ties a registration's lifetime to its manager entry; destruction uses GetOrNot so as not to
 * create a manager.
 */
#include "app/services/ServiceBaseInfoBase.h"

#include "app/services/ServiceManager.h"

CServiceBaseInfoBase::CServiceBaseInfoBase() {
  CServiceManager::Get()->RegisterService(this);
}

CServiceBaseInfoBase::~CServiceBaseInfoBase() {
  if (CServiceManager* manager = CServiceManager::GetOrNot()) manager->UnregisterService(this);
}
