/*
 * Keeps the proxies attached to a reference in a vector sorted by address, so that finding, adding
 * and removing one are binary searches and a proxy is held once. A re-targeting walks a copy of
 * that vector and tells the owner of each proxy still attached.
 */
#include "objectmodel/ReferenceBase.h"

#include "objectmodel/RefOwner.h"
#include "objectmodel/RefProxy.h"

#include <algorithm>

CReferenceBase::~CReferenceBase() {
  if (!_proxies) return;
  // A proxy outliving its reference must not reach back into it.
  for (CRefProxyBase* proxy : *_proxies) proxy->_reference = nullptr;
  delete _proxies;
}

void CReferenceBase::OnTargetChanged() {
  if (!HasProxies()) return;
  // A proxy that an owner attaches during this walk is not in the copy, so it is not told in this
  // round.
  for (CRefProxyBase* proxy : GetProxies()) {
    if (!HasProxy(proxy)) continue;  // detached by an owner told before it
    if (CRefOwner* owner = proxy->GetOwner()) owner->OnProxyTargetChanged(proxy);
  }
}

std::vector<CRefProxyBase*> CReferenceBase::GetProxies() const {
  return _proxies ? *_proxies : std::vector<CRefProxyBase*>();
}

bool CReferenceBase::HasProxy(const CRefProxyBase* proxy) const {
  return _proxies &&
         std::binary_search(_proxies->begin(), _proxies->end(), const_cast<CRefProxyBase*>(proxy));
}

void CReferenceBase::AddProxy(CRefProxyBase* proxy) {
  if (!_proxies) _proxies = new std::vector<CRefProxyBase*>;
  auto it = std::lower_bound(_proxies->begin(), _proxies->end(), proxy);
  if (it == _proxies->end() || *it != proxy) _proxies->insert(it, proxy);
}

void CReferenceBase::RemoveProxy(CRefProxyBase* proxy) {
  if (!_proxies) return;
  auto it = std::lower_bound(_proxies->begin(), _proxies->end(), proxy);
  if (it != _proxies->end() && *it == proxy) _proxies->erase(it);
}
