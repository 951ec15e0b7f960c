#pragma once

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

// The "+" and "-" keys: in the animation context they widen or narrow the gaps of the current
// layer's selected keys (CActionIncreaseKeyGap, CActionDecreaseKeyGap); in the rigging context they
// grow or shrink the vertex selection of the current scene (CActionExpandVerticesSelection,
// CActionContractVerticesSelection). No parameters. They run on the GUI thread and start the
// chosen command, which makes its own undo step and log line.
class CActionIncreaseVerticesSelectionInRiggingAndKeyGapInAnimation : public CUserAction {
  POM_USER_ACTION(CActionIncreaseVerticesSelectionInRiggingAndKeyGapInAnimation)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
};

class CActionDecreaseVerticesSelectionInRiggingAndKeyGapInAnimation : public CUserAction {
  POM_USER_ACTION(CActionDecreaseVerticesSelectionInRiggingAndKeyGapInAnimation)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static void SelfExec();
};
