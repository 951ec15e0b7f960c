/*
 * Keeps one editable name for each joint kind of the custom skeleton and supplies a default
 * wherever the stored one is empty. A single table, read through Row, links an EName value to its
 * member, default and page label; the constructor, the static lookups, GetName and the property
 * page all use it. GetName is the reading path: it checks the range, updates the member, picks the
 * field and falls back with a warning. The enum, the table and the switch in Field must therefore
 * stay in step.
 */
#include "autorig/AutoRiggerPreferences.h"

#include "app/preferences/Preferences.h"
#include "app/services/LogProgressManager.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "ui/core/ControlFactory.h"
#include "ui/edits/RenderStringEditData.h"
#include "ui/pages/InterfaceInformation.h"

POM_DATA_OBJECT_CLASS(CAutoRiggerPreferences, CPreferenceNode, "AutoRiggerCustomSkeleton", 0, "");
// A further joint name needs an entry here, a static member and a field in the header, an EName
// value before NameCount, a row in the table and a case in Field.
POM_MEMBER(CAutoRiggerPreferences, RootName, _rootName, 0);
POM_MEMBER(CAutoRiggerPreferences, HipsName, _hipsName, 0);
POM_MEMBER(CAutoRiggerPreferences, SpineName, _spineName, 0);
POM_MEMBER(CAutoRiggerPreferences, BeforeLastSpineName, _beforeLastSpineName, 0);
POM_MEMBER(CAutoRiggerPreferences, LastSpineName, _lastSpineName, 0);
POM_MEMBER(CAutoRiggerPreferences, NeckName, _neckName, 0);
POM_MEMBER(CAutoRiggerPreferences, HeadName, _headName, 0);
POM_MEMBER(CAutoRiggerPreferences, ShoulderName, _shoulderName, 0);
POM_MEMBER(CAutoRiggerPreferences, UpperArmName, _upperArmName, 0);
POM_MEMBER(CAutoRiggerPreferences, LowerArmName, _lowerArmName, 0);
POM_MEMBER(CAutoRiggerPreferences, HandName, _handName, 0);
POM_MEMBER(CAutoRiggerPreferences, FingerThumbName, _fingerThumbName, 0);
POM_MEMBER(CAutoRiggerPreferences, FingerIndexName, _fingerIndexName, 0);
POM_MEMBER(CAutoRiggerPreferences, FingerMiddleName, _fingerMiddleName, 0);
POM_MEMBER(CAutoRiggerPreferences, FingerRingName, _fingerRingName, 0);
POM_MEMBER(CAutoRiggerPreferences, FingerLittleName, _fingerLittleName, 0);
POM_MEMBER(CAutoRiggerPreferences, FingerExtraName, _fingerExtraName, 0);
POM_MEMBER(CAutoRiggerPreferences, UpperLegName, _upperLegName, 0);
POM_MEMBER(CAutoRiggerPreferences, LowerLegName, _lowerLegName, 0);
POM_MEMBER(CAutoRiggerPreferences, FootName, _footName, 0);
POM_MEMBER(CAutoRiggerPreferences, ToeName, _toeName, 0);
POM_MEMBER(CAutoRiggerPreferences, FingerTipName, _fingerTipName, 0);
POM_PREFERENCE_NODE(CAutoRiggerPreferences, 0.4f);

namespace {

// "Autorigger preferences".
constexpr unsigned kTitleText = 406;

// The default is read as Latin-1, so it must hold no character outside that set. The label is the
// number handed to the page's Add.
struct NameRow {
  const CMemberStructAtom<CAtom>* member;
  const char* defaultName;
  unsigned label;
};

// Rows are found by position, so they must follow the order of EName: HandName is 10 and picks the
// eleventh row, "Hand". A row left out would shift the later ones and leave a null member at the
// end, which the constructor would dereference. The index is not checked here.
const NameRow& Row(int name) {
  static const NameRow rows[CAutoRiggerPreferences::NameCount] = {
      {&CAutoRiggerPreferences::__RootName, "Root", 1102},
      {&CAutoRiggerPreferences::__HipsName, "Pelvis", 1095},
      {&CAutoRiggerPreferences::__SpineName, "Stomach", 1104},
      {&CAutoRiggerPreferences::__BeforeLastSpineName, "Chest", 1105},
      {&CAutoRiggerPreferences::__LastSpineName, "UpperChest", 1106},
      {&CAutoRiggerPreferences::__NeckName, "Neck", 1098},
      {&CAutoRiggerPreferences::__HeadName, "Head", 1094},
      {&CAutoRiggerPreferences::__ShoulderName, "Shoulder", 1103},
      {&CAutoRiggerPreferences::__UpperArmName, "Arm", 1108},
      {&CAutoRiggerPreferences::__LowerArmName, "Forearm", 1096},
      {&CAutoRiggerPreferences::__HandName, "Hand", 1093},
      {&CAutoRiggerPreferences::__FingerThumbName, "Thumb", 1090},
      {&CAutoRiggerPreferences::__FingerIndexName, "Index", 1086},
      {&CAutoRiggerPreferences::__FingerMiddleName, "Middle", 1088},
      {&CAutoRiggerPreferences::__FingerRingName, "Ring", 1089},
      {&CAutoRiggerPreferences::__FingerLittleName, "Little", 1087},
      {&CAutoRiggerPreferences::__FingerExtraName, "Extra", 1085},
      {&CAutoRiggerPreferences::__UpperLegName, "Thigh", 1109},
      {&CAutoRiggerPreferences::__LowerLegName, "Calf", 1097},
      {&CAutoRiggerPreferences::__FootName, "Foot", 1092},
      {&CAutoRiggerPreferences::__ToeName, "Toe", 1107},
      {&CAutoRiggerPreferences::__FingerTipName, "Tip", 1091},
  };
  return rows[name];
}

}  // namespace

CAutoRiggerPreferences::CAutoRiggerPreferences() : CPreferenceNode(CLocalString(kTitleText)) {
  for (int n = 0; n < NameCount; ++n)
    SetMemberValue(this, *Row(n).member, CAtom(QString::fromLatin1(Row(n).defaultName)));
}

CAutoRiggerPreferences::~CAutoRiggerPreferences() = default;

CAutoRiggerPreferences* CAutoRiggerPreferences::Find() {
  return CPreferences::Get()->GetPrefNode<CAutoRiggerPreferences>();
}

// The name must lie below NameCount, as Row does not check it; the same holds for DefaultName.
const CMemberStructAtom<CAtom>& CAutoRiggerPreferences::Member(EName name) {
  return *Row(name).member;
}

QString CAutoRiggerPreferences::DefaultName(EName name) {
  return QString::fromLatin1(Row(name).defaultName);
}

const CAtom& CAutoRiggerPreferences::Field(EName name) const {
  switch (name) {
    case RootName:
      return _rootName;
    case HipsName:
      return _hipsName;
    case SpineName:
      return _spineName;
    case BeforeLastSpineName:
      return _beforeLastSpineName;
    case LastSpineName:
      return _lastSpineName;
    case NeckName:
      return _neckName;
    case HeadName:
      return _headName;
    case ShoulderName:
      return _shoulderName;
    case UpperArmName:
      return _upperArmName;
    case LowerArmName:
      return _lowerArmName;
    case HandName:
      return _handName;
    case FingerThumbName:
      return _fingerThumbName;
    case FingerIndexName:
      return _fingerIndexName;
    case FingerMiddleName:
      return _fingerMiddleName;
    case FingerRingName:
      return _fingerRingName;
    case FingerLittleName:
      return _fingerLittleName;
    case FingerExtraName:
      return _fingerExtraName;
    case UpperLegName:
      return _upperLegName;
    case LowerLegName:
      return _lowerLegName;
    case FootName:
      return _footName;
    case ToeName:
      return _toeName;
    case FingerTipName:
      return _fingerTipName;
    // GetName turns away values outside the enum before it calls, so this branch mainly gives
    // every path a return value. A name added without its own case would land here and read as the
    // root's name.
    default:
      return _rootName;
  }
}

QString CAutoRiggerPreferences::GetName(EName name) {
  // Comes first because Row would index outside its table for NameCount or a negative value.
  if (name < 0 || name >= NameCount) return QString();
  DoUpdateMemberValue(*Row(name).member);
  const CAtom& atom = Field(name);
  const QString stored = atom.IsNull() ? QString() : atom.GetName();
  // Only emptiness counts: a name made of blanks is returned as it stands.
  if (!stored.isEmpty()) return stored;
  const QString fallback = DefaultName(name);
  // The default is returned but not stored, so each later read of a name that is still empty warns
  // again; an empty HeadName reads as "Head". Both texts go into one arg call, so a percent sign
  // in the first is not taken for a place marker.
  CLogProgressManager::Get()->PostLogMessage(
      QStringLiteral("The custom joint name \"%1\" is empty: \"%2\" is used instead")
          .arg(Row(name).member->GetName(), fallback),
      CLogProgressManager::LogWarning, false);
  return fallback;
}

// The property page: one string row per name, in the order above.
class CInterfaceInformationCAutoRiggerPreferences : public CInterfaceInformation {
 public:
  CInterfaceInformationCAutoRiggerPreferences() : CInterfaceInformation(&CAutoRiggerPreferences::ClassReg) {
    for (int n = 0; n < CAutoRiggerPreferences::NameCount; ++n)
      Add(Row(n).label, *Row(n).member, new CControlFactory<CRenderStringEditData>(), 0);
  }
  static CInterfaceInformationCAutoRiggerPreferences _info;
};
// Built during static initialisation, which runs from top to bottom within a source file, so this
// definition belongs below the member registrations its constructor refers to.
CInterfaceInformationCAutoRiggerPreferences CInterfaceInformationCAutoRiggerPreferences::_info;
