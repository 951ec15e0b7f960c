#pragma once

#include "objectmodel/ReferenceBase.h"

#include <cstddef>

class CRefTarget;

// A reference to at most one data object (untyped part of CReference<T>).
class CReferenceSingleBase : public CReferenceBase {
 public:
  explicit CReferenceSingleBase(CRefOwner* owner = nullptr, ValueNotices valueNotices = ValueNotices::Heard,
                                HierarchyNotices hierarchyNotices = HierarchyNotices::Heard)
      : CReferenceBase(owner, valueNotices, hierarchyNotices) {}
  // Same owner and same target as `other`; no proxies.
  CReferenceSingleBase(const CReferenceSingleBase& other);
  CReferenceSingleBase& operator=(const CReferenceSingleBase&) = delete;
  // Leaves the target; the proxies are detached without notice.
  ~CReferenceSingleBase() override;

  // Binds to `object` (null empties the reference). The object's target is built when it has none.
  // Binding to the current target, or emptying an empty reference, changes nothing and sends no
  // notice; otherwise the proxies' owners hear OnProxyTargetChanged.
  void Assign(CDataObject* object);
  // Binds to `target` itself (copies of references bind to the same target even when its object
  // was destroyed). Same notices as Assign.
  void AssignTarget(CRefTarget* target);
  void Clear() override;
  // Re-targets to the mapped object when the target's object is a key of `map`.
  void ReplaceRefs(const CDataObjectMap& map) override;

  // The referenced object, or null (no target, or the object was destroyed).
  CDataObject* GetObject() const;
  CRefTarget* GetTarget() const { return _target; }
  // For stream readers that bind references after a whole hierarchy is read: the slot that
  // receives the target. Whoever fills it also enters the reference in the target's set.
  CRefTarget** GetTargetSlot() { return &_target; }

 private:
  CRefTarget* _target = nullptr;
};

// A weak reference to a data object of class T (or derived). Registered as a member with
// CMemberRefStructAtom<CReference<T>>; its value yields null once the object is destroyed.
template <class T>
class CReference : public CReferenceSingleBase {
 public:
  using TargetType = T;

  explicit CReference(CRefOwner* owner = nullptr, ValueNotices valueNotices = ValueNotices::Heard,
                      HierarchyNotices hierarchyNotices = HierarchyNotices::Heard)
      : CReferenceSingleBase(owner, valueNotices, hierarchyNotices) {}
  CReference(const CReference& other) = default;
  // Binds to the same target as `other` (this reference keeps its owner and proxies).
  CReference& operator=(const CReference& other) {
    AssignTarget(other.GetTarget());
    return *this;
  }
  CReference& operator=(T* object) {
    Assign(object);
    return *this;
  }
  CReference& operator=(std::nullptr_t) {
    Assign(nullptr);
    return *this;
  }

  T* Get() const { return static_cast<T*>(GetObject()); }
  operator T*() const { return Get(); }
  T* operator->() const { return Get(); }
};
