#include "ui/core/CurveboardStub.h"

CCurveboardStub::CCurveboardStub(CRenderControl* parent) : CRenderControl(parent, CLocalString(0)) {
  ModifyStyle(StylePaintsViewport, 0);
}
