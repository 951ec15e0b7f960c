/*
 * Finds a character's 3D objects by exact name or by numbered base through two maps of buckets,
 * while a third map records the keys of each object so that removal visits only its own buckets.
 * While the dirty flag is set, new names are ignored. Update then empties the maps and files the
 * subtree again, so it has to run before lookups that follow an invalidation.
 */
#include "scene/internal/ControllerNameIndex.h"

#include "scene/Character.h"
#include "scene/Object3D.h"

#include <algorithm>

namespace controllernames {

namespace {
bool IsAsciiDigit(QChar c) {
  return c.unicode() >= '0' && c.unicode() <= '9';
}
}  // namespace

QString BaseName(const QString& text) {
  int last = text.size() - 1;
  while (last >= 0 && IsAsciiDigit(text.at(last))) --last;
  // An empty or all-digit text leaves last at -1, so that is tested before the character is read.
  return last >= 0 && text.at(last) == QLatin1Char('_') ? text.left(last) : text;
}

// Arm_7 and Arm_007 both match base Arm and give 7, while Arm_ is too short and Arm_7b fails at
// its last character. On false, number keeps its old value.
bool MatchesNumberedName(const QString& name, const QString& base, uint64_t& number) {
  const int baseLength = base.size();
  if (name.size() < baseLength + 2 || name.at(baseLength) != QLatin1Char('_')) return false;
  if (!name.startsWith(base, Qt::CaseSensitive)) return false;
  uint64_t value = 0;
  for (int i = baseLength + 1; i < name.size(); ++i) {
    const QChar c = name.at(i);
    if (!IsAsciiDigit(c)) return false;
    // Clamping at each digit keeps the next step in range: MaxNumber * 10 + 9 is just under 10^19
    // and fits in 64 bits.
    value = std::min<uint64_t>(value * 10 + (c.unicode() - '0'), MaxNumber);
  }
  number = value;
  return true;
}

}  // namespace controllernames

void CControllerNameIndex::EraseFrom(std::vector<CObject3D*>& bucket, const CObject3D* object) {
  bucket.erase(std::remove(bucket.begin(), bucket.end(), object), bucket.end());
}

void CControllerNameIndex::Add(CObject3D* object) {
  Note(object, object->GetName());
}

void CControllerNameIndex::Note(CObject3D* object, const CAtom& name) {
  if (_dirty) return;
  Keys& keys = _keys[object];
  if (std::find(keys.names.begin(), keys.names.end(), name) != keys.names.end()) return;
  keys.names.push_back(name);
  _byName[name].push_back(object);
  QString base = controllernames::BaseName(name.GetName());
  // Arm_01 and Arm_02 share the base Arm, so an object noted under both enters that bucket once.
  if (std::find(keys.bases.begin(), keys.bases.end(), base) != keys.bases.end()) return;
  _byBase[base].push_back(object);
  keys.bases.push_back(std::move(base));
}

// Works while the index is dirty too, so the maps keep no pointer to a removed object until the
// rebuild.
void CControllerNameIndex::Remove(CObject3D* object) {
  auto found = _keys.find(object);
  if (found == _keys.end()) return;
  for (const CAtom& name : found->second.names) {
    auto bucket = _byName.find(name);
    if (bucket == _byName.end()) continue;
    EraseFrom(bucket->second, object);
    // Dropping an emptied bucket makes a later lookup return null instead of an empty list.
    if (bucket->second.empty()) _byName.erase(bucket);
  }
  for (const QString& base : found->second.bases) {
    auto bucket = _byBase.find(base);
    if (bucket == _byBase.end()) continue;
    EraseFrom(bucket->second, object);
    if (bucket->second.empty()) _byBase.erase(bucket);
  }
  _keys.erase(found);
}

void CControllerNameIndex::Update(CCharacter& owner) {
  if (!_dirty) return;
  _byName.clear();
  _byBase.clear();
  _keys.clear();
  // Cleared before the walk, because Note drops names while the flag is set.
  _dirty = false;
  std::vector<CObject3D*> objects;
  owner.GetChildrenOfKindRec(objects);
  for (CObject3D* object : objects) {
    CCharacter* nearest = CCharacter::FindCharacter(object);
    if (object->GetOwningCharacter() != nearest)
      object->SetOwningCharacter(nearest);  // files the object here when `nearest` is the owner
    else if (nearest == &owner)
      Add(object);
  }
}

const std::vector<CObject3D*>* CControllerNameIndex::WithName(const CAtom& name) const {
  auto found = _byName.find(name);
  return found == _byName.end() ? nullptr : &found->second;
}

const std::vector<CObject3D*>* CControllerNameIndex::WithBase(const QString& base) const {
  auto found = _byBase.find(base);
  return found == _byBase.end() ? nullptr : &found->second;
}
