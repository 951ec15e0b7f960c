/*
 * Keeps a class's members in two vectors, one in definition order and one sorted by name
 * identifier for binary search. Own members must be entered before the parent's are merged,
 * because the first entry of a name wins.
 */
#include "objectmodel/MemberLayout.h"

#include "objectmodel/MemberAtom.h"

#include <algorithm>

namespace {
bool ByNameAtom(const CMemberAtomBase* member, uint32_t id) {
  return member->GetId() < id;
}
}  // namespace

CMemberAtomBase* CMemberLayout::GetMemberData(const CAtom& name) const {
  auto it = std::lower_bound(_allByName.begin(), _allByName.end(), name.GetId(), ByNameAtom);
  // The search may stop at a larger identifier: looking for 5 in {3, 8} lands on 8, which gives
  // null.
  return it != _allByName.end() && (*it)->GetId() == name.GetId() ? *it : nullptr;
}

uint32_t CMemberLayout::GetFlags(const CAtom& name) const {
  const CMemberAtomBase* member = GetMemberData(name);
  return member ? member->GetFlags() : 0;
}

bool CMemberLayout::InsertByName(CMemberAtomBase* member) {
  auto it = std::lower_bound(_allByName.begin(), _allByName.end(), member->GetId(), ByNameAtom);
  if (it != _allByName.end() && (*it)->GetId() == member->GetId()) return false;
  _allByName.insert(it, member);
  return true;
}

void CMemberLayout::AppendMember(CMemberAtomBase& member) {
  if (std::find(_ownMembers.begin(), _ownMembers.end(), &member) != _ownMembers.end()) return;
  _ownMembers.push_back(&member);
  InsertByName(&member);
}

void CMemberLayout::MergeParentMembers() {
  if (!_parentLayout) return;
  // Only the direct parent is read, so it must have merged its own parent first.
  for (CMemberAtomBase* member : _parentLayout->_allByName) InsertByName(member);
}
