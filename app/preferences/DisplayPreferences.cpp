/*
 * Registers the node holding the view decoration settings and finds it in the shared preferences
 * document. Its members fall in two groups: those with getters, which hold real settings, and the
 * size factors, which are registered for their names.
 */
#include "app/preferences/DisplayPreferences.h"

#include "app/preferences/Preferences.h"
#include "objectmodel/DataObjectRegistration.h"

POM_DATA_OBJECT_CLASS(CDisplayPreferences, CPreferenceNode, "DisplayPreferences", 0, "");
POM_MEMBER(CDisplayPreferences, ShowHideOnAllViews, _showHideOnAllViews, 0);
POM_MEMBER(CDisplayPreferences, SkinningZoneAlpha, _skinningZoneAlpha, 0);
POM_MEMBER(CDisplayPreferences, BlendshapeInteractiveZoneAlpha, _blendshapeInteractiveZoneAlpha, 0);
POM_MEMBER(CDisplayPreferences, JointDisplayMode, _jointDisplayMode, 0);
// This and the next three fields start at 0, which is no usable size; take joint and pivot sizes
// from the scene's members instead.
POM_MEMBER(CDisplayPreferences, JointRenderSize, _jointRenderSize, 0);
POM_MEMBER(CDisplayPreferences, JointRenderSizeHighDensity, _jointRenderSizeHighDensity, 0);
POM_MEMBER(CDisplayPreferences, PivotRenderSize, _pivotRenderSize, 0);
POM_MEMBER(CDisplayPreferences, UnselectedPivotRenderSize, _unselectedPivotRenderSize, 0);
POM_PREFERENCE_NODE(CDisplayPreferences, 1.0f);

namespace {
constexpr int kDisplayPreferencesText = 413;  // "Decorators preferences"
}  // namespace

CDisplayPreferences::CDisplayPreferences() : CPreferenceNode(CLocalString(kDisplayPreferencesText)) {}

CDisplayPreferences::~CDisplayPreferences() = default;

CDisplayPreferences* CDisplayPreferences::Find() {
  // The result can be null, so callers must test it before use.
  return CPreferences::Get()->GetPrefNode<CDisplayPreferences>();
}
