/*
 * Builds the tree of class layouts and walks it to act on the members of one object. Creation
 * links a layout under its parent or the manager's roots, registration fills it, and completion
 * passes inherited names and the reference flag down to the children. The per-object walks run the
 * other way: each recurses to the parent layout, then loops over its own members, so ancestors'
 * members are handled first.
 */
#include "objectmodel/DataObjectContentReg.h"

#include "objectmodel/AccessorStatic.h"
#include "objectmodel/DataObject.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/MemberAtom.h"
#include "objectmodel/PooledStorage.h"
#include "objectmodel/ReferenceBase.h"

#include <algorithm>
#include <new>

CDataObjectContentReg::CDataObjectContentReg(const CAtom& classAtom, CDataObjectContentReg* parent)
    : CMemberLayout(classAtom, parent) {}

CDataObjectContentReg* CDataObjectContentReg::Create(const CAtom& classAtom, CDataObjectContentReg* parent) {
  auto* layout = new (ss_alloc<CDataObjectContentReg>::Storage()) CDataObjectContentReg(classAtom, parent);
  if (parent)
    parent->_children.push_back(layout);
  else
    CDataObjectContentRegManager::Get()->AddRoot(layout);
  return layout;
}

void CDataObjectContentReg::Destroy(CDataObjectContentReg* layout) {
  // Children go first, while the list holding them still exists. The parent's list keeps its
  // pointer to this layout, so destruction has to start at a root.
  for (CDataObjectContentReg* child : layout->_children) Destroy(child);
  layout->~CDataObjectContentReg();
  ss_alloc<CDataObjectContentReg>::Storage().deallocate(layout, 1);
}

CDataObjectContentReg* CDataObjectContentReg::FindChild(const CAtom& classAtom) const {
  for (CDataObjectContentReg* child : _children)
    if (child->GetTypeAtom() == classAtom) return child;
  return nullptr;
}

void CDataObjectContentReg::RegisterMember(CMemberAtomBase& member) {
  // The accessor is bound first because the reference test below reads it.
  member.InitAccessorStatic();
  // A member with only some of these flags still gets a serializer.
  if (!member.HasAllFlags(CMemberAtomBase::FlagsWithoutSerializer)) member.InitSerializer();
  AppendMember(member);
  if (member.GetAccessorStatic() && member.GetAccessorStatic()->IsReferenceKind())
    _hasReferenceMembers = true;
}

void CDataObjectContentReg::OnAfterRegisterMember() {
  MergeParentMembers();
  // The parent's flag is final here, since a parent completes this step before visiting its
  // children.
  if (GetParent() && GetParent()->_hasReferenceMembers) _hasReferenceMembers = true;
  for (CDataObjectContentReg* child : _children) child->OnAfterRegisterMember();
}

CAtom CDataObjectContentReg::GetMemberNameFromOffset(uint32_t offset) const {
  for (const CDataObjectContentReg* layout = this; layout; layout = layout->GetParent())
    for (const CMemberAtomBase* member : layout->GetOwnMembers())
      if (member->GetOffset() == offset) return member->GetNameAtom();
  return CAtom::NullAtom;
}

void CDataObjectContentReg::CopyData(CDataObjectBase* destination, const CDataObjectBase* source) const {
  if (const CDataObjectContentReg* parent = GetParent()) parent->CopyData(destination, source);
  for (const CMemberAtomBase* member : GetOwnMembers()) {
    // A skipped member keeps the value the destination already had.
    if (member->HasAnyFlag(CMemberAtomBase::FlagNotCopied)) continue;
    member->GetAccessorStatic()->Copy(member->GetPtr(destination), member->GetPtr(source));
  }
}

void CDataObjectContentReg::ClearAllRefs(CDataObjectBase* object) const {
  if (const CDataObjectContentReg* parent = GetParent()) parent->ClearAllRefs(object);
  for (const CMemberAtomBase* member : GetOwnMembers()) {
    const CAccessorStaticBase* accessor = member->GetAccessorStatic();
    if (accessor->IsReferenceKind()) accessor->ClearRefs(member->GetPtr(object));
  }
}

void CDataObjectContentReg::ReplaceRefs(CDataObjectBase* object, const CDataObjectMap& map) const {
  if (const CDataObjectContentReg* parent = GetParent()) parent->ReplaceRefs(object, map);
  for (const CMemberAtomBase* member : GetOwnMembers()) {
    const CAccessorStaticBase* accessor = member->GetAccessorStatic();
    if (accessor->IsReferenceKind()) accessor->ReplaceRefs(member->GetPtr(object), map);
  }
}

void CDataObjectContentReg::BindReferenceOwners(CDataObject* object) const {
  if (const CDataObjectContentReg* parent = GetParent()) parent->BindReferenceOwners(object);
  // Member addresses are resolved from the base pointer, as in the other walks, while the owner
  // set below is the full object.
  CDataObjectBase* base = object;
  for (const CMemberAtomBase* member : GetOwnMembers()) {
    const CAccessorStaticBase* accessor = member->GetAccessorStatic();
    if (!accessor->IsReferenceKind()) continue;
    CReferenceBase* reference = accessor->GetReferenceBase(member->GetPtr(base));
    // An existing owner is kept, so a repeated call leaves bound references unchanged.
    if (!reference->GetOwner()) reference->SetOwner(object);
  }
}

void CDataObjectContentReg::UpdateUnsavedMemberValues(CDataObject* object) const {
  if (const CDataObjectContentReg* parent = GetParent()) parent->UpdateUnsavedMemberValues(object);
  const uint32_t unsavedComputed = CMemberAtomBase::FlagNotStored | CMemberAtomBase::FlagComputed;
  for (const CMemberAtomBase* member : GetOwnMembers()) {
    // Both flags are required; a computed member without FlagNotStored is left alone.
    if (!member->HasAllFlags(unsavedComputed)) continue;
    if (member->HasAnyFlag(CMemberAtomBase::FlagNoUndo))
      object->SetInvalidBits(member->GetValidMask());
    else
      object->UpdateMemberValue(*member);
  }
}

// Unlike the walk after a load, this one does not test FlagNotStored, and it never recomputes.
// Masks repeat after 32 computed members along a parent chain: counter 32 gives 1u << 0, the bit
// of counter 0, so invalidating one member also marks the other.
void CDataObjectContentReg::UpdateNoUndoRedoMemberValues(CDataObject* object) const {
  if (const CDataObjectContentReg* parent = GetParent()) parent->UpdateNoUndoRedoMemberValues(object);
  for (const CMemberAtomBase* member : GetOwnMembers())
    if (member->HasAllFlags(CMemberAtomBase::FlagComputed | CMemberAtomBase::FlagNoUndo))
      object->SetInvalidBits(member->GetValidMask());
}
