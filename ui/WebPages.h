#pragma once
// The maker's web pages the interface opens in the desktop's browser. Every address is built from
// one base address, the application setting "Web/BaseAddress" (default DefaultBaseAddress).

#include <QString>

class CWebPages {
 public:
  static const char* const DefaultBaseAddress;

  // The base address without a trailing "/".
  static QString BaseAddress();
  // The privacy-policy page: base address + "/privacy-policy".
  static QString PrivacyPolicyAddress();
  // Opens `address` (parsed tolerantly) with the desktop's URL handler; the result is not used.
  static void Open(const QString& address);
};
