// The animated camera's property page: its picture ratio and orientation, and its clip planes.
#include "scene/CameraAnimated.h"
#include "ui/core/ControlFactory.h"
#include "ui/edits/RenderComboTextData.h"
#include "ui/edits/RenderFloatEditData.h"
#include "ui/pages/InterfaceInformation.h"

#include <limits>

namespace {

// Row labels: "Ratio", "Mode", "Near clip", "Far clip".
constexpr unsigned kTextRatio = 1033;
constexpr unsigned kTextMode = 1031;
constexpr unsigned kTextNearClip = 1032;
constexpr unsigned kTextFarClip = 1030;

CControlFactoryBase* Combo(const CRenderComboTextDataParam& items) {
  return new CControlFactoryParam<CRenderComboTextData, CRenderComboTextDataParam>(items);
}

CControlFactoryBase* Distance() {
  return new CControlFactoryParam<CRenderFloatEditData, CRenderFloatEditDataParam>(
      CRenderFloatEditDataParam{0.0f, std::numeric_limits<float>::max(), 0});
}

}  // namespace

class CInterfaceInformationCCameraAnimated : public CInterfaceInformation {
 public:
  CInterfaceInformationCCameraAnimated() : CInterfaceInformation(&CCameraAnimated::ClassReg) {
    // In the order of the ratio table: "32/9", "21/9", "18/9", "16/9", "16/10", "4/3", "1/1".
    Add(kTextRatio, CCameraAnimated::__Ratio,
        Combo(CRenderComboTextDataParam(7, 1120u, 1119u, 1117u, 1116u, 1115u, 1122u, 1118u)), 0);
    // "Landscape", "Portrait".
    Add(kTextMode, CCameraAnimated::__Mode, Combo(CRenderComboTextDataParam(2, 1112u, 1113u)), 0);
    Add(kTextNearClip, CCameraAnimated::__NearClipPlane, Distance(), 0);
    Add(kTextFarClip, CCameraAnimated::__FarClipPlane, Distance(), 0);
  }
  static CInterfaceInformationCCameraAnimated _infoCCameraAnimated;
};
CInterfaceInformationCCameraAnimated CInterfaceInformationCCameraAnimated::_infoCCameraAnimated;
