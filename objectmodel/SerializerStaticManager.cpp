/*
 * Keeps two indexes of plain pointers to serializers, filled as serializers register and taken
 * down together by Release. Whether a serializer frees its memory at that point is decided by its
 * own Release.
 */
#include "objectmodel/SerializerStaticManager.h"

#include "objectmodel/SerializerStaticBase.h"

#include <set>

CSerializerStaticManager* CSerializerStaticManager::_Instance = nullptr;

CSerializerStaticManager* CSerializerStaticManager::Get() {
  if (!_Instance) _Instance = new CSerializerStaticManager;
  return _Instance;
}

void CSerializerStaticManager::Release() {
  if (!_Instance) return;
  // A serializer may sit in both indexes, or only in the type index when its name was taken.
  std::set<CSerializerStaticBase*> all;
  // Collecting into a set gives each serializer one Release call; a second would touch freed
  // memory where Release deletes the object.
  for (auto& entry : _Instance->_byName) all.insert(entry.second);
  for (auto& entry : _Instance->_byType) all.insert(entry.second);
  CSerializerStaticManager* instance = _Instance;
  // Cleared before the releases, so GetOrNot answers null while serializers are going away.
  _Instance = nullptr;
  for (CSerializerStaticBase* serializer : all) serializer->Release();
  delete instance;
}

bool CSerializerStaticManager::RegisterName(const CAtom& name, CSerializerStaticBase* serializer) {
  // emplace leaves an existing entry untouched and reports false.
  return _byName.emplace(name, serializer).second;
}

void CSerializerStaticManager::RegisterType(const CAtom& typeAtom, CSerializerStaticBase* serializer) {
  _byType[typeAtom] = serializer;
}

CSerializerStaticBase* CSerializerStaticManager::FindByName(const CAtom& name) const {
  auto it = _byName.find(name);
  return it == _byName.end() ? nullptr : it->second;
}

CSerializerStaticBase* CSerializerStaticManager::FindByType(const CAtom& typeAtom) const {
  auto it = _byType.find(typeAtom);
  return it == _byType.end() ? nullptr : it->second;
}
