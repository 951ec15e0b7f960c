// The property page of the Transform preferences: whether pasting and mirroring keys of IK
// controllers carry their target colour. The description is a static object that enters the page
// registry under the node's class.
#include "app/preferences/TransformPreferences.h"
#include "ui/core/ControlFactory.h"
#include "ui/edits/RenderCheckBoxData.h"
#include "ui/pages/InterfaceInformation.h"

class CInterfaceInformationCTransformPreferences : public CInterfaceInformation {
 public:
  CInterfaceInformationCTransformPreferences() : CInterfaceInformation(&CTransformPreferences::ClassReg) {
    using C = CTransformPreferences;
    Add(1275, C::__CopyPasteIKColor, new CControlFactory<CRenderCheckBoxData>(), NoLabel);
    Add(1276, C::__MirrorIKColor, new CControlFactory<CRenderCheckBoxData>(), NoLabel);
  }
  static CInterfaceInformationCTransformPreferences _infoCTransformPreferences;
};
CInterfaceInformationCTransformPreferences
    CInterfaceInformationCTransformPreferences::_infoCTransformPreferences;
