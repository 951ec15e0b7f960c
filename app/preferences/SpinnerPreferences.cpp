#include "app/preferences/SpinnerPreferences.h"

#include "app/preferences/Preferences.h"
#include "app/preferences/PreferencesHooks.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/SerializerSmartStruct.h"

POM_SMART_STRUCT_ROOT_CLASS(SpinnerModeOptions);
POM_MEMBER(SpinnerModeOptions, Flags, Flags, 0);
POM_SMART_STRUCT_SERIALIZER(SpinnerModeOptions, "SpinnerModeOptions");

POM_DATA_OBJECT_CLASS(CSpinnerPreferences, CPreferenceNode, "SpinnerPreferences", 0, "");
// The mode and the transform mode start afresh with every run.
POM_MEMBER(CSpinnerPreferences, TransformMode, _transformMode,
           CMemberAtomBase::FlagNotModification | CMemberAtomBase::FlagNotStored);
POM_MEMBER(CSpinnerPreferences, Mode, _mode,
           CMemberAtomBase::FlagNotModification | CMemberAtomBase::FlagNotStored);
POM_MEMBER(CSpinnerPreferences, OptionsArray, _optionsArray, 0);
POM_MEMBER(CSpinnerPreferences, CompensatedScaleCoef, _compensatedScaleCoef, 0);
POM_MEMBER(CSpinnerPreferences, MoveDiscrete, _moveDiscrete, 0);
POM_MEMBER(CSpinnerPreferences, MoveStep, _moveStep, 0);
POM_MEMBER(CSpinnerPreferences, RotateDiscrete, _rotateDiscrete, 0);
POM_MEMBER(CSpinnerPreferences, RotateStep, _rotateStep, 0);
POM_MEMBER(CSpinnerPreferences, ScaleDiscrete, _scaleDiscrete, 0);
POM_MEMBER(CSpinnerPreferences, ScaleStep, _scaleStep, 0);
POM_MEMBER(CSpinnerPreferences, Flags, _flags, 0);
POM_MEMBER(CSpinnerPreferences, PivotMask, _pivotMask, 0);
POM_MEMBER(CSpinnerPreferences, ComboMoveRotateMode, _comboMoveRotateMode, 0);
POM_MEMBER(CSpinnerPreferences, StickyAim, _stickyAim, 0);
POM_MEMBER(CSpinnerPreferences, StickySecondAxis, _stickySecondAxis, 0);
POM_MEMBER(CSpinnerPreferences, StickySecondAxisKeepDirection, _stickySecondAxisKeepDirection, 0);
POM_PREFERENCE_NODE(CSpinnerPreferences, 7.0f);

namespace {
constexpr int kSpinnerPreferencesText = 430;  // "Spinner preferences"
}  // namespace

CSpinnerPreferences::CSpinnerPreferences() : CPreferenceNode(CLocalString(kSpinnerPreferencesText)) {}

CSpinnerPreferences::~CSpinnerPreferences() = default;

CSpinnerPreferences* CSpinnerPreferences::Find() {
  return CPreferences::Get()->GetPrefNode<CSpinnerPreferences>();
}

unsigned CSpinnerPreferences::GetOrientation(int32_t mode) const {
  if (mode < 0 || mode >= ModeCount) return OrientationLocal;
  const uint32_t flags = _optionsArray[static_cast<size_t>(mode)].Flags;
  if (flags & SpinnerModeOptions::FlagWorld) return OrientationWorld;
  if (flags & SpinnerModeOptions::FlagScreen) return OrientationScreen;
  return OrientationLocal;
}

unsigned char CSpinnerPreferences::GetTransformFlags() const {
  return static_cast<unsigned char>((IsPivotOn() ? 1 : 0) | (_stickyAim ? 2 : 0) |
                                    (_stickySecondAxis ? 4 : 0) | (_stickySecondAxisKeepDirection ? 8 : 0));
}

bool CSpinnerPreferences::GetPivotValue(int transformMode) const {
  if (transformMode < 1 || transformMode > 32) return false;
  return (_pivotMask >> (transformMode - 1)) & 1u;
}

void CSpinnerPreferences::SetPivotValue(int transformMode, bool on) {
  if (transformMode < 1 || transformMode > 32) return;
  const uint32_t bit = 1u << (transformMode - 1);
  SetMemberValue(this, __PivotMask, on ? (_pivotMask | bit) : (_pivotMask & ~bit));
}

bool CSpinnerPreferences::IsPivotOn() const {
  auto hook = PreferencesHooks().currentCharacterTransformMode;
  return hook && GetPivotValue(hook());
}

void CSpinnerPreferences::OnFileLoaded() {
  CPreferenceNode::OnFileLoaded();
  if (_pivotMask != DefaultPivotMask) SetMemberValue(this, __PivotMask, DefaultPivotMask);
  std::array<SpinnerModeOptions, ModeCount> options = _optionsArray;
  options[ModeScale].Flags &= ~SpinnerModeOptions::FlagWorld;
  options[ModeScaleCompensated].Flags &= ~SpinnerModeOptions::FlagWorld;
  if (options != _optionsArray) SetMemberValue(this, __OptionsArray, options);
}
