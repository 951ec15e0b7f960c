// The property page of the data-protection node: the two consent check boxes and the link to the
// privacy policy. The description is a static object that enters the page registry under the node
// class.
#include "online/DataProtectionPreferences.h"
#include "online/RenderTextPrivacyPolicyHyperlink.h"
#include "ui/core/ControlFactory.h"
#include "ui/edits/RenderCheckBoxData.h"
#include "ui/pages/InterfaceInformation.h"

class CInterfaceInformationCDataProtectionPreferences : public CInterfaceInformation {
 public:
  CInterfaceInformationCDataProtectionPreferences()
      : CInterfaceInformation(&CDataProtectionPreferences::ClassReg) {
    using C = CDataProtectionPreferences;
    Add(1147, C::__GoogleAnalyticsUserConsent, new CControlFactory<CRenderCheckBoxData>(), NoLabel);
    Add(1146, C::__CrashFolderUserConsent, new CControlFactory<CRenderCheckBoxData>(), NoLabel);
    Add(1148, C::__PrivacyPolicyHyperlink, new CControlFactory<CRenderTextPrivacyPolicyHyperlink>(), NoLabel);
  }
  static CInterfaceInformationCDataProtectionPreferences _infoCDataProtectionPreferences;
};
CInterfaceInformationCDataProtectionPreferences
    CInterfaceInformationCDataProtectionPreferences::_infoCDataProtectionPreferences;
