/*
 * Registers the transform tools' preference node, with its two lock-state switches, under order
 * key 9.5, just after the time bar's 9.0. Find goes through the shared preferences object, so
 * callers must handle a null result.
 */
#include "app/preferences/TransformPreferences.h"

#include "app/preferences/Preferences.h"
#include "objectmodel/DataObjectRegistration.h"

POM_DATA_OBJECT_CLASS(CTransformPreferences, CPreferenceNode, "TransformPreferences", 0, "");
POM_MEMBER(CTransformPreferences, MirrorIKColor, _mirrorIKColor, 0);
POM_MEMBER(CTransformPreferences, CopyPasteIKColor, _copyPasteIKColor, 0);
POM_PREFERENCE_NODE(CTransformPreferences, 9.5f);

namespace {
constexpr int kTransformPreferencesText = 433;  // "Transform preferences"
}  // namespace

CTransformPreferences::CTransformPreferences() : CPreferenceNode(CLocalString(kTransformPreferencesText)) {}

CTransformPreferences::~CTransformPreferences() = default;

CTransformPreferences* CTransformPreferences::Find() {
  return CPreferences::Get()->GetPrefNode<CTransformPreferences>();
}
