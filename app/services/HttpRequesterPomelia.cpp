/*
 * Finds out the latest released version by fetching a short text and splitting it into three
 * numbers. The instance method joins the blocking GET of the base class to the static parser,
 * which needs no network. Both addresses are read from the settings at each call, so a changed
 * setting takes effect without a restart.
 */
#include "app/services/HttpRequesterPomelia.h"

#include "objectmodel/Regex.h"

#include <QSettings>

const QString CHttpRequesterPomelia::_serverVersionNumberAddress =
    QStringLiteral("https://www.veltrisko.com/pomelia/latest-version.txt");
const QString CHttpRequesterPomelia::_downloadPageAddress =
    QStringLiteral("https://www.veltrisko.com/pomelia/download");

QString CHttpRequesterPomelia::ServerVersionNumberAddress() {
  return QSettings()
      .value(QStringLiteral("Updates/VersionTextAddress"), _serverVersionNumberAddress)
      .toString();
}

QString CHttpRequesterPomelia::DownloadPageAddress() {
  return QSettings().value(QStringLiteral("Updates/DownloadPageAddress"), _downloadPageAddress).toString();
}

bool CHttpRequesterPomelia::RetrieveServerVersionNumber(int& year, int& package, int& minor) {
  QString text;
  if (!OpenUrlAndRetrieveBuffer(ServerVersionNumberAddress(), text)) return false;
  return RetrieveServerVersionNumber(text, year, package, minor);
}

bool CHttpRequesterPomelia::RetrieveServerVersionNumber(const QString& text, int& year, int& package,
                                                        int& minor) {
  static const CRegex pattern(QStringLiteral("^(-?[0-9]*)\\.(-?[0-9]+)\\.(-?[0-9]+)$"));
  int offsets[12];
  if (!pattern.Match(text, offsets, 12)) return false;
  // The offsets count 32-bit characters; the matched text is plain ASCII, so they index the
  // UTF-16 text as well.
  int values[3];
  // Offsets 0 and 1 span the whole match, so the groups' start and end pairs follow at 2 and 3, 4
  // and 5, 6 and 7.
  for (int group = 0; group < 3; ++group) {
    const int start = offsets[2 + 2 * group];
    const int end = offsets[3 + 2 * group];
    const QString digits = text.mid(start, end - start);
    // Only the first group can be this short: ".3.1" gives year 0, package 3, minor 1.
    if (digits.isEmpty() || digits == QLatin1String("-")) {
      values[group] = 0;
      continue;
    }
    bool ok = false;
    values[group] = digits.toInt(&ok, 10);
    // The pattern does not limit the digits, so a number such as 3000000000 passes it and fails
    // here.
    if (!ok) return false;
  }
  year = values[0];
  package = values[1];
  minor = values[2];
  return true;
}
