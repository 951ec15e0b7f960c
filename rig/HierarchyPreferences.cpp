/*
 * Stores the size behaviour of the Tree window as a position in a fixed list and offers that list
 * on a property page. A new node starts at the default position, loading converts positions from
 * older files, and the getter bounds what is stored, so readers should go through it rather than
 * the raw member.
 */
#include "rig/HierarchyPreferences.h"

#include "app/preferences/Preferences.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/FileObject.h"
#include "ui/core/ControlFactory.h"
#include "ui/edits/RenderComboTextData.h"
#include "ui/pages/InterfaceInformation.h"

POM_DATA_OBJECT_CLASS(CHierarchyPreferences, CPreferenceNode, "HierarchyPreferences", 0, "");
POM_MEMBER(CHierarchyPreferences, ResizementMode, _resizementMode, 0);
POM_PREFERENCE_NODE(CHierarchyPreferences, 10.f);

namespace {
constexpr int kTreePreferencesText = 418;  // "Tree preferences"
}  // namespace

CHierarchyPreferences::CHierarchyPreferences() : CPreferenceNode(CLocalString(kTreePreferencesText)) {
  SetMemberValue(this, __ResizementMode, DefaultResizementMode);
}

CHierarchyPreferences::~CHierarchyPreferences() = default;

CHierarchyPreferences* CHierarchyPreferences::Find() {
  return CPreferences::Get()->GetPrefNode<CHierarchyPreferences>();
}

int CHierarchyPreferences::GetResizementMode() const {
  // The limit is exclusive: 12 is the last valid position, while 13 or -1 gives 0. That fallback
  // differs from the default of a new node, which is 2.
  return _resizementMode >= 0 && _resizementMode < ResizementModeCount ? _resizementMode : 0;
}

void CHierarchyPreferences::OnFileLoaded() {
  CPreferenceNode::OnFileLoaded();
  const CFileObject* document = GetFileRoot();
  if (!document || !document->VersionNumberIsStrictlyPreviousTo(19, 3, 3, 8)) return;
  // A value that doubles out of the list is kept as it is stored; it reads as "Standard".
  if (_resizementMode > 0 && _resizementMode <= ResizementModeCount)
    SetMemberValue(this, __ResizementMode, _resizementMode * 2);
}

// The property page: the window size list.
class CInterfaceInformationCHierarchyPreferences : public CInterfaceInformation {
 public:
  CInterfaceInformationCHierarchyPreferences() : CInterfaceInformation(&CHierarchyPreferences::ClassReg) {
    // The 13 text ids are in the order of the stored positions: 1170 stands for 0, 1172 for the
    // default 2 and 1168 for 12. Reordering them would change the meaning of saved values, and
    // their number must match ResizementModeCount.
    Add(1169, CHierarchyPreferences::__ResizementMode,
        new CControlFactoryParam<CRenderComboTextData, CRenderComboTextDataParam>(CRenderComboTextDataParam(
            13, 1170u, 1171u, 1172u, 1173u, 1174u, 1175u, 1176u, 1163u, 1164u, 1165u, 1166u, 1167u, 1168u)),
        0);
  }
  static CInterfaceInformationCHierarchyPreferences _info;
};
CInterfaceInformationCHierarchyPreferences CInterfaceInformationCHierarchyPreferences::_info;
