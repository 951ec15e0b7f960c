/*
 * Keeps the static accessors in one vector sorted by type atom identifier, then kind, so lookup
 * and insertion are binary searches. A lookup never makes the manager and answers null without
 * one; the first insertion makes it.
 */
#include "objectmodel/AccessorStatic.h"

#include "objectmodel/SingletonDestruction.h"

#include <algorithm>
#include <utility>

CAccessorStaticManager* CAccessorStaticManager::_Instance = nullptr;
POM_SINGLETON_DESTRUCTOR(CAccessorStaticManager);

namespace {
std::pair<uint32_t, uint32_t> KeyOf(const CAccessorStaticBase* accessor) {
  return {accessor->GetTypeAtom().GetId(), accessor->GetKind()};
}
}  // namespace

CAccessorStaticBase* CAccessorStaticBase::GetAccessorStatic(const CAtom& typeAtom, uint32_t kind) {
  CAccessorStaticManager* manager = CAccessorStaticManager::GetOrNot();
  return manager ? manager->Find(typeAtom, kind) : nullptr;
}

void CAccessorStaticBase::Enter(CAccessorStaticBase* accessor) {
  CAccessorStaticManager::Get()->Add(accessor);
}

CAccessorStaticManager* CAccessorStaticManager::Get() {
  if (!_Instance) _Instance = new CAccessorStaticManager;
  return _Instance;
}

void CAccessorStaticManager::Release() {
  delete _Instance;
  _Instance = nullptr;
}

CAccessorStaticManager::~CAccessorStaticManager() {
  // Accessors lie in pooled storage, so each returns itself there instead of being deleted.
  for (CAccessorStaticBase* accessor : _accessors) accessor->Free();
}

CAccessorStaticBase* CAccessorStaticManager::Find(const CAtom& typeAtom, uint32_t kind) const {
  const std::pair<uint32_t, uint32_t> key{typeAtom.GetId(), kind};
  auto it = std::lower_bound(
      _accessors.begin(), _accessors.end(), key,
      [](const CAccessorStaticBase* a, const std::pair<uint32_t, uint32_t>& k) { return KeyOf(a) < k; });
  // The search can stop at a larger key: with only (5, 1) stored, (5, 0) lands on it and must
  // answer null.
  return it != _accessors.end() && KeyOf(*it) == key ? *it : nullptr;
}

void CAccessorStaticManager::Add(CAccessorStaticBase* accessor) {
  auto it = std::lower_bound(
      _accessors.begin(), _accessors.end(), accessor,
      [](const CAccessorStaticBase* a, const CAccessorStaticBase* b) { return KeyOf(a) < KeyOf(b); });
  // Duplicates are not refused here; GetOrMake looks before it enters.
  _accessors.insert(it, accessor);
}
