#pragma once

#include "app/preferences/PreferenceNode.h"

// The user's consent to what leaves the machine: usage analytics and crash reports. A node of the
// preferences document, edited on its own page of the preferences window. Neither member is
// watched: the analytics client reads its consent before every hit, the start-up reads the crash
// consent once, when it decides whether to install the crash handler.
class CDataProtectionPreferences : public CPreferenceNode {
  POM_DATA_OBJECT(CDataProtectionPreferences)

 public:
  static CMemberStructAtom<bool> __GoogleAnalyticsUserConsent;
  static CMemberStructAtom<bool> __CrashFolderUserConsent;
  // Carries the page's privacy-policy row; its value is never read.
  static CMemberStructAtom<bool> __PrivacyPolicyHyperlink;

  CDataProtectionPreferences();
  ~CDataProtectionPreferences() override;

  // The node of the preferences document (loading the document first when needed), or null.
  static CDataProtectionPreferences* Find();
  // The current consents of the node; false without a node, so nothing leaves the machine unless
  // the preferences say it may.
  static bool AnalyticsConsent();
  static bool CrashReportConsent();

  bool GetGoogleAnalyticsUserConsent() const { return _googleAnalyticsUserConsent; }
  bool GetCrashFolderUserConsent() const { return _crashFolderUserConsent; }

 private:
  bool _googleAnalyticsUserConsent = false;
  bool _crashFolderUserConsent = false;
  bool _privacyPolicyHyperlink = false;
};
