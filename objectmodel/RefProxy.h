#pragma once

class CRefOwner;
class CReferenceBase;

// Lets a holder follow a reference that somebody else owns (the current document, the current
// animation of a manager): every re-target of the reference calls the holder's
// OnProxyTargetChanged(proxy), and the holder hears of hierarchy and member changes of the target
// after the reference's own owner. A proxy outliving its reference simply follows nothing.
class CRefProxyBase {
 public:
  // Attaches to `reference` (once); a null reference follows nothing.
  CRefProxyBase(CRefOwner* owner, CReferenceBase* reference);
  // Copies the owner only; the copy follows nothing.
  CRefProxyBase(const CRefProxyBase& other) : _owner(other._owner) {}
  CRefProxyBase& operator=(const CRefProxyBase&) = delete;
  // Detaches from the followed reference.
  virtual ~CRefProxyBase();

  // Detaches from `reference`, if attached to it.
  void Unregister(CReferenceBase* reference);
  CRefOwner* GetOwner() const { return _owner; }
  CReferenceBase* GetFollowedReference() const { return _reference; }

 private:
  friend class CReferenceBase;
  CRefOwner* _owner;
  CReferenceBase* _reference = nullptr;
};

// A proxy following a reference of type R (CReference<T>).
template <class R>
class CRefProxy : public CRefProxyBase {
 public:
  CRefProxy(CRefOwner* owner, R* reference) : CRefProxyBase(owner, reference) {}
  CRefProxy(const CRefProxy& other) = default;

  R* GetReference() const { return static_cast<R*>(GetFollowedReference()); }
  // The followed reference's object, or null.
  auto Get() const -> decltype(static_cast<R*>(nullptr)->Get()) {
    R* reference = GetReference();
    return reference ? reference->Get() : nullptr;
  }
};
