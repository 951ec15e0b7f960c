#include "animation/KeyBase.h"

#include "objectmodel/AccessorStatic.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/SmartPointerSerializer.h"

POM_SMART_STRUCT_ROOT_CLASS(CKeyBase);
POM_SMART_POINTER_SERIALIZER(CKeyBase, "Key");

CKeyBase::~CKeyBase() = default;

CSmartStructRegBase* CKeyBase::SmartStructRegVirtual() const {
  return SmartStructReg();
}

CKeyBase* CKeyBase::CreateCopy() const {
  const CSmartStructRegBase* registration = SmartStructRegVirtual();
  auto* copy = static_cast<CKeyBase*>(registration->CreateValue());
  copy->_keyId = _keyId;
  // Member by member through the layouts, so that every derived key class copies its own members
  // (references are re-bound to the same targets) without an assignment of its own.
  for (const CSmartStructRegBase* level = registration; level; level = level->GetParent())
    for (const CMemberAtomBase* member : level->GetOwnMembers())
      if (const CAccessorStaticBase* accessor = member->GetAccessorStatic())
        accessor->Copy(member->GetPtr(static_cast<void*>(copy)),
                       member->GetPtr(static_cast<const void*>(this)));
  return copy;
}
