/*
 * Registers the 3D rendering preference node and its BackFaceCull member with the object model,
 * under order key 0.0, and titles it with local string 403.
 */
#include "app/preferences/ThreeDRenderingPreferences.h"

#include "objectmodel/DataObjectRegistration.h"

POM_DATA_OBJECT_CLASS(C3DRenderingPreferences, CPreferenceNode, "3DRenderingPreferences", 0, "");
POM_MEMBER(C3DRenderingPreferences, BackFaceCull, _backFaceCull, 0);
POM_PREFERENCE_NODE(C3DRenderingPreferences, 0.0f);

C3DRenderingPreferences::C3DRenderingPreferences() : CPreferenceNode(CLocalString(403)) {}

C3DRenderingPreferences::~C3DRenderingPreferences() = default;
