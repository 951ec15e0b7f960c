#pragma once

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

// Sets a layer's weight ("Opacity"), as the Mixer's slider drags it. Parameters: the layer
// (`CAnimStack*`), the value (`float`, written as given). A null layer changes nothing.
class CActionSetStackOpacity : public CUserAction {
  POM_USER_ACTION(CActionSetStackOpacity)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};
