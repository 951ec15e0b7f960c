// The property pages of the time bar and curve board preference nodes, and the GL host's reading of
// the curve board's "DrawCurveFront". Each description is a static object that enters the page
// registry under its node class.
#include "animeditors/RenderCheckBoxDataUnifiedTimeline.h"
#include "app/preferences/CurveboardPreferences.h"
#include "app/preferences/IntEditBounds.h"
#include "app/preferences/TimelinePreferences.h"
#include "ui/controls/RenderEditFramerate.h"
#include "ui/core/ControlFactory.h"
#include "ui/core/GLHostHooks.h"
#include "ui/edits/RenderCheckBoxData.h"
#include "ui/edits/RenderComboTextData.h"
#include "ui/edits/RenderFloatEditData.h"
#include "ui/edits/RenderIntEditData.h"
#include "ui/pages/InterfaceInformation.h"

#include <cstdint>
#include <limits>

namespace {

// The bounds travel inside the factory's parameter, so each row sets its own limits, such as 2 to
// 10 for visible stacks.
CControlFactoryBase* IntEdit(int32_t minimum, int32_t maximum) {
  return new CControlFactoryParam<CRenderIntEditData<int>, CRenderIntEditDataParam<int>>(
      CRenderIntEditDataParam<int>{minimum, maximum, 0});
}

// Returns a value only so that the call can initialise a constant at namespace scope.
bool InstallDrawCurveFront() {
  // The hook asks for the preference at each call, so a changed setting takes effect without
  // installing it again.
  GLHostHooks().drawCurveFront = [] { return CCurveboardPreferences::IsDrawCurveFront(); };
  return true;
}

// Its initialisation runs the installation during static start-up; nothing reads the value, hence
// the attribute.
[[maybe_unused]] const bool s_drawCurveFrontInstalled = InstallDrawCurveFront();

}  // namespace

class CInterfaceInformationCTimelinePreferences : public CInterfaceInformation {
 public:
  // Each row ties a text id and a preference field to the factory for its edit control. Limits
  // given here belong to those controls; this code does not check values set elsewhere.
  CInterfaceInformationCTimelinePreferences() : CInterfaceInformation(&CTimelinePreferences::ClassReg) {
    using C = CTimelinePreferences;
    Add(1274, C::__UnifiedTimeline, new CControlFactory<CRenderCheckBoxDataUnifiedTimeline>(), NoLabel);
    Add(1269, C::__NbVisibleStacks, IntEdit(2, 10), 0);
    Add(1271, C::__TimeUnit,
        new CControlFactoryParam<CRenderComboTextData, CRenderComboTextDataParam>(
            CRenderComboTextDataParam(2, 1272u, 1273u)),
        0);
    // Bound by its name to the current scene's "FrameRate".
    Add(1059, C::__FrameRate,
        new CControlFactoryParam<CRenderEditFramerate, CRenderIntEditDataParam<unsigned int>>(
            CRenderIntEditDataParam<unsigned int>{1u, 400u, 0}),
        0);
    // Zero is the lowest value; the largest float leaves the speed practically unbounded above.
    Add(1270, C::__PlaySpeed,
        new CControlFactoryParam<CRenderFloatEditData, CRenderFloatEditDataParam>(
            CRenderFloatEditDataParam{0.f, std::numeric_limits<float>::max(), 0}),
        0);
    Add(1268, C::__AudioScrubDuration, IntEdit(1, 500), 0);
  }
  static CInterfaceInformationCTimelinePreferences _infoCTimelinePreferences;
};
// This definition is what creates the object and so runs the constructor; the declaration in the
// class alone would add no page.
CInterfaceInformationCTimelinePreferences
    CInterfaceInformationCTimelinePreferences::_infoCTimelinePreferences;

class CInterfaceInformationCCurveboardPreferences : public CInterfaceInformation {
 public:
  CInterfaceInformationCCurveboardPreferences() : CInterfaceInformation(&CCurveboardPreferences::ClassReg) {
    Add(1145, CCurveboardPreferences::__DrawCurveFront, new CControlFactory<CRenderCheckBoxData>(), NoLabel);
  }
  static CInterfaceInformationCCurveboardPreferences _infoCCurveboardPreferences;
};
// Needed for the same reason as the definition for the time bar page.
CInterfaceInformationCCurveboardPreferences
    CInterfaceInformationCCurveboardPreferences::_infoCCurveboardPreferences;
