#pragma once

#include "ui/buttons/RenderButtonBehavior.h"

// The behaviour of a button whose command is not registered in this program: the button is shown,
// but every refresh keeps it disabled.
class CUnavailableBehavior : public CRenderButtonBehavior {
 public:
  using CRenderButtonBehavior::CRenderButtonBehavior;
  bool ControlsEnabling() override { return true; }
  bool CanActivate() override { return false; }
};
