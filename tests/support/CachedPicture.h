#pragma once
// The cached picture of a control as its host's refresh leaves it: the window's texture redrawn,
// so that a test can see whether anything asks for it to be drawn again.

#include "ui/core/RenderControl.h"

namespace pomtest {

class CachedPicture : private CRenderControl {
 public:
  // Marks `control` and its descendants as drawn, as the refresh of a cached window does.
  static void MarkDrawn(CRenderControl* control) {
    control->*(&CachedPicture::_dirty) = false;
    for (CRenderControl* child : control->GetChildren()) MarkDrawn(child);
  }
};

}  // namespace pomtest
