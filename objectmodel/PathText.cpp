/*
 * Rewrites slashes in the caller's string itself; the spacing step knows only forward slashes, so
 * backslashes have to be turned first.
 */
#include "objectmodel/PathText.h"

#include <QString>

void TurnBackslashesIntoSlashes(QString& text) {
  text.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

void PutSpacesAroundSlashes(QString& text) {
  const QChar slash('/');
  const QChar blank(' ');
  QString result;
  result.reserve(text.size() + 8);
  const int last = text.size() - 1;
  for (int i = 0; i <= last; ++i) {
    const QChar c = text[i];
    if (c != slash) {
      result.append(c);
      continue;
    }
    // Neighbours are tested in the input, not in the result: "C:/a/b" gives "C:/ a / b".
    if (i > 0 && text[i - 1] != blank && text[i - 1] != QLatin1Char(':')) result.append(blank);
    result.append(slash);
    if (i < last && text[i + 1] != blank) result.append(blank);
  }
  text = result;
}
