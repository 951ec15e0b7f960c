/*
 * Holds one text table per language and answers text lookups from the English one. CLanguageAtom
 * objects fill the map during static initialisation, through Get() and RegisterLanguage, and
 * GetLocalStringFromId then only searches it, which lets several threads read at once without a
 * lock.
 */
#include "app/text/LocalStringManager.h"

#include "objectmodel/SingletonDestruction.h"

#include <map>

namespace {
struct LanguageEntry {
  unsigned int number = 0;
  std::vector<QString> texts;
};
}  // namespace

struct CLocalStringManager::Impl {
  std::map<CAtom, LanguageEntry> languages;
};

CLocalStringManager* CLocalStringManager::_Instance = nullptr;
const CAtom CLocalStringManager::_english("English");
POM_SINGLETON_DESTRUCTOR(CLocalStringManager);

CLocalStringManager::CLocalStringManager() : _impl(new Impl) {}

CLocalStringManager::~CLocalStringManager() {
  delete _impl;
}

CLocalStringManager* CLocalStringManager::Get() {
  // Created without a lock: the first call is expected from a CLanguageAtom during static
  // initialisation. After Release a new call makes a manager with no tables, whose lookups give
  // the empty text.
  if (!_Instance) _Instance = new CLocalStringManager;
  return _Instance;
}

void CLocalStringManager::Release() {
  delete _Instance;
  _Instance = nullptr;
}

void CLocalStringManager::RegisterLanguage(CAtom language, const QString* texts, unsigned int number) {
  LanguageEntry& entry = _impl->languages[language];
  entry.number = number;
  entry.texts.assign(texts, texts + TextCount);
}

const QString& CLocalStringManager::GetLocalStringFromId(unsigned int id) const {
  static const QString Empty;
  // Only reads: lookups come from worker threads too, so a missing entry is not created here.
  const auto it = _impl->languages.find(_english);
  // Identifiers run to 1510, so 1511 already gives Empty, a static whose reference stays valid.
  if (it == _impl->languages.end() || id >= it->second.texts.size()) return Empty;
  return it->second.texts[id];
}

void CLocalStringManager::EnumLanguages(std::vector<std::pair<CAtom, unsigned int>>& languages) const {
  for (const auto& [atom, entry] : _impl->languages) languages.emplace_back(atom, entry.number);
}

CLanguageAtom::CLanguageAtom(const QString& name, const QString* texts, unsigned int number) {
  CLocalStringManager* manager = CLocalStringManager::Get();
  manager->RegisterLanguage(CAtom(CAtomManager::Get()->AllocAtom(name)), texts, number);
}
