#pragma once
// The custom joint names of the auto-rigger's "Custom Skeleton" naming type, kept in the
// preferences file and edited on their own preferences page ("Autorigger preferences").

#include "app/preferences/PreferenceNode.h"
#include "objectmodel/Atom.h"

#include <QString>

class CAutoRiggerPreferences : public CPreferenceNode {
  POM_DATA_OBJECT(CAutoRiggerPreferences)

 public:
  // The names in their order on the page.
  enum EName {
    RootName,
    HipsName,
    SpineName,
    BeforeLastSpineName,
    LastSpineName,
    NeckName,
    HeadName,
    ShoulderName,
    UpperArmName,
    LowerArmName,
    HandName,
    FingerThumbName,
    FingerIndexName,
    FingerMiddleName,
    FingerRingName,
    FingerLittleName,
    FingerExtraName,
    UpperLegName,
    LowerLegName,
    FootName,
    ToeName,
    FingerTipName,
    NameCount
  };

  static CMemberStructAtom<CAtom> __RootName;
  static CMemberStructAtom<CAtom> __HipsName;
  static CMemberStructAtom<CAtom> __SpineName;
  static CMemberStructAtom<CAtom> __BeforeLastSpineName;
  static CMemberStructAtom<CAtom> __LastSpineName;
  static CMemberStructAtom<CAtom> __NeckName;
  static CMemberStructAtom<CAtom> __HeadName;
  static CMemberStructAtom<CAtom> __ShoulderName;
  static CMemberStructAtom<CAtom> __UpperArmName;
  static CMemberStructAtom<CAtom> __LowerArmName;
  static CMemberStructAtom<CAtom> __HandName;
  static CMemberStructAtom<CAtom> __FingerThumbName;
  static CMemberStructAtom<CAtom> __FingerIndexName;
  static CMemberStructAtom<CAtom> __FingerMiddleName;
  static CMemberStructAtom<CAtom> __FingerRingName;
  static CMemberStructAtom<CAtom> __FingerLittleName;
  static CMemberStructAtom<CAtom> __FingerExtraName;
  static CMemberStructAtom<CAtom> __UpperLegName;
  static CMemberStructAtom<CAtom> __LowerLegName;
  static CMemberStructAtom<CAtom> __FootName;
  static CMemberStructAtom<CAtom> __ToeName;
  static CMemberStructAtom<CAtom> __FingerTipName;

  // Every name at its default.
  CAutoRiggerPreferences();
  ~CAutoRiggerPreferences() override;

  // The node of the preferences document (loaded on first use), or null.
  static CAutoRiggerPreferences* Find();

  // The member and the default of a name.
  static const CMemberStructAtom<CAtom>& Member(EName name);
  static QString DefaultName(EName name);
  // The stored name. An empty one would name joints "" (and, as the tip name, match every joint):
  // it reads as its default, with a warning in the log.
  QString GetName(EName name);

 private:
  const CAtom& Field(EName name) const;

  CAtom _rootName;
  CAtom _hipsName;
  CAtom _spineName;
  CAtom _beforeLastSpineName;
  CAtom _lastSpineName;
  CAtom _neckName;
  CAtom _headName;
  CAtom _shoulderName;
  CAtom _upperArmName;
  CAtom _lowerArmName;
  CAtom _handName;
  CAtom _fingerThumbName;
  CAtom _fingerIndexName;
  CAtom _fingerMiddleName;
  CAtom _fingerRingName;
  CAtom _fingerLittleName;
  CAtom _fingerExtraName;
  CAtom _upperLegName;
  CAtom _lowerLegName;
  CAtom _footName;
  CAtom _toeName;
  CAtom _fingerTipName;
};
