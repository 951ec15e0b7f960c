#pragma once
// A control of a fixed size, whatever member it is given: stands for a page row's control in
// layout tests.

#include "ui/core/RenderControl.h"

class CDataObject;
class CMemberAtomBase;

template <int W, int H>
class SizedControl : public CRenderControl {
 public:
  SizedControl(CRenderControl* parent, const CLocalString& name, CDataObject*, const CMemberAtomBase&)
      : CRenderControl(parent, name) {
    ResizeWindow(W, H);
  }
};
