#pragma once

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

// Locks or unlocks the current key of an animated camera's target, as the view's target button
// does: parameter the target (CControllerIK*). The toggle is the IK lock's (see
// CActionToggleIKLock::StaticExecute): the layer's selected keys, or its current key, take the
// opposite of the current key's lock.
class CActionToggleTarget : public CUserAction {
  POM_USER_ACTION(CActionToggleTarget)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};
