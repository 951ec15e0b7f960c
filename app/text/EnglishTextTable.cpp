// The English text table: its QString texts are built from the generated UTF-32 literals during
// static initialisation and registered as the language "English", number 7.
#include "app/text/LocalStringManager.h"
#include "app/text/internal/EnglishTextLiterals.h"

namespace {

struct EnglishTable {
  // Destroyed at exit like any static array, from the last text down to the first.
  QString texts[CLocalStringManager::TextCount];

  EnglishTable() {
    texts[0] = QString::fromLatin1("");
    for (unsigned int i = 1; i < CLocalStringManager::TextCount; ++i)
      texts[i] = QString::fromUcs4(g_englishTextLiterals[i]);
  }
};

const EnglishTable s_englishTable;
const CLanguageAtom s_englishLanguage(QStringLiteral("English"), s_englishTable.texts, 7);

}  // namespace
