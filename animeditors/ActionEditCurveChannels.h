#pragma once
// Shows or hides channels in the Curveboard, as the Transform window's Curveboard switches do.

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

class CScene;

// Parameters: the scene (`CScene*`), the channel mask (`unsigned int`, the Transform window's
// channel numbering). When any channel of the mask is shown, the whole mask is hidden and every
// track key selection of the scene loses those channels (keys and both tangents); otherwise the
// mask is shown. The Curveboard then rebuilds its curves and frames the animation. One undo step,
// no message.
class CActionEditCurveChannels : public CUserAction {
  POM_USER_ACTION(CActionEditCurveChannels)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void StaticExecute(CScene* scene, unsigned mask);
  static bool CanSelfExec() { return false; }
};
