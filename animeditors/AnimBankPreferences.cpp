/*
 * Registers the preference node with the object model, finds it in the preferences and describes
 * its property page. The page edits the two registered members through their atoms, so what it
 * stores in the resizement mode is the raw number. Range checking is left to GetResizementMode,
 * which callers should use for that reason.
 */
#include "animeditors/AnimBankPreferences.h"

#include "app/preferences/Preferences.h"
#include "objectmodel/DataObjectRegistration.h"
#include "ui/core/ControlFactory.h"
#include "ui/edits/RenderCheckBoxData.h"
#include "ui/edits/RenderComboTextData.h"
#include "ui/pages/InterfaceInformation.h"

POM_DATA_OBJECT_CLASS(CAnimBankPreferences, CPreferenceNode, "AnimBankPreferences", 0, "");
POM_MEMBER(CAnimBankPreferences, ResizementMode, _resizementMode, 0);
POM_MEMBER(CAnimBankPreferences, SkipRetargetingAlignRefPosesWindow, _skipRetargetingAlignRefPosesWindow, 0);
POM_PREFERENCE_NODE(CAnimBankPreferences, 0.2f);

namespace {
constexpr int kAnimBankPreferencesText = 405;  // "Anim Bank preferences"
}  // namespace

CAnimBankPreferences::CAnimBankPreferences() : CPreferenceNode(CLocalString(kAnimBankPreferencesText)) {}

CAnimBankPreferences::~CAnimBankPreferences() = default;

CAnimBankPreferences* CAnimBankPreferences::Find() {
  return CPreferences::Get()->GetPrefNode<CAnimBankPreferences>();
}

int CAnimBankPreferences::GetResizementMode() const {
  // The stored integer is not repaired, just its reading: 12 comes back as 12, while 13 or -1
  // comes back as 0.
  return _resizementMode >= 0 && _resizementMode < ResizementModeCount ? _resizementMode : 0;
}

// The property page: the window size list, then the switch of the retargeting advice.
class CInterfaceInformationCAnimBankPreferences : public CInterfaceInformation {
 public:
  CInterfaceInformationCAnimBankPreferences() : CInterfaceInformation(&CAnimBankPreferences::ClassReg) {
    using C = CAnimBankPreferences;
    // The leading 13 counts the text ids after it and has to agree with ResizementModeCount:
    // GetResizementMode reads 13 and above as 0, so a longer list needs both numbers raised.
    Add(1169, C::__ResizementMode,
        new CControlFactoryParam<CRenderComboTextData, CRenderComboTextDataParam>(CRenderComboTextDataParam(
            13, 1170u, 1171u, 1172u, 1173u, 1174u, 1175u, 1176u, 1163u, 1164u, 1165u, 1166u, 1167u, 1168u)),
        0);
    Add(1083, C::__SkipRetargetingAlignRefPosesWindow, new CControlFactory<CRenderCheckBoxData>(), NoLabel);
  }
  static CInterfaceInformationCAnimBankPreferences _info;
};
CInterfaceInformationCAnimBankPreferences CInterfaceInformationCAnimBankPreferences::_info;
