/*
 * Reads a layer and a float and writes the float to the layer's opacity through SetMemberValue,
 * with no clamping to a range here.
 */
#include "animeditors/ActionSetStackOpacity.h"

#include "animation/AnimStack.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"
#include "objectmodel/AccessorBase.h"

CUserActionInfo<CActionSetStackOpacity> CActionSetStackOpacity::ActionInfo("CActionSetStackOpacity", 0);

void CActionSetStackOpacity::Execute(const CParamListBase& params, CParamList**) {
  CAnimStack* stack = nullptr;
  float value = 0.f;
  params.ReadParams(2, new CReadParameterDirect<CAnimStack*>(&stack),
                    new CReadParameterDirect<float>(&value));
  if (stack) SetMemberValue(stack, CAnimStack::__Opacity, value);
}
