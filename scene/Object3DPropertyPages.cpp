// The property page of the 3D objects, shown by the properties window for every object of the
// scene tree (joints included): the name, and the visible and compensate-scale bits of the flags;
// and the rig controllers' page: the size multiplier of their drawn target.
#include "objectmodel/DataObject.h"
#include "scene/Controller3D.h"
#include "scene/Object3D.h"
#include "ui/core/ControlFactory.h"
#include "ui/edits/RenderCheckBoxData.h"
#include "ui/edits/RenderFloatEditData.h"
#include "ui/edits/RenderStringEditData.h"
#include "ui/pages/InterfaceInformation.h"

#include <limits>

class CInterfaceInformationCObject3D : public CInterfaceInformation {
 public:
  CInterfaceInformationCObject3D() : CInterfaceInformation(&CObject3D::ClassReg) {
    Add(1035, CDataObject::__Name, new CControlFactory<CRenderStringEditData>(), 0);
    Add(1038, CObject3D::__Flags,
        new CControlFactoryParam<CRenderCheckBoxFlagData, unsigned>(CObject3D::FlagVisible), NoLabel);
    Add(1037, CObject3D::__Flags,
        new CControlFactoryParam<CRenderCheckBoxFlagData, unsigned>(CObject3D::FlagCompensateScale), NoLabel);
  }
  static CInterfaceInformationCObject3D _infoCObject3D;
};
CInterfaceInformationCObject3D CInterfaceInformationCObject3D::_infoCObject3D;

class CInterfaceInformationCController3D : public CInterfaceInformation {
 public:
  CInterfaceInformationCController3D() : CInterfaceInformation(&CController3D::ClassReg) {
    Add(1034, CController3D::__TargetRenderSizeRatio,
        new CControlFactoryParam<CRenderFloatEditData, CRenderFloatEditDataParam>(
            CRenderFloatEditDataParam{0.0f, std::numeric_limits<float>::max(), 0}),
        0);
  }
  static CInterfaceInformationCController3D _infoCController3D;
};
CInterfaceInformationCController3D CInterfaceInformationCController3D::_infoCController3D;
