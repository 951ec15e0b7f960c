#pragma once

class CAtom;
class CDataObject;
class CReferenceBase;
class CRefProxyBase;

// Interface of every holder of references (data objects, controls, managers): it is told when a
// referenced object is about to be deleted, is deleted, gains or loses descendants, or has a member
// changed or opened for writing, and when a reference it follows through a proxy is re-targeted.
// Every hook does nothing by default.
class CRefOwner {
 public:
  virtual ~CRefOwner() = default;

  // `target` is about to be deleted; it is still complete.
  virtual void OnPreRefDeleted(CReferenceBase* reference, CDataObject* target);
  // `target` is being deleted. The owner may clear or drop references while being told.
  virtual void OnRefDeleted(CReferenceBase* reference, CDataObject* target);
  // `object` was attached below `target` or detached from below it.
  virtual void OnHierarchyChanged(CDataObject* target, CDataObject* object);
  // Member `name` of `target` changed.
  virtual void OnRefValueChanged(const CDataObject* target, const CAtom& name);
  // Member `name` of `target` was opened for writing.
  virtual void OnRefValueAccessed(const CDataObject* target, const CAtom& name);
  // A reference followed through `proxy` was re-targeted.
  virtual void OnProxyTargetChanged(const CRefProxyBase* proxy);
};
