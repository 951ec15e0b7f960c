/*
 * Enters a proxy at the reference it follows and takes it out again.
 */
#include "objectmodel/RefProxy.h"

#include "objectmodel/ReferenceBase.h"

CRefProxyBase::CRefProxyBase(CRefOwner* owner, CReferenceBase* reference)
    : _owner(owner), _reference(reference) {
  if (reference) reference->AddProxy(this);
}

CRefProxyBase::~CRefProxyBase() {
  if (_reference) _reference->RemoveProxy(this);
}

void CRefProxyBase::Unregister(CReferenceBase* reference) {
  if (!reference) return;
  reference->RemoveProxy(this);
  // Forgotten here, so that the destructor does not detach a second time.
  if (reference == _reference) _reference = nullptr;
}
