/*
 * Builds the common part of a member descriptor and queues it for later binding.
 */
#include "objectmodel/MemberAtom.h"

#include "objectmodel/DataObjectContentRegManager.h"

CMemberAtomBase::CMemberAtomBase(const char* name, uint32_t flags, uint32_t offset,
                                 CDataObjectOrSmartStructRegAtomBase* owner)
    : CAtom(name), _flags(flags), _offset(offset), _owner(owner) {
  // The derived constructor has not run yet, so the pure virtual binding must wait.
  CDataObjectContentRegManager::Get()->AddWaitingMember(this, owner);
}

CMemberAtomBase::~CMemberAtomBase() = default;
