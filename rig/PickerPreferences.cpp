/*
 * Registers the Picker's preference node with its one stored member and describes the property
 * page on which that member is edited. The stored number is a position in the page's list, so the
 * list and ResizementModeCount have to change together.
 */
#include "rig/PickerPreferences.h"

#include "app/preferences/Preferences.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "ui/core/ControlFactory.h"
#include "ui/edits/RenderComboTextData.h"
#include "ui/pages/InterfaceInformation.h"

POM_DATA_OBJECT_CLASS(CPickerPreferences, CPreferenceNode, "PickerPreferences", 0, "");
POM_MEMBER(CPickerPreferences, ResizementMode, _resizementMode, 0);
POM_PREFERENCE_NODE(CPickerPreferences, 3.5f);

namespace {
constexpr int kPickerPreferencesText = 423;  // "Picker preferences"
}  // namespace

CPickerPreferences::CPickerPreferences() : CPreferenceNode(CLocalString(kPickerPreferencesText)) {
  SetMemberValue(this, __ResizementMode, 0);
}

CPickerPreferences::~CPickerPreferences() = default;

CPickerPreferences* CPickerPreferences::Find() {
  return CPreferences::Get()->GetPrefNode<CPickerPreferences>();
}

int CPickerPreferences::GetResizementMode() const {
  // The check is made on reading, so the stored value itself stays as it is: 12 is returned as 12,
  // while 13 and -1 both give 0.
  return _resizementMode >= 0 && _resizementMode < ResizementModeCount ? _resizementMode : 0;
}

// The property page: the window size list.
class CInterfaceInformationCPickerPreferences : public CInterfaceInformation {
 public:
  CInterfaceInformationCPickerPreferences() : CInterfaceInformation(&CPickerPreferences::ClassReg) {
    // The leading 13 is the number of text entries that follow, seven from 1170 and six from 1163,
    // and equals ResizementModeCount.
    Add(1169, CPickerPreferences::__ResizementMode,
        new CControlFactoryParam<CRenderComboTextData, CRenderComboTextDataParam>(CRenderComboTextDataParam(
            13, 1170u, 1171u, 1172u, 1173u, 1174u, 1175u, 1176u, 1163u, 1164u, 1165u, 1166u, 1167u, 1168u)),
        0);
  }
  static CInterfaceInformationCPickerPreferences _info;
};
CInterfaceInformationCPickerPreferences CInterfaceInformationCPickerPreferences::_info;
