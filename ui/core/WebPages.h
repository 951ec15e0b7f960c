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
  // Opens `address` (parsed tolerantly) with the desktop's URL handler. When no browser takes it
  // (none installed, or an address that does not parse) a message box on the interface names the
  // address, so the click is not lost silently; returns whether the address was handed over.
  static bool Open(const QString& address);
  // The text of that message box.
  static QString OpenFailedText(const QString& address);
};
