/*
 * Registers the consent node with its three members and answers whether analytics and crash
 * reports are allowed. Both consent queries look the node up through Find, update the member
 * concerned and then read its field.
 */
#include "online/DataProtectionPreferences.h"

#include "app/preferences/Preferences.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"

POM_DATA_OBJECT_CLASS(CDataProtectionPreferences, CPreferenceNode, "MyDataPreferences", 0, "");
POM_MEMBER(CDataProtectionPreferences, GoogleAnalyticsUserConsent, _googleAnalyticsUserConsent, 0);
POM_MEMBER(CDataProtectionPreferences, CrashFolderUserConsent, _crashFolderUserConsent, 0);
POM_MEMBER(CDataProtectionPreferences, PrivacyPolicyHyperlink, _privacyPolicyHyperlink, 0);
POM_PREFERENCE_NODE(CDataProtectionPreferences, 0.9f);

namespace {
constexpr int kDataProtectionPreferencesText = 409;  // "Data protection preferences"
}  // namespace

// The fields start as false in the class, but a newly built node ends with both consents true, set
// through their member descriptors.
CDataProtectionPreferences::CDataProtectionPreferences()
    : CPreferenceNode(CLocalString(kDataProtectionPreferencesText)) {
  SetMemberValue(this, __GoogleAnalyticsUserConsent, true);
  SetMemberValue(this, __CrashFolderUserConsent, true);
}

CDataProtectionPreferences::~CDataProtectionPreferences() = default;

CDataProtectionPreferences* CDataProtectionPreferences::Find() {
  return CPreferences::Get()->GetPrefNode<CDataProtectionPreferences>();
}

// The getter returns the bare field, so the member update has to come before it.
bool CDataProtectionPreferences::AnalyticsConsent() {
  CDataProtectionPreferences* node = Find();
  if (!node) return false;
  node->DoUpdateMemberValue(__GoogleAnalyticsUserConsent);
  return node->GetGoogleAnalyticsUserConsent();
}

bool CDataProtectionPreferences::CrashReportConsent() {
  CDataProtectionPreferences* node = Find();
  if (!node) return false;
  node->DoUpdateMemberValue(__CrashFolderUserConsent);
  return node->GetCrashFolderUserConsent();
}
