/*
 * Registers a node that carries IK and foot values from older preferences files. It has no lookup
 * or change handling of its own.
 */
#include "app/preferences/IKPreferences.h"

#include "objectmodel/DataObjectRegistration.h"

POM_DATA_OBJECT_CLASS(CIKPreferences, CPreferenceNode, "IKPreferences", 0, "");
// These names must stay registered as they are, since the skeleton preferences still take over the
// values that old files stored under them.
POM_MEMBER(CIKPreferences, TargetRenderSize, _targetRenderSize, 0);
POM_MEMBER(CIKPreferences, BankAngleMax, _bankAngleMax, 0);
POM_MEMBER(CIKPreferences, TwistAngleMax, _twistAngleMax, 0);
POM_MEMBER(CIKPreferences, RollAngleBackMax, _rollAngleBackMax, 0);
POM_MEMBER(CIKPreferences, RollAnglePreMax, _rollAnglePreMax, 0);
POM_MEMBER(CIKPreferences, RollAngleToesMax, _rollAngleToesMax, 0);
POM_MEMBER(CIKPreferences, RollAngleFullMax, _rollAngleFullMax, 0);
POM_MEMBER(CIKPreferences, SnapAngleThreshold, _snapAngleThreshold, 0);
POM_PREFERENCE_NODE(CIKPreferences, 3.0f);

namespace {

constexpr int kIKPreferencesText = 419;  // "IK preferences"

}  // namespace

CIKPreferences::CIKPreferences() : CPreferenceNode(CLocalString(kIKPreferencesText)) {}

CIKPreferences::~CIKPreferences() = default;
