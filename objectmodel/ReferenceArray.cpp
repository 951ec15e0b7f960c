/*
 * Keeps an ordered list of target pointers in step with the reference set that each target holds.
 * Edits change the slots first and leave the dropped targets afterwards, because leaving a target
 * looks through the slots for another holder. Edits end with a notice to the attached proxies,
 * while ReleaseAll stays silent so that the destructor and stream readers can use it.
 */
#include "objectmodel/ReferenceArray.h"

#include "objectmodel/DataObject.h"
#include "objectmodel/DataObjectMap.h"
#include "objectmodel/RefTarget.h"

#include <algorithm>

CReferenceArrayBase::CReferenceArrayBase(const CReferenceArrayBase& other)
    : CReferenceBase(other), _targets(other._targets) {
  for (CRefTarget* target : _targets) Enter(target);
}

CReferenceArrayBase::~CReferenceArrayBase() {
  ReleaseAll();
}

CDataObject* CReferenceArrayBase::GetObjectAt(size_t index) const {
  CRefTarget* target = _targets[index];
  return target ? target->GetObject() : nullptr;
}

int64_t CReferenceArrayBase::IndexOf(const CDataObject* object) const {
  // Null is answered here because a slot whose target has lost its object would otherwise compare
  // equal to it.
  if (!object) return -1;
  for (size_t i = 0; i < _targets.size(); ++i)
    if (_targets[i] && _targets[i]->GetObject() == object) return static_cast<int64_t>(i);
  return -1;
}

void CReferenceArrayBase::Enter(CRefTarget* target) {
  if (target) target->RegisterRef(this);
}

void CReferenceArrayBase::LeaveUnlessHeld(CRefTarget* target) {
  // The caller must already have taken the element out of _targets, or the search finds that very
  // element and the target is not left.
  if (!target || std::find(_targets.begin(), _targets.end(), target) != _targets.end()) return;
  CRefTarget::UnregisterRef(target, this);
}

size_t CReferenceArrayBase::Insert(size_t index, CDataObject* object) {
  index = std::min(index, _targets.size());
  CRefTarget* target = object ? object->GetOrBuildRefTarget() : nullptr;
  _targets.insert(_targets.begin() + static_cast<std::ptrdiff_t>(index), target);
  Enter(target);
  OnTargetChanged();
  return index;
}

int64_t CReferenceArrayBase::Remove(const CDataObject* object) {
  const int64_t index = IndexOf(object);
  if (index < 0) return -1;
  CRefTarget* target = _targets[static_cast<size_t>(index)];
  _targets.erase(_targets.begin() + index);
  LeaveUnlessHeld(target);
  OnTargetChanged();
  return index;
}

bool CReferenceArrayBase::ReorderRCP(const std::vector<uint32_t>& sources) {
  for (uint32_t source : sources)
    if (source >= _targets.size()) return false;
  std::vector<CRefTarget*> rebuilt;
  rebuilt.reserve(sources.size());
  for (uint32_t source : sources) rebuilt.push_back(_targets[source]);
  const bool changed = rebuilt != _targets;
  std::vector<CRefTarget*> old;
  old.swap(_targets);
  _targets = std::move(rebuilt);
  // With slots {A, B} and sources {1, 1} the slots are now {B, B}: A is left, B is found and kept.
  for (CRefTarget* target : old) LeaveUnlessHeld(target);
  if (changed) OnTargetChanged();
  return true;
}

void CReferenceArrayBase::AssignTargets(const CReferenceArrayBase& other) {
  // Without this test the swap below would empty the list that is about to be copied.
  if (&other == this) return;
  std::vector<CRefTarget*> old;
  old.swap(_targets);
  _targets = other._targets;
  for (CRefTarget* target : _targets) Enter(target);
  // A target in both lists is found in the new slots and stays registered.
  for (CRefTarget* target : old) LeaveUnlessHeld(target);
  OnTargetChanged();
}

void CReferenceArrayBase::Clear() {
  ReleaseAll();
  OnTargetChanged();
}

void CReferenceArrayBase::ReplaceRefs(const CDataObjectMap& map) {
  std::vector<CRefTarget*> replaced;
  for (CRefTarget*& target : _targets) {
    if (!target || !target->GetObject()) continue;
    auto it = map.find(target->GetObject());
    if (it == map.end()) continue;
    // Leaving waits for the end of the loop. With slots {A, B} and a map that swaps their objects,
    // the slots pass through {B, B}, and A would be left although it comes back as {B, A}.
    replaced.push_back(target);
    target = it->second ? it->second->GetOrBuildRefTarget() : nullptr;
    Enter(target);
  }
  for (CRefTarget* target : replaced) LeaveUnlessHeld(target);
  OnTargetChanged();
}

void CReferenceArrayBase::ReleaseAll() {
  std::vector<CRefTarget*> old;
  // The array already reads as empty while its targets are being left.
  old.swap(_targets);
  // Sorting brings equal pointers together so that unique drops the repeats: a target held by
  // three elements is left once.
  std::sort(old.begin(), old.end());
  old.erase(std::unique(old.begin(), old.end()), old.end());
  for (CRefTarget* target : old) CRefTarget::UnregisterRef(target, this);
}
