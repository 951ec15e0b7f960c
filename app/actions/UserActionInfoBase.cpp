/*
 * Ties a registration's lifetime to the manager's registry and supplies the defaults that the
 * registration templates partly override.
 */
#include "app/actions/UserActionInfoBase.h"

#include "app/actions/UserActionHooks.h"
#include "app/actions/UserActionInfo.h"
#include "app/actions/UserActionManager.h"

CUserActionInfoBase::CUserActionInfoBase(const QString& name, unsigned flags) : _flags(flags) {
  CUserActionManager::RegisterAction(name, this);
}

CUserActionInfoBase::~CUserActionInfoBase() {
  CUserActionManager::UnregisterAction(this);
}

// The flags are returned even when no action is made, so callers must test the pointer.
unsigned CUserActionInfoBase::CreateAction(CUserAction** action) const {
  *action = nullptr;
  return _flags;
}

unsigned CUserActionInfoBase::CreateInteractiveAction(CInteractiveUserAction** action) const {
  *action = nullptr;
  return _flags;
}

// Interactive registrations keep this answer, since their template overrides only CanActivate.
bool CUserActionInfoBase::CanSelfExec() const {
  return false;
}

void CUserActionInfoBase::SelfExec() const {}

bool CUserActionInfoBase::CanActivate() const {
  return false;
}

void SendActionInformation(const CAtom& name) {
  if (auto send = UserActionHooks().sendActionInformation) send(name.GetName());
}
