// The property page of the Stacker preferences: the ghost switches and counts, where ghosts go,
// and the steps of the gap increase and decrease commands. The description is a static object that
// enters the page registry under the node's class.
#include "app/preferences/IntEditBounds.h"
#include "app/preferences/StackerPreferences.h"
#include "ui/core/ControlFactory.h"
#include "ui/edits/RenderCheckBoxData.h"
#include "ui/edits/RenderComboTextData.h"
#include "ui/edits/RenderIntEditData.h"
#include "ui/pages/InterfaceInformation.h"

namespace {

CControlFactoryBase* FlagBox(unsigned mask) {
  return new CControlFactoryParam<CRenderCheckBoxFlagData, unsigned>(mask);
}

CControlFactoryBase* GhostCountEdit() {
  return new CControlFactoryParam<CRenderIntEditData<unsigned short>,
                                  CRenderIntEditDataParam<unsigned short>>(
      CRenderIntEditDataParam<unsigned short>{1, 500, 0});
}

CControlFactoryBase* StepEdit() {
  return new CControlFactoryParam<CRenderIntEditData<int>, CRenderIntEditDataParam<int>>(
      CRenderIntEditDataParam<int>{1, 1000, 0});
}

}  // namespace

class CInterfaceInformationCStackerPreferences : public CInterfaceInformation {
 public:
  CInterfaceInformationCStackerPreferences() : CInterfaceInformation(&CStackerPreferences::ClassReg) {
    using C = CStackerPreferences;
    Add(1267, C::__Flags, FlagBox(C::FlagGhostsWhilePlaying), NoLabel);
    Add(1259, C::__Flags, FlagBox(C::FlagGhostsAlwaysWire), NoLabel);
    Add(1266, C::__NbPreviousGhosts, GhostCountEdit(), 0);
    Add(1265, C::__NbNextGhosts, GhostCountEdit(), 0);
    Add(1260, C::__GhostsType,
        new CControlFactoryParam<CRenderComboTextData, CRenderComboTextDataParam>(
            CRenderComboTextDataParam(2, 1261u, 1262u)),
        0);
    Add(1264, C::__IncreaseDecreaseTiming, StepEdit(), 0);
    Add(1263, C::__IncreaseDecreaseFrame, StepEdit(), 0);
  }
  static CInterfaceInformationCStackerPreferences _infoCStackerPreferences;
};
CInterfaceInformationCStackerPreferences CInterfaceInformationCStackerPreferences::_infoCStackerPreferences;
