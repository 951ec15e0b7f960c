#pragma once

#include "objectmodel/Atom.h"

#include <vector>

class CDataObjectRegBase;

// Map from class type atom to class registration. A registration enters itself when it is made; a
// later registration of the same atom replaces the entry. Frees every registration at exit.
class CClassRegManager {
 public:
  static CClassRegManager* Get();
  static CClassRegManager* GetOrNot() { return _Instance; }
  static void Release();

  void Register(CDataObjectRegBase* registration);
  CDataObjectRegBase* Find(const CAtom& classAtom) const;
  // Every registration made, in order of making.
  const std::vector<CDataObjectRegBase*>& GetAll() const { return _all; }

 private:
  CClassRegManager() = default;
  ~CClassRegManager();
  // Indexed by atom identifier (atoms are numbered densely from 0); null where no class is.
  std::vector<CDataObjectRegBase*> _byAtom;
  std::vector<CDataObjectRegBase*> _all;
  static CClassRegManager* _Instance;
};
