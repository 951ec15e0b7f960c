// The property page of the Spinner preferences: the discrete steps, the compensated scale's
// coefficient, the axis hints, the move gizmo in the rotate modes and the shared move and rotate
// frames. The description is a static object that enters the page registry under the node's class.
#include "app/preferences/SpinnerPreferences.h"
#include "ui/core/ControlFactory.h"
#include "ui/edits/RenderCheckBoxData.h"
#include "ui/edits/RenderFloatEditData.h"
#include "ui/pages/InterfaceInformation.h"

#include <limits>

namespace {

CControlFactoryBase* StepEdit() {
  return new CControlFactoryParam<CRenderFloatEditData, CRenderFloatEditDataParam>(
      CRenderFloatEditDataParam{0.f, std::numeric_limits<float>::max(), 0});
}

}  // namespace

class CInterfaceInformationCSpinnerPreferences : public CInterfaceInformation {
 public:
  CInterfaceInformationCSpinnerPreferences() : CInterfaceInformation(&CSpinnerPreferences::ClassReg) {
    using C = CSpinnerPreferences;
    Add(1251, C::__MoveStep, StepEdit(), 0);
    Add(1253, C::__RotateStep, StepEdit(), 0);
    Add(1255, C::__ScaleStep, StepEdit(), 0);
    Add(1249, C::__CompensatedScaleCoef, StepEdit(), 0);
    Add(1256, C::__Flags, new CControlFactoryParam<CRenderCheckBoxFlagData, unsigned>(C::FlagShowAxisHints),
        NoLabel);
    Add(1248, C::__ComboMoveRotateMode, new CControlFactory<CRenderCheckBoxData>(), NoLabel);
    Add(1258, C::__SyncMoveRotateModes, new CControlFactory<CRenderCheckBoxData>(), NoLabel);
  }
  static CInterfaceInformationCSpinnerPreferences _infoCSpinnerPreferences;
};
CInterfaceInformationCSpinnerPreferences CInterfaceInformationCSpinnerPreferences::_infoCSpinnerPreferences;
