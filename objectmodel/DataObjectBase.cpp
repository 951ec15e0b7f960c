/*
 * Forwards whole-object operations to the class layout returned by a virtual call, so the object's
 * dynamic class decides which members take part.
 */
#include "objectmodel/DataObjectBase.h"

#include "objectmodel/DataObjectContentReg.h"
#include "objectmodel/MemberAtom.h"

void CDataObjectBase::Copy(const CDataObjectBase* source) {
  DataObjectContentRegVirtual()->CopyData(this, source);
}

void CDataObjectBase::ClearAllRefs() {
  DataObjectContentRegVirtual()->ClearAllRefs(this);
}

void CDataObjectBase::ReplaceRefs(const CDataObjectMap& map) {
  DataObjectContentRegVirtual()->ReplaceRefs(this, map);
}

CMemberAtomBase* CDataObjectBase::GetMemberData(const CAtom& name) const {
  return DataObjectContentRegVirtual()->GetMemberData(name);
}

void* CDataObjectBase::GetMemberPtr(const CAtom& name) const {
  const CMemberAtomBase* member = GetMemberData(name);
  // The cast drops const, so callers get a writable address even from a const object.
  return member ? member->GetPtr(const_cast<CDataObjectBase*>(this)) : nullptr;
}
