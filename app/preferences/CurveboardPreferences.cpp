/*
 * Registers the curve board's preference node and its one stored flag, and gives callers a static
 * shortcut to that flag. IsDrawCurveFront goes through Find, which asks the shared preferences
 * document, so no node pointer is kept here.
 */
#include "app/preferences/CurveboardPreferences.h"

#include "app/preferences/Preferences.h"
#include "objectmodel/DataObjectRegistration.h"

POM_DATA_OBJECT_CLASS(CCurveboardPreferences, CPreferenceNode, "CurveboardPreferences", 0, "");
POM_MEMBER(CCurveboardPreferences, DrawCurveFront, _drawCurveFront, 0);
POM_PREFERENCE_NODE(CCurveboardPreferences, 0.6f);

namespace {
constexpr int kCurveboardPreferencesText = 408;  // "Curveboard preferences"
}  // namespace

CCurveboardPreferences::CCurveboardPreferences()
    : CPreferenceNode(CLocalString(kCurveboardPreferencesText)) {}

CCurveboardPreferences::~CCurveboardPreferences() = default;

CCurveboardPreferences* CCurveboardPreferences::Find() {
  return CPreferences::Get()->GetPrefNode<CCurveboardPreferences>();
}

bool CCurveboardPreferences::IsDrawCurveFront() {
  // Looked up anew on each call; a missing node reads as false, the field's own initial value.
  const CCurveboardPreferences* node = Find();
  return node && node->GetDrawCurveFront();
}
