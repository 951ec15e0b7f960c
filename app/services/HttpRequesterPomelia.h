#pragma once

#include "app/services/HttpRequester.h"

#include <QString>

// The request of the latest released version from the maker's web site. The addresses are
// settings of the application ("Updates/VersionTextAddress", "Updates/DownloadPageAddress") whose
// defaults are the maker's pages.
class CHttpRequesterPomelia : public CHttpRequester {
  Q_OBJECT

 public:
  // Default address of the version text: a plain-text file "year.package.minor".
  static const QString _serverVersionNumberAddress;
  // Default address of the download page of the newest installer.
  static const QString _downloadPageAddress;

  static QString ServerVersionNumberAddress();
  static QString DownloadPageAddress();

  // GET of the version text and its parse. True when both succeed; the outputs are written only
  // then.
  bool RetrieveServerVersionNumber(int& year, int& package, int& minor);
  // Parses a version text: three decimal numbers separated by dots, each with an optional minus
  // sign (the year may be empty or a lone sign, read as 0), optionally followed by one line feed.
  // False for anything else, including a number beyond the signed 32-bit range; the outputs are
  // written only on success.
  static bool RetrieveServerVersionNumber(const QString& text, int& year, int& package, int& minor);
};
