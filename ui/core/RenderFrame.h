#pragma once

#include "ui/core/RenderControl.h"

// A one-pixel sunken frame: dark top and left edges, lighter bottom and right edges. Never picked.
class CRenderFrame : public CRenderControl {
 public:
  CRenderFrame(CRenderControl* parent, const CLocalString& name) : CRenderControl(parent, name) {}

  void Paint() override;
  void PaintPick(unsigned&) override {}
};
