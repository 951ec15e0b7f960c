/*
 * Ties a registration to its layout and enters it in the class manager, then answers lookups by
 * type atom and questions of descent.
 */
#include "objectmodel/DataObjectRegBase.h"

#include "objectmodel/ClassRegManager.h"
#include "objectmodel/DataObjectContentReg.h"

CDataObjectRegBase::CDataObjectRegBase(CDataObjectRegBase* parent, CDataObjectContentReg* layout,
                                       const QString& displayName, uint32_t flags, CObjectIcon* icon)
    : _layout(layout), _parent(parent), _displayName(displayName), _flags(flags), _icon(icon) {
  layout->_classReg = this;
  // The derived part is not constructed yet, so Register must not call the pure virtual functions.
  CClassRegManager::Get()->Register(this);
}

CDataObjectRegBase::~CDataObjectRegBase() = default;

CDataObjectRegBase* CDataObjectRegBase::GetDataObjectReg(const CAtom& classAtom) {
  CClassRegManager* manager = CClassRegManager::GetOrNot();
  return manager ? manager->Find(classAtom) : nullptr;
}

// The walk starts at the argument itself, so a registration counts as its own child; null gives
// false.
bool CDataObjectRegBase::IsChild(const CDataObjectRegBase* registration) const {
  for (; registration; registration = registration->_parent)
    if (registration == this) return true;
  return false;
}

const CAtom& CDataObjectRegBase::GetTypeAtom() const {
  return _layout->GetTypeAtom();
}
