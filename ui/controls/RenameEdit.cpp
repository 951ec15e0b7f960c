/*
 * Holds the character filter that CRenameEdit's TestCharacter applies, outside the template.
 */
#include "ui/controls/RenameEdit.h"

bool IsRenameCharacter(QChar c) {
  return c != QLatin1Char('"') && c != QLatin1Char('/') && c != QLatin1Char('\\');
}
