#pragma once

#include "app/text/LocalStringManager.h"

// The English interface texts as UTF-32 literals, one per text identifier. The definition is
// generated at build time from app/text/EnglishTexts.txt; the array is constant-initialised, so
// it can be read during static initialisation.
extern const char32_t* const g_englishTextLiterals[CLocalStringManager::TextCount];
