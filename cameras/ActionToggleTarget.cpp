/*
 * Passes the target read from the parameters on to the IK lock's toggle. It starts as null and is
 * handed over without a check here.
 */
#include "cameras/ActionToggleTarget.h"

#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"
#include "rig/ActionToggleIKLock.h"
#include "rig/ControllerIK.h"

CUserActionInfo<CActionToggleTarget> CActionToggleTarget::ActionInfo("CActionToggleTarget", 0);

void CActionToggleTarget::Execute(const CParamListBase& params, CParamList** /*results*/) {
  CControllerIK* target = nullptr;
  params.ReadParams(1, new CReadParameterDirect<CControllerIK*>(&target));
  CActionToggleIKLock::StaticExecute(target);
}
