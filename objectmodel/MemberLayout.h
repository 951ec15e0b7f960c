#pragma once

#include "objectmodel/Atom.h"

#include <cstdint>
#include <vector>

class CMemberAtomBase;

// What class layouts and smart-struct layouts share: the type atom, the parent layout, the child
// layouts, the members the class declares itself (in definition order, which is the order in which
// members are written and copied) and every member by name, own and inherited, where a class's own
// member hides an inherited one of the same name.
class CMemberLayout {
 public:
  CMemberLayout(const CMemberLayout&) = delete;
  CMemberLayout& operator=(const CMemberLayout&) = delete;

  const CAtom& GetTypeAtom() const { return _typeAtom; }
  const std::vector<CMemberAtomBase*>& GetOwnMembers() const { return _ownMembers; }
  // Own and inherited members ordered by name atom identifier (complete after FinalizeAll).
  const std::vector<CMemberAtomBase*>& GetAllMembersByName() const { return _allByName; }
  // The descriptor of `name` among own and inherited members, or null. One binary search.
  CMemberAtomBase* GetMemberData(const CAtom& name) const;
  // Flags of member `name`, 0 when there is no such member.
  uint32_t GetFlags(const CAtom& name) const;

 protected:
  CMemberLayout(const CAtom& typeAtom, CMemberLayout* parent) : _typeAtom(typeAtom), _parentLayout(parent) {}
  ~CMemberLayout() = default;

  // Appends to the own members; enters by name unless a member of that name is there.
  void AppendMember(CMemberAtomBase& member);
  // Enters the parent's members by name (entries already present keep their descriptor).
  void MergeParentMembers();
  CMemberLayout* GetParentLayoutBase() const { return _parentLayout; }

 private:
  bool InsertByName(CMemberAtomBase* member);

  CAtom _typeAtom;
  CMemberLayout* _parentLayout;
  std::vector<CMemberAtomBase*> _ownMembers;
  std::vector<CMemberAtomBase*> _allByName;
};
