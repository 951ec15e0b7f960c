#include "app/preferences/DisplayPreferences.h"

#include "app/preferences/Preferences.h"
#include "objectmodel/DataObjectRegistration.h"

POM_DATA_OBJECT_CLASS(CDisplayPreferences, CPreferenceNode, "DisplayPreferences", 0, "");
POM_MEMBER(CDisplayPreferences, ShowHideOnAllViews, _showHideOnAllViews, 0);
POM_MEMBER(CDisplayPreferences, SkinningZoneAlpha, _skinningZoneAlpha, 0);
POM_MEMBER(CDisplayPreferences, BlendshapeInteractiveZoneAlpha, _blendshapeInteractiveZoneAlpha, 0);
POM_MEMBER(CDisplayPreferences, JointDisplayMode, _jointDisplayMode, 0);
POM_PREFERENCE_NODE(CDisplayPreferences, 1.0f);

namespace {
constexpr int kDisplayPreferencesText = 413;  // "Decorators preferences"
}  // namespace

CDisplayPreferences::CDisplayPreferences() : CPreferenceNode(CLocalString(kDisplayPreferencesText)) {}

CDisplayPreferences::~CDisplayPreferences() = default;

CDisplayPreferences* CDisplayPreferences::Find() {
  return CPreferences::Get()->GetPrefNode<CDisplayPreferences>();
}
