#include "objectmodel/RefTarget.h"

#include "objectmodel/DataObject.h"
#include "objectmodel/PooledStorage.h"
#include "objectmodel/RefOwner.h"
#include "objectmodel/RefProxy.h"
#include "objectmodel/ReferenceBase.h"

#include <algorithm>
#include <deque>
#include <new>

CRefTarget* CRefTarget::BuildTarget(CDataObject* object) {
  return new (ss_alloc<CRefTarget>::Storage()) CRefTarget(object);
}

void CRefTarget::Free() {
  this->~CRefTarget();
  ss_alloc<CRefTarget>::Storage().deallocate(this, 1);
}

static void EraseSorted(std::vector<CReferenceBase*>& refs, CReferenceBase* reference) {
  auto it = std::lower_bound(refs.begin(), refs.end(), reference);
  if (it != refs.end() && *it == reference) refs.erase(it);
}

void CRefTarget::UnregisterRef(CRefTarget* target, CReferenceBase* reference) {
  if (!target) return;
  auto it = std::lower_bound(target->_refs.begin(), target->_refs.end(), reference);
  if (it != target->_refs.end() && *it == reference) {
    target->_refs.erase(it);
    ++target->_removals;
    if (reference->HearsValueNotices()) EraseSorted(target->_valueRefs, reference);
    if (reference->HearsHierarchyNotices()) EraseSorted(target->_hierarchyRefs, reference);
  }
  if (target->IsUnused()) target->Free();
}

void CRefTarget::CleanTarget(CRefTarget* target) {
  if (target && target->IsUnused()) target->Free();
}

void CRefTarget::ReleaseUndoHold(CRefTarget* target) {
  if (!target) return;
  if (target->_undoHolds > 0) --target->_undoHolds;
  if (target->IsUnused()) target->Free();
}

void CRefTarget::OnDestroy() {
  if (_object && _object->_refTarget == this) _object->_refTarget = nullptr;
  _object = nullptr;
  if (IsUnused()) Free();
}

void CRefTarget::SetObject(CDataObject* object) {
  _object = object;
  if (object) object->_refTarget = this;
}

// Inserts `reference` into the sorted `refs`. References made one after another mostly come from
// rising addresses (a track's new keys from their pooled storage): those are appended without a
// search.
static void InsertSorted(std::vector<CReferenceBase*>& refs, CReferenceBase* reference) {
  if (refs.empty() || refs.back() < reference)
    refs.push_back(reference);
  else
    refs.insert(std::lower_bound(refs.begin(), refs.end(), reference), reference);
}

void CRefTarget::RegisterRef(CReferenceBase* reference) {
  if (_refs.empty() || _refs.back() < reference) {
    _refs.push_back(reference);
  } else {
    auto it = std::lower_bound(_refs.begin(), _refs.end(), reference);
    if (it != _refs.end() && *it == reference) return;
    _refs.insert(it, reference);
  }
  if (reference->HearsValueNotices()) InsertSorted(_valueRefs, reference);
  if (reference->HearsHierarchyNotices()) InsertSorted(_hierarchyRefs, reference);
}

bool CRefTarget::HasRef(const CReferenceBase* reference) const {
  return std::binary_search(_refs.begin(), _refs.end(), const_cast<CReferenceBase*>(reference));
}

// Owners may clear or drop references while being told, and the target may then lose its last
// reference: the walk goes over a copy, skips references that left meanwhile, and the target is
// kept alive (held) until the walk ends.
// The copy goes into a scratch vector of the walk's nesting depth (owners told may start walks of
// other targets), and a reference is looked up again only when some reference left meanwhile:
// value notices run for every accessor, on targets that many keys may reference.
template <class F>
void CRefTarget::ForEachRef(const std::vector<CReferenceBase*>& refs, F&& tell) {
  if (refs.empty()) return;
  static thread_local std::deque<std::vector<CReferenceBase*>> t_copies;
  static thread_local size_t t_depth = 0;
  struct Nesting {
    Nesting() { ++t_depth; }
    ~Nesting() { --t_depth; }
  } nesting;
  if (t_copies.size() < t_depth) t_copies.emplace_back();
  std::vector<CReferenceBase*>& copy = t_copies[t_depth - 1];
  copy.assign(refs.begin(), refs.end());
  const uint32_t removals = _removals;
  const bool wasHeld = _held;
  _held = true;
  for (CReferenceBase* reference : copy)
    if (_removals == removals || HasRef(reference)) tell(reference);
  _held = wasHeld;
  if (IsUnused()) Free();
}

void CRefTarget::NotifyPreDeletion() {
  CDataObject* object = _object;
  ForEachRef(_refs, [object](CReferenceBase* reference) {
    if (CRefOwner* owner = reference->GetOwner()) owner->OnPreRefDeleted(reference, object);
  });
}

void CRefTarget::NotifyDeletion() {
  CDataObject* object = _object;
  ForEachRef(_refs, [object](CReferenceBase* reference) {
    if (CRefOwner* owner = reference->GetOwner()) owner->OnRefDeleted(reference, object);
  });
}

// Tells the reference's owner, then the owners of the proxies attached to it; stops as soon as the
// reference left the target (it may have been destroyed by an owner) and skips detached proxies.
template <class F>
static void TellOwnerAndProxies(const CRefTarget& target, CReferenceBase* reference, F&& tell) {
  if (CRefOwner* owner = reference->GetOwner()) tell(owner);
  if (!reference->HasProxies() || !target.HasRef(reference)) return;
  for (CRefProxyBase* proxy : reference->GetProxies()) {
    if (!target.HasRef(reference)) return;
    if (!reference->HasProxy(proxy)) continue;
    if (CRefOwner* owner = proxy->GetOwner()) tell(owner);
  }
}

void CRefTarget::NotifyHierarchyChanged(CDataObject* moved) {
  CDataObject* object = _object;
  ForEachRef(_hierarchyRefs, [this, object, moved](CReferenceBase* reference) {
    TellOwnerAndProxies(*this, reference,
                        [&](CRefOwner* owner) { owner->OnHierarchyChanged(object, moved); });
  });
}

void CRefTarget::NotifyValueChanged(const CAtom& name) {
  CDataObject* object = _object;
  ForEachRef(_valueRefs, [this, object, &name](CReferenceBase* reference) {
    TellOwnerAndProxies(*this, reference, [&](CRefOwner* owner) { owner->OnRefValueChanged(object, name); });
  });
}

void CRefTarget::NotifyValueAccessed(const CAtom& name) {
  CDataObject* object = _object;
  ForEachRef(_valueRefs, [this, object, &name](CReferenceBase* reference) {
    TellOwnerAndProxies(*this, reference, [&](CRefOwner* owner) { owner->OnRefValueAccessed(object, name); });
  });
}
