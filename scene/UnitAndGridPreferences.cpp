/*
 * Registers the unit and grid preference page and its three members, and passes its localized text
 * to the base node. The registered names must stay equal to those of the scene members the page
 * edits.
 */
#include "scene/UnitAndGridPreferences.h"

#include "objectmodel/DataObjectRegistration.h"

POM_DATA_OBJECT_CLASS(CUnitAndGridPreferences, CPreferenceNode, "UnitAndGridPreferences", 0, "");
POM_MEMBER(CUnitAndGridPreferences, SizeUnit, _sizeUnit, 0);
POM_MEMBER(CUnitAndGridPreferences, GridSize, _gridSize, 0);
POM_MEMBER(CUnitAndGridPreferences, UnitSubdivision, _unitSubdivision, 0);
POM_PREFERENCE_NODE(CUnitAndGridPreferences, 11.0f);

namespace {
constexpr int kUnitAndGridPreferencesText = 434;  // "Unit & grid preferences"
}  // namespace

CUnitAndGridPreferences::CUnitAndGridPreferences()
    : CPreferenceNode(CLocalString(kUnitAndGridPreferencesText)) {}

CUnitAndGridPreferences::~CUnitAndGridPreferences() = default;
