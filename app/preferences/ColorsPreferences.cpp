/*
 * Registers the colour preferences node and its members with the object model, and turns a
 * single-or-gradient value with its inverse flag into two plain booleans.
 */
#include "app/preferences/ColorsPreferences.h"

#include "objectmodel/DataObjectRegistration.h"

POM_DATA_OBJECT_CLASS(CColorsPreferences, CPreferenceNode, "ColorsPreferences", 0, "");
POM_MEMBER(CColorsPreferences, FirstColorGradient, _firstColorGradient, 0);
POM_MEMBER(CColorsPreferences, SecondColorGradient, _secondColorGradient, 0);
POM_MEMBER(CColorsPreferences, SingleOrGradientColor, _singleOrGradientColor, 0);
POM_MEMBER(CColorsPreferences, InverseColorGradient, _inverseColorGradient, 0);
POM_MEMBER(CColorsPreferences, JointsColor, _jointsColor, 0);
POM_MEMBER(CColorsPreferences, VertexSelectedColor, _vertexSelectedColor, 0);
POM_MEMBER(CColorsPreferences, VertexLastSelectedColor, _vertexLastSelectedColor, 0);
POM_MEMBER(CColorsPreferences, VertexSelectedForCopySkinColor, _vertexSelectedForCopySkinColor, 0);
POM_MEMBER(CColorsPreferences, VertexLastSelectedForCopySkinColor, _vertexLastSelectedForCopySkinColor, 0);
POM_MEMBER(CColorsPreferences, WireframeFrontColor, _wireframeFrontColor, 0);
POM_MEMBER(CColorsPreferences, WireframeBackColor, _wireframeBackColor, 0);
POM_MEMBER(CColorsPreferences, GridCentralLineColor, _gridCentralLineColor, 0);
POM_MEMBER(CColorsPreferences, GridEdgeLinesColor, _gridEdgeLinesColor, 0);
POM_MEMBER(CColorsPreferences, GridSubdivisionLinesColor, _gridSubdivisionLinesColor, 0);
POM_MEMBER(CColorsPreferences, NextGhostsColor, _nextGhostsColor, 0);
POM_MEMBER(CColorsPreferences, PreviousGhostsColor, _previousGhostsColor, 0);
POM_PREFERENCE_NODE(CColorsPreferences, 0.5f);

// Only the base gets an argument here; the colours and options start from their own member
// initialisers or types.
CColorsPreferences::CColorsPreferences() : CPreferenceNode(CLocalString(407)) {}

CColorsPreferences::~CColorsPreferences() = default;

// Works from its arguments alone and reads no member, so the caller passes the values in. Both
// outputs are written on every call, whatever they held before.
void CColorsPreferences::GradientOptionsOf(int32_t singleOrGradient, bool inverse, bool& gradient,
                                           bool& inverted) {
  // Every non-zero value counts as gradient, negative ones included: 0 gives false, 1 and 2 both
  // give true.
  gradient = singleOrGradient != 0;
  // Passed through even without a gradient: 0 with true gives gradient false and inverted true.
  inverted = inverse;
}
