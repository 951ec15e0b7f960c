/*
 * Keeps a table of object pairs in three parallel lists: sources, the targets of the matched ones,
 * and the positions of the sources matched to nothing. Walk is the one reader that lines the lists
 * up again, and both GetMatches and the deletion handling go through it. It depends on the null
 * positions being in ascending order, which SetMatch and OnRefDeleted preserve. Changes to the
 * lists are made through accessors.
 */
#include "scene/RetargetingMatching.h"

#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/DataObjectRegistration.h"
#include "scene/Character.h"

POM_DATA_OBJECT_CLASS(CRetargetingMatching, CDataObject, "Retargeting matching",
                      CDataObjectRegBase::FlagNoUndo | CDataObjectRegBase::FlagNotCopied, "");
POM_MEMBER(CRetargetingMatching, TargetCharacter, _targetCharacter, 0);
POM_MEMBER(CRetargetingMatching, Sources, _sources, 0);
POM_MEMBER(CRetargetingMatching, Targets, _targets, 0);
POM_MEMBER(CRetargetingMatching, NullIndices, _nullIndices, 0);
POM_MEMBER(CRetargetingMatching, IsLastUsedRetargetingMatching, _isLastUsed, 0);

CRetargetingMatching::CRetargetingMatching() = default;

CRetargetingMatching::~CRetargetingMatching() = default;

CCharacter* CRetargetingMatching::GetTargetCharacter() const {
  return _targetCharacter.Get();
}

void CRetargetingMatching::SetTargetCharacter(CCharacter* character) {
  CAccessor accessor(this, __TargetCharacter);
  accessor.Value() = character;
}

void CRetargetingMatching::SetLastUsed(bool lastUsed) {
  SetMemberValue(this, __IsLastUsedRetargetingMatching, lastUsed);
}

void CRetargetingMatching::Clean() {
  {
    CArrayAccessor<uint32_t> accessor(this, __NullIndices);
    accessor.Remove(0, static_cast<uint32_t>(_nullIndices.size()));
  }
  {
    CRefArrayAccessor<CDataObject> accessor(this, __Sources);
    accessor.ReorderRCP({});
  }
  CRefArrayAccessor<CDataObject> accessor(this, __Targets);
  accessor.ReorderRCP({});
}

// The position is taken before the source is inserted, so it is the new source's own index. A
// third source matched to nothing appends 2 to the null positions; being the highest so far, it
// keeps them ascending.
void CRetargetingMatching::SetMatch(CDataObject* source, CDataObject* target) {
  const auto position = static_cast<uint32_t>(_sources.GetCount());
  {
    CRefArrayAccessor<CDataObject> accessor(this, __Sources);
    accessor.Insert(position, source);
  }
  if (target) {
    CRefArrayAccessor<CDataObject> accessor(this, __Targets);
    accessor.Insert(static_cast<uint32_t>(_targets.GetCount()), target);
    return;
  }
  CArrayAccessor<uint32_t> accessor(this, __NullIndices);
  const uint32_t at = accessor.Insert(static_cast<uint32_t>(_nullIndices.size()), 1);
  *accessor.GetElement(at) = position;
}

// The cursors stay where they were when `stop` answered true, not yet advanced past that source,
// so callers can use i and k directly as the places to edit. With sources A, B, C, null positions
// {1} and targets {a, c}, stopping at C leaves i = 1, k = 1, j = 2.
template <class Stop>
bool CRetargetingMatching::Walk(Stop stop, size_t& i, size_t& k, size_t& j) const {
  i = k = 0;
  for (j = 0; j < _sources.GetCount(); ++j) {
    const bool isNull = i < _nullIndices.size() && _nullIndices[i] == j;
    CDataObject* target = !isNull && k < _targets.GetCount() ? _targets.GetAt(k) : nullptr;
    if (stop(j, isNull, target)) return true;
    if (isNull)
      ++i;
    else
      ++k;
  }
  return false;
}

// ReorderRCP takes the old positions to keep, in their new order. Removing by object instead of by
// position could hit another source's entry.
void CRetargetingMatching::RemoveTargetAt(size_t position) {
  // Rebuilt without that entry: the same target may stand at several positions.
  std::vector<uint32_t> kept;
  for (uint32_t t = 0; t < _targets.GetCount(); ++t)
    if (t != position) kept.push_back(t);
  CRefArrayAccessor<CDataObject> accessor(this, __Targets);
  accessor.ReorderRCP(kept);
}

void CRetargetingMatching::GetMatches(std::map<CDataObject*, CDataObject*>& matches) const {
  size_t i = 0, k = 0, j = 0;
  Walk(
      [&](size_t position, bool, CDataObject* target) {
        matches[_sources.GetAt(position)] = target;
        return false;
      },
      i, k, j);
}

// Sources already in the table are skipped, whether matched or null, so existing matches stay and
// a second call adds nothing. Without a character as parent nothing happens.
void CRetargetingMatching::SetNullMatchForUnmatchedObjects() {
  CDataObject* parent = GetParent();
  if (!parent || !parent->IsKindOf(CCharacter::ClassReg())) return;
  const CReferenceArray<CObject3D>& controllers = static_cast<CCharacter*>(parent)->GetControllers();
  for (size_t c = 0; c < controllers.GetCount(); ++c) {
    CObject3D* controller = controllers.GetAt(c);
    if (!controller || !controller->POAN_IsMatchable() || _sources.IndexOf(controller) >= 0) continue;
    SetMatch(controller, nullptr);
  }
}

void CRetargetingMatching::OnRefDeleted(CReferenceBase* reference, CDataObject* deleted) {
  CDataObject::OnRefDeleted(reference, deleted);
  if (reference == &_targetCharacter) {
    // Nothing of the table is touched after Erase, hence the immediate return.
    Erase();
    return;
  }
  size_t i = 0, k = 0, j = 0;
  if (reference == &_sources) {
    if (!Walk([&](size_t position, bool, CDataObject*) { return _sources.GetAt(position) == deleted; }, i, k,
              j))
      return;
    // Read before the source is removed, while i and j still describe the same lists.
    const bool isNull = i < _nullIndices.size() && _nullIndices[i] == j;
    {
      CRefArrayAccessor<CDataObject> accessor(this, __Sources);
      accessor.Remove(deleted);
    }
    if (isNull) {
      CArrayAccessor<uint32_t> accessor(this, __NullIndices);
      accessor.Remove(static_cast<uint32_t>(i), 1);
    } else {
      RemoveTargetAt(k);
    }
    // Null positions from i on lie behind the removed source and move down by one. Removing source
    // 1 from null positions {1, 3} first drops the 1, then turns 3 into 2.
    CArrayAccessor<uint32_t> accessor(this, __NullIndices);
    for (size_t n = i; n < _nullIndices.size(); ++n) --*accessor.GetElement(static_cast<uint32_t>(n));
    return;
  }
  if (reference == &_targets) {
    if (!Walk([&](size_t, bool, CDataObject* target) { return target == deleted; }, i, k, j)) return;
    RemoveTargetAt(k);
    // Inserting at i keeps the order: with null positions {1, 3}, losing the target of source 2
    // gives {1, 2, 3}.
    CArrayAccessor<uint32_t> accessor(this, __NullIndices);
    const uint32_t at = accessor.Insert(static_cast<uint32_t>(i), 1);
    *accessor.GetElement(at) = static_cast<uint32_t>(j);
  }
}
