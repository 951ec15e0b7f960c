/*
 * Constructing a registration object enters it in the registry of CPreferences at once; its class
 * registration is not asked for here.
 */
#include "app/preferences/PreferenceNode.h"

#include "app/preferences/Preferences.h"
#include "objectmodel/DataObjectRegistration.h"

POM_DATA_OBJECT_CLASS(CPreferenceNode, CDataObject, "PreferenceNode", 0, "");

CPreferenceNode::CPreferenceNode(CLocalString label) : _label(label) {}

CPreferenceNode::~CPreferenceNode() = default;

CPreferenceNodeRegBase::CPreferenceNodeRegBase(float key) {
  CPreferences::RegisterPrefNodeClass(key, this);
}
