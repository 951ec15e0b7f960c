/*
 * Binds a reference to an object's shared target and keeps the target's set in step: rebinding
 * goes through AssignTarget, while copying and destruction register and unregister directly.
 */
#include "objectmodel/Reference.h"

#include "objectmodel/DataObject.h"
#include "objectmodel/DataObjectMap.h"
#include "objectmodel/RefTarget.h"

CReferenceSingleBase::CReferenceSingleBase(const CReferenceSingleBase& other)
    : CReferenceBase(other), _target(other._target) {
  if (_target) _target->RegisterRef(this);
}

CReferenceSingleBase::~CReferenceSingleBase() {
  CRefTarget* target = _target;
  _target = nullptr;
  CRefTarget::UnregisterRef(target, this);
}

void CReferenceSingleBase::Assign(CDataObject* object) {
  AssignTarget(object ? object->GetOrBuildRefTarget() : nullptr);
}

void CReferenceSingleBase::AssignTarget(CRefTarget* target) {
  // Without this return, RegisterRef would find the reference already entered and UnregisterRef
  // would then remove it, leaving _target set but unregistered.
  if (target == _target) return;
  CRefTarget* old = _target;
  _target = target;
  if (target) target->RegisterRef(this);
  // Leaving the old target last: it may be freed, and `target` could not be it.
  CRefTarget::UnregisterRef(old, this);
  OnTargetChanged();
}

void CReferenceSingleBase::Clear() {
  AssignTarget(nullptr);
}

void CReferenceSingleBase::ReplaceRefs(const CDataObjectMap& map) {
  if (!_target || !_target->GetObject()) return;
  auto it = map.find(_target->GetObject());
  // A key mapped to null empties the reference; an unmapped object keeps it bound.
  if (it != map.end()) Assign(it->second);
}

CDataObject* CReferenceSingleBase::GetObject() const {
  return _target ? _target->GetObject() : nullptr;
}
