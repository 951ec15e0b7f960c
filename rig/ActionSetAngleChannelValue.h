#pragma once
// The angle channels (pole angle, roll, twist, bank) of the selected IK and reverse-foot controllers
// as the Transform window edits them.

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

class CAnimStack;

// Parameters: the layer (`CAnimStack*`), the channel (`unsigned int`, 9 to 12), the value in
// radians (`float`). Writes the angle of every selected key below the layer's closing entry (key 0
// alone without a key selection) of every selected IK or reverse-foot controller; other selected
// objects are skipped. One undo step, no message.
class CActionSetAngleChannelValue : public CUserAction {
  POM_USER_ACTION(CActionSetAngleChannelValue)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void StaticExecute(CAnimStack* stack, unsigned channel, float radians);
  static bool CanSelfExec() { return false; }
};
