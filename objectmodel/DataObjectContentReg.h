#pragma once

#include "objectmodel/MemberLayout.h"

#include <cstdint>
#include <vector>

class CDataObject;
class CDataObjectBase;
class CDataObjectMap;
class CDataObjectRegBase;
class CStream;

// The layout of a data-object class: its member descriptors, its parent's layout and the layouts of
// its direct subclasses. Made on first call of the class's DataObjectContentReg() (parents first),
// filled and completed by CDataObjectContentRegManager::FinalizeAll, destroyed at exit. Pooled.
class CDataObjectContentReg : public CMemberLayout {
 public:
  // A layout in pooled storage. With a parent it enters the parent's children; without one it
  // enters the manager's roots.
  static CDataObjectContentReg* Create(const CAtom& classAtom, CDataObjectContentReg* parent);
  // Destroys the layout and, first, its child layouts.
  static void Destroy(CDataObjectContentReg* layout);

  CDataObjectContentReg* GetParent() const {
    return static_cast<CDataObjectContentReg*>(GetParentLayoutBase());
  }
  const std::vector<CDataObjectContentReg*>& GetChildren() const { return _children; }
  // The direct child layout of `classAtom`, or null.
  CDataObjectContentReg* FindChild(const CAtom& classAtom) const;
  // The class registration made with this layout (set by CDataObjectRegBase).
  CDataObjectRegBase* GetClassReg() const { return _classReg; }

  // Binds the descriptor's static accessor, and its serializer unless it has all the flags of
  // CMemberAtomBase::FlagsWithoutSerializer; appends it to the own members and by name.
  void RegisterMember(CMemberAtomBase& member);
  // Merges the parent's members by name into this layout, then does the same for every child
  // layout, depth first.
  void OnAfterRegisterMember();

  // Name of the member at `offset`, searching own members and then each ancestor's; the empty atom
  // when none.
  CAtom GetMemberNameFromOffset(uint32_t offset) const;
  // True when the class or an ancestor has a reference member.
  bool HasReferenceMembers() const { return _hasReferenceMembers; }

  // Copies every member without CMemberAtomBase::FlagNotCopied from `source` onto `destination`
  // (objects of this class), parent layout first, through the members' static accessors.
  void CopyData(CDataObjectBase* destination, const CDataObjectBase* source) const;
  // Clears every reference member of `object` (parent layout first).
  void ClearAllRefs(CDataObjectBase* object) const;
  // Rebinds every reference member of `object` through `map` (parent layout first).
  void ReplaceRefs(CDataObjectBase* object, const CDataObjectMap& map) const;
  // Gives every reference member of `object` that has no owner the object as owner.
  void BindReferenceOwners(CDataObject* object) const;
  // After a load: recomputes unsaved computed members that undo records (flags 0x04 and 0x08
  // without 0x10) and marks invalid those that it does not (0x04, 0x08 and 0x10).
  void UpdateUnsavedMemberValues(CDataObject* object) const;
  // After undo re-creates an object: marks invalid its computed members that undo does not record.
  void UpdateNoUndoRedoMemberValues(CDataObject* object) const;

  // Container format (defined with the container-format reader and writer): all members of an
  // object through this layout; the tolerant reader with a stored class atom.
  void WriteMembers(CStream& stream, const CDataObjectBase* object) const;
  void ReadMembers(CStream& stream, CDataObjectBase* object) const;
  void ReadMembers(CStream& stream, const CAtom& storedClass, CDataObjectBase* object) const;

 private:
  friend class CDataObjectRegBase;
  friend class CDataObjectContentRegManager;
  CDataObjectContentReg(const CAtom& classAtom, CDataObjectContentReg* parent);
  ~CDataObjectContentReg() = default;

  std::vector<CDataObjectContentReg*> _children;
  CDataObjectRegBase* _classReg = nullptr;
  bool _hasReferenceMembers = false;
};
