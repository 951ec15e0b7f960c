/*
 * Toggles flag bits of a layer and, when that leaves it looping, makes sure its closing time entry
 * lies after the last key.
 */
#include "animeditors/ActionToggleStackerFlag.h"

#include "animation/AnimStack.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"

CUserActionInfo<CActionToggleStackerFlag> CActionToggleStackerFlag::ActionInfo("CActionToggleStackerFlag", 0);

void CActionToggleStackerFlag::Execute(const CParamListBase& params, CParamList**) {
  CAnimStack* stack = nullptr;
  unsigned int mask = 0;
  params.ReadParams(2, new CReadParameterDirect<CAnimStack*>(&stack),
                    new CReadParameterDirect<unsigned int>(&mask));
  ToggleStackerFlagOnThisStack(stack, mask);
}

void CActionToggleStackerFlag::ToggleStackerFlagOnThisStack(CAnimStack* stack, uint32_t mask) {
  if (!stack || mask == 0) return;
  if (stack->GetFlags() & mask)
    stack->ModifyFlags(0, mask);
  else
    stack->ModifyFlags(mask, 0);
  if (!(mask & CAnimStack::FlagLoop) || !stack->IsLooping()) return;
  // A looping layer's closing entry stands for key 0 one loop later: it must lie after the last key.
  const uint32_t count = stack->GetTimeArraySize();
  // With fewer than two entries there is no key before a closing entry to measure from.
  if (count < 2) return;
  const uint32_t last = count - 1;
  if (stack->Time(last) > stack->Time(last - 1)) return;
  // Times 0, 10, 25, 25 move the closing entry to 2 * 25 - 10 = 40. Two entries at 5 give 15,
  // since no earlier gap exists and last - 2 would wrap around.
  const int32_t time =
      count == 2 ? stack->Time(last - 1) + 10 : 2 * stack->Time(last - 1) - stack->Time(last - 2);
  stack->TimeArraySetKeyTimeVirtual(last, time);
}
