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
  // Whether the owner and the proxies of a reference hear the targets' member notices
  // (OnRefValueChanged, OnRefValueAccessed). A reference whose owner does nothing with them is made
  // with Ignored: a target then skips it in those notices, which run for every accessor opened on
  // the target and so cost nothing for targets that many such references name (a track named by
  // each of its keys). Fixed for the reference's life.
  enum class ValueNotices : bool { Heard, Ignored };
  // Whether the owner and the proxies of a reference hear that a target gained or lost a
  // descendant (OnHierarchyChanged). That notice goes to the references of every ancestor of a
  // moved object, for each move: a reference whose owner does nothing with it (a controller list, a
  // track's object, a key's track) is made with Ignored, and a target skips it in that notice.
  // Fixed for the reference's life.
  enum class HierarchyNotices : bool { Heard, Ignored };

  explicit CReferenceBase(CRefOwner* owner = nullptr, ValueNotices valueNotices = ValueNotices::Heard,
                          HierarchyNotices hierarchyNotices = HierarchyNotices::Heard)
      : _owner(owner),
        _hearsValueNotices(valueNotices == ValueNotices::Heard),
        _hearsHierarchyNotices(hierarchyNotices == HierarchyNotices::Heard) {}
  // Copies the owner and which notices are heard, not the proxies.
  CReferenceBase(const CReferenceBase& other)
      : _owner(other._owner),
        _hearsValueNotices(other._hearsValueNotices),
        _hearsHierarchyNotices(other._hearsHierarchyNotices) {}
  CReferenceBase& operator=(const CReferenceBase&) = delete;
  // Detaches the attached proxies without notice (they then follow nothing).
  virtual ~CReferenceBase();

  // Leaves every target.
  virtual void Clear() = 0;
  // Rebinds every target whose object is a key of `map` to the mapped object.
  virtual void ReplaceRefs(const CDataObjectMap& map) = 0;

  CRefOwner* GetOwner() const { return _owner; }
  void SetOwner(CRefOwner* owner) { _owner = owner; }
  bool HearsValueNotices() const { return _hearsValueNotices; }
  bool HearsHierarchyNotices() const { return _hearsHierarchyNotices; }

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
  const bool _hearsValueNotices;
  const bool _hearsHierarchyNotices;
  // Rarely used: allocated with the first proxy.
  std::vector<CRefProxyBase*>* _proxies = nullptr;
};
