#pragma once

#include "objectmodel/Atom.h"

#include <QString>

#include <utility>
#include <vector>

// The interface text tables, one per registered language, each of exactly TextCount texts indexed
// by text identifier. Every lookup reads the English table, whatever else is registered.
// Languages are registered during static initialisation only; afterwards the tables are read-only
// and may be read from any thread.
class CLocalStringManager {
 public:
  // Number of texts in every language table (identifiers 0 to TextCount - 1).
  static constexpr unsigned int TextCount = 1511;
  // The name atom of the English table, the one every lookup reads.
  static const CAtom _english;

  static CLocalStringManager* Get();
  static CLocalStringManager* GetOrNot() { return _Instance; }
  static void Release();

  virtual ~CLocalStringManager();

  // Sets the language's number and copies its TextCount texts from `texts`, which must point at
  // TextCount strings. Registering a language again replaces its number and all of its texts.
  void RegisterLanguage(CAtom language, const QString* texts, unsigned int number);

  // The English text of `id`. An identifier of TextCount or more, or a lookup made before the
  // English table is registered, gives the empty text. The reference stays valid as long as the
  // manager lives.
  const QString& GetLocalStringFromId(unsigned int id) const;

  // Appends (name atom, number) for every registered language, in atom order.
  void EnumLanguages(std::vector<std::pair<CAtom, unsigned int>>& languages) const;

 private:
  CLocalStringManager();

  struct Impl;
  Impl* _impl;
  static CLocalStringManager* _Instance;
};

// Registers one language table when constructed; meant for a static object in the table's source
// file. `texts` must point at CLocalStringManager::TextCount strings.
class CLanguageAtom {
 public:
  CLanguageAtom(const QString& name, const QString* texts, unsigned int number);
};
