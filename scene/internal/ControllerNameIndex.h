#pragma once

#include "objectmodel/Atom.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <unordered_map>
#include <vector>

class CCharacter;
class CObject3D;

namespace controllernames {

// The base of a wanted name: the text cut at its last non-digit character when that character is
// "_" (Arm_01 and Arm_ give Arm; Arm1, Arm and a text of digits only are unchanged).
QString BaseName(const QString& text);
// True when `name` is exactly `base`, "_" and one or more ASCII digits, compared literally (no
// character of `base` has a special meaning). `number` receives the digits' value, saturated at
// MaxNumber.
bool MatchesNumberedName(const QString& name, const QString& base, uint64_t& number);
constexpr uint64_t MaxNumber = 999999999999999999ull;

}  // namespace controllernames

// The names of the 3D objects that a character owns, for unique-name generation without walking
// the character per name. Membership is exact (an object is indexed while the character is its
// owning character, so no entry outlives its object); the name under which an entry is filed may be
// stale, so readers check each entry's current name. An object is filed under its name when it
// joins and again under every name generated for it; a full rebuild follows loads and undo.
class CControllerNameIndex {
 public:
  void Add(CObject3D* object);
  // Files `object` (a member) under `name` as well.
  void Note(CObject3D* object, const CAtom& name);
  void Remove(CObject3D* object);
  void Invalidate() { _dirty = true; }
  bool IsDirty() const { return _dirty; }
  // Rebuilds from the subtree of `owner` when dirty; refreshes the owning character of every 3D
  // object met on the way.
  void Update(CCharacter& owner);

  // Objects filed under exactly `name`, or under a name of base `base`; may hold objects since
  // renamed. Null when none. Valid until the next change of the index.
  const std::vector<CObject3D*>* WithName(const CAtom& name) const;
  const std::vector<CObject3D*>* WithBase(const QString& base) const;

 private:
  struct QStringHash {
    size_t operator()(const QString& text) const noexcept { return qHash(text); }
  };
  struct Keys {
    std::vector<CAtom> names;
    std::vector<QString> bases;
  };
  static void EraseFrom(std::vector<CObject3D*>& bucket, const CObject3D* object);

  std::unordered_map<CAtom, std::vector<CObject3D*>> _byName;
  std::unordered_map<QString, std::vector<CObject3D*>, QStringHash> _byBase;
  std::unordered_map<const CObject3D*, Keys> _keys;
  bool _dirty = true;
};
