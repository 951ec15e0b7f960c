#pragma once

#include <vector>

class CDataObject;
class CDataObjectMap;
class CRefOwner;
class CRefProxyBase;

// A weak link from a reference owner to data objects. The owner is told of the targets' deletion,
// moves and member changes (CRefOwner); proxies attached to the reference let other holders hear
// of its re-targeting. A reference member of a data object gets the object as owner when the object
// is created through its class registration, unless it was given another owner.
class CReferenceBase {
 public:
  explicit CReferenceBase(CRefOwner* owner = nullptr) : _owner(owner) {}
  // Copies the owner only, not the proxies.
  CReferenceBase(const CReferenceBase& other) : _owner(other._owner) {}
  CReferenceBase& operator=(const CReferenceBase&) = delete;
  // Detaches the attached proxies without notice (they then follow nothing).
  virtual ~CReferenceBase();

  // Leaves every target.
  virtual void Clear() = 0;
  // Rebinds every target whose object is a key of `map` to the mapped object.
  virtual void ReplaceRefs(const CDataObjectMap& map) = 0;

  CRefOwner* GetOwner() const { return _owner; }
  void SetOwner(CRefOwner* owner) { _owner = owner; }

  // Tells the owner of each attached proxy, in order, that the reference was re-targeted.
  void OnTargetChanged();
  bool HasProxies() const { return _proxies && !_proxies->empty(); }
  // The attached proxies, ordered by address (a copy: owners told through them may detach some).
  std::vector<CRefProxyBase*> GetProxies() const;
  bool HasProxy(const CRefProxyBase* proxy) const;

 private:
  friend class CRefProxyBase;
  void AddProxy(CRefProxyBase* proxy);
  void RemoveProxy(CRefProxyBase* proxy);

  CRefOwner* _owner;
  // Rarely used: allocated with the first proxy.
  std::vector<CRefProxyBase*>* _proxies = nullptr;
};
