#pragma once
// Stands in for the curve editor until the animation editors exist: a control as large as the host,
// painted with the viewports (behind or in front of the 3D views), that draws nothing, takes no
// click and is not an interface area, so the pointer over it counts as over the views.

#include "ui/core/RenderControl.h"

class CCurveboardStub : public CRenderControl {
 public:
  explicit CCurveboardStub(CRenderControl* parent);

  bool IsInterfaceArea() override { return false; }
  int CanPick(unsigned) override { return 0; }
};
