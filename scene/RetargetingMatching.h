#pragma once

#include "objectmodel/DataObject.h"
#include "objectmodel/Reference.h"
#include "objectmodel/ReferenceArray.h"

#include <cstdint>
#include <map>
#include <vector>

class CCharacter;

// Which object of one character (the table's parent) corresponds to which object of another (the
// "TargetCharacter"), as last confirmed for a retargeting between them. Sources are read in order;
// a source whose position is listed in "NullIndices" has no target, each other source takes the next
// entry of "Targets". Size of "Targets" + size of "NullIndices" = size of "Sources".
class CRetargetingMatching : public CDataObject {
  POM_DATA_OBJECT(CRetargetingMatching)

 public:
  static CMemberRefStructAtom<CReference<CCharacter>> __TargetCharacter;
  static CMemberRefArrayStructAtom<CDataObject> __Sources;
  static CMemberRefArrayStructAtom<CDataObject> __Targets;
  static CMemberArrayStructAtom<uint32_t> __NullIndices;
  static CMemberStructAtom<bool> __IsLastUsedRetargetingMatching;

  CRetargetingMatching();
  ~CRetargetingMatching() override;

  CCharacter* GetTargetCharacter() const;
  // Writes "TargetCharacter" through an accessor.
  void SetTargetCharacter(CCharacter* character);
  bool IsLastUsed() const { return _isLastUsed; }
  void SetLastUsed(bool lastUsed);
  const CReferenceArray<CDataObject>& GetSources() const { return _sources; }
  const CReferenceArray<CDataObject>& GetTargets() const { return _targets; }
  const std::vector<uint32_t>& GetNullIndices() const { return _nullIndices; }

  // Empties "NullIndices", "Sources" and "Targets", each through an accessor.
  void Clean();
  // Appends `source` matched to `target` (null: matched to nothing).
  void SetMatch(CDataObject* source, CDataObject* target);
  // Stores every source's target (null for none) under the source; other entries of `matches`
  // stay, an entry of the same source is overwritten.
  void GetMatches(std::map<CDataObject*, CDataObject*>& matches) const;
  // Matches to nothing every matchable controller of the parent character not yet a source.
  void SetNullMatchForUnmatchedObjects();

  // A deleted target character erases the table; a deleted source leaves with its match; a deleted
  // target leaves its source matched to nothing.
  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;

 private:
  // The reading cursors at the first source `stop` answers true for: i into "NullIndices", k into
  // "Targets", j the source's position; false when no source does.
  template <class Stop>
  bool Walk(Stop stop, size_t& i, size_t& k, size_t& j) const;
  // Removes entry `position` of "Targets" through an accessor.
  void RemoveTargetAt(size_t position);

  CReference<CCharacter> _targetCharacter;
  CReferenceArray<CDataObject> _sources;
  CReferenceArray<CDataObject> _targets;
  std::vector<uint32_t> _nullIndices;
  bool _isLastUsed = false;
};
