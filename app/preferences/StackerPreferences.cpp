/*
 * Registers the Stacker's preference members with the object model, gives the node its localised
 * title and looks the node up in the preferences.
 */
#include "app/preferences/StackerPreferences.h"

#include "app/preferences/Preferences.h"
#include "objectmodel/DataObjectRegistration.h"

// None of the members has special flags, and no load or change handler is defined here.
POM_DATA_OBJECT_CLASS(CStackerPreferences, CPreferenceNode, "StackerPreferences", 0, "");
POM_MEMBER(CStackerPreferences, Flags, _flags, 0);
POM_MEMBER(CStackerPreferences, NbPreviousGhosts, _nbPreviousGhosts, 0);
POM_MEMBER(CStackerPreferences, NbNextGhosts, _nbNextGhosts, 0);
POM_MEMBER(CStackerPreferences, GhostsType, _ghostsType, 0);
POM_MEMBER(CStackerPreferences, IncreaseDecreaseTiming, _increaseDecreaseTiming, 0);
POM_MEMBER(CStackerPreferences, IncreaseDecreaseFrame, _increaseDecreaseFrame, 0);
POM_PREFERENCE_NODE(CStackerPreferences, 8.0f);

namespace {
constexpr int kStackerPreferencesText = 431;  // "Stacker preferences"
}  // namespace

CStackerPreferences::CStackerPreferences() : CPreferenceNode(CLocalString(kStackerPreferencesText)) {}

CStackerPreferences::~CStackerPreferences() = default;

CStackerPreferences* CStackerPreferences::Find() {
  // No pointer is kept between calls; the preferences object is asked again each time.
  return CPreferences::Get()->GetPrefNode<CStackerPreferences>();
}
