#pragma once

#include "objectmodel/Atom.h"
#include "objectmodel/PooledStorage.h"

#include <cstdint>
#include <new>
#include <vector>

class CDataObjectMap;
class CReferenceBase;
template <class T>
class CReferenceArray;

// The per-type object through which class layouts copy, construct, destroy and rebind member values
// of one value type and kind. One instance per (type, kind), made on first use in pooled storage
// and kept by CAccessorStaticManager until exit.
class CAccessorStaticBase {
 public:
  enum EKind : uint32_t {
    KindPlain = 0,
    KindVector = 1,
    KindReference = 2,
    KindReferenceArray = 3,
  };
  static constexpr uint32_t ReferenceKindBit = 0x2;

  CAccessorStaticBase(const CAccessorStaticBase&) = delete;
  CAccessorStaticBase& operator=(const CAccessorStaticBase&) = delete;

  // Copies the value at `source` onto the value at `destination` (references bind to the same
  // target, with the re-target notice).
  virtual void Copy(void* destination, const void* source) const = 0;
  // Constructs a default value in the storage at `value`.
  virtual void Construct(void* value) const = 0;
  // Destroys the value at `value` in place.
  virtual void Destroy(void* value) const = 0;
  // Element count of a vector or reference array; 0 for plain values and references.
  virtual uint32_t GetCount(const void* value) const = 0;
  // Clears the reference(s) at `value`; nothing for plain values and vectors.
  virtual void ClearRefs(void* value) const = 0;
  // Rebinds the reference(s) at `value` through `map`; nothing for plain values and vectors.
  virtual void ReplaceRefs(void* value, const CDataObjectMap& map) const = 0;
  // The reference at `value` as its base, for the reference kinds; null otherwise.
  virtual CReferenceBase* GetReferenceBase(void* value) const = 0;
  // Returns the accessor to pooled storage (at exit).
  virtual void Free() = 0;

  uint32_t GetKind() const { return _kind; }
  bool IsReferenceKind() const { return (_kind & ReferenceKindBit) != 0; }
  // Type atom of the value type (T of vectors and reference arrays, CReference<T> of references).
  const CAtom& GetTypeAtom() const { return _typeAtom; }

  // The static accessor of (type atom, kind), or null.
  static CAccessorStaticBase* GetAccessorStatic(const CAtom& typeAtom, uint32_t kind);

 protected:
  CAccessorStaticBase(uint32_t kind, const CAtom& typeAtom) : _kind(kind), _typeAtom(typeAtom) {}
  virtual ~CAccessorStaticBase() = default;

  // The instance of Derived, made and entered in the manager on first use.
  template <class Derived>
  static Derived* GetOrMake(uint32_t kind, const CAtom& typeAtom) {
    if (CAccessorStaticBase* found = GetAccessorStatic(typeAtom, kind)) return static_cast<Derived*>(found);
    auto* made = new (ss_alloc<Derived>::Storage()) Derived();
    Enter(made);
    return made;
  }
  template <class Derived>
  static void FreeInPool(Derived* accessor) {
    accessor->~Derived();
    ss_alloc<Derived>::Storage().deallocate(accessor, 1);
  }

 private:
  static void Enter(CAccessorStaticBase* accessor);

  uint32_t _kind;
  CAtom _typeAtom;
};

// The set of all static accessors, ordered by type atom and then kind. Frees them at exit.
class CAccessorStaticManager {
 public:
  static CAccessorStaticManager* Get();
  static CAccessorStaticManager* GetOrNot() { return _Instance; }
  static void Release();

  CAccessorStaticBase* Find(const CAtom& typeAtom, uint32_t kind) const;
  void Add(CAccessorStaticBase* accessor);
  size_t GetCount() const { return _accessors.size(); }

 private:
  CAccessorStaticManager() = default;
  ~CAccessorStaticManager();
  // Sorted by (type atom identifier, kind).
  std::vector<CAccessorStaticBase*> _accessors;
  static CAccessorStaticManager* _Instance;
};

// Plain values of T.
template <class T>
class CAccessorStatic : public CAccessorStaticBase {
 public:
  static CAccessorStatic* Get() { return GetOrMake<CAccessorStatic>(KindPlain, CTypeAtom<T>::GetAtom()); }
  CAccessorStatic() : CAccessorStaticBase(KindPlain, CTypeAtom<T>::GetAtom()) {}

  void Copy(void* destination, const void* source) const override {
    *static_cast<T*>(destination) = *static_cast<const T*>(source);
  }
  void Construct(void* value) const override { new (value) T(); }
  void Destroy(void* value) const override { static_cast<T*>(value)->~T(); }
  uint32_t GetCount(const void*) const override { return 0; }
  void ClearRefs(void*) const override {}
  void ReplaceRefs(void*, const CDataObjectMap&) const override {}
  CReferenceBase* GetReferenceBase(void*) const override { return nullptr; }
  void Free() override { FreeInPool(this); }
};

// Vectors of T.
template <class T>
class CAccessorStaticVector : public CAccessorStaticBase {
 public:
  using Value = std::vector<T>;
  static CAccessorStaticVector* Get() {
    return GetOrMake<CAccessorStaticVector>(KindVector, CTypeAtom<T>::GetAtom());
  }
  CAccessorStaticVector() : CAccessorStaticBase(KindVector, CTypeAtom<T>::GetAtom()) {}

  void Copy(void* destination, const void* source) const override {
    *static_cast<Value*>(destination) = *static_cast<const Value*>(source);
  }
  void Construct(void* value) const override { new (value) Value(); }
  void Destroy(void* value) const override { static_cast<Value*>(value)->~Value(); }
  uint32_t GetCount(const void* value) const override {
    return static_cast<uint32_t>(static_cast<const Value*>(value)->size());
  }
  void ClearRefs(void*) const override {}
  void ReplaceRefs(void*, const CDataObjectMap&) const override {}
  CReferenceBase* GetReferenceBase(void*) const override { return nullptr; }
  void Free() override { FreeInPool(this); }
};

// References; R is CReference<T> (Reference.h must be included where this is instantiated).
template <class R>
class CAccessorStaticRef : public CAccessorStaticBase {
 public:
  static CAccessorStaticRef* Get() {
    return GetOrMake<CAccessorStaticRef>(KindReference, CTypeAtom<R>::GetAtom());
  }
  CAccessorStaticRef() : CAccessorStaticBase(KindReference, CTypeAtom<R>::GetAtom()) {}

  void Copy(void* destination, const void* source) const override {
    *static_cast<R*>(destination) = *static_cast<const R*>(source);
  }
  void Construct(void* value) const override { new (value) R(); }
  void Destroy(void* value) const override { static_cast<R*>(value)->~R(); }
  uint32_t GetCount(const void*) const override { return 0; }
  void ClearRefs(void* value) const override { static_cast<R*>(value)->Clear(); }
  void ReplaceRefs(void* value, const CDataObjectMap& map) const override {
    static_cast<R*>(value)->ReplaceRefs(map);
  }
  CReferenceBase* GetReferenceBase(void* value) const override { return static_cast<R*>(value); }
  void Free() override { FreeInPool(this); }
};

// Reference arrays of T (ReferenceArray.h must be included where this is instantiated).
template <class T>
class CAccessorStaticRefVector : public CAccessorStaticBase {
 public:
  using Value = CReferenceArray<T>;
  static CAccessorStaticRefVector* Get() {
    return GetOrMake<CAccessorStaticRefVector>(KindReferenceArray, CTypeAtom<T>::GetAtom());
  }
  CAccessorStaticRefVector() : CAccessorStaticBase(KindReferenceArray, CTypeAtom<T>::GetAtom()) {}

  void Copy(void* destination, const void* source) const override {
    *static_cast<Value*>(destination) = *static_cast<const Value*>(source);
  }
  void Construct(void* value) const override { new (value) Value(); }
  void Destroy(void* value) const override { static_cast<Value*>(value)->~Value(); }
  uint32_t GetCount(const void* value) const override {
    return static_cast<uint32_t>(static_cast<const Value*>(value)->GetCount());
  }
  void ClearRefs(void* value) const override { static_cast<Value*>(value)->Clear(); }
  void ReplaceRefs(void* value, const CDataObjectMap& map) const override {
    static_cast<Value*>(value)->ReplaceRefs(map);
  }
  CReferenceBase* GetReferenceBase(void* value) const override { return static_cast<Value*>(value); }
  void Free() override { FreeInPool(this); }
};
