#pragma once

#include "objectmodel/MemberLayout.h"
#include "objectmodel/PooledStorage.h"

#include <map>
#include <new>

class CStream;

// The layout of a smart struct S (a reflected value type stored inside data objects, such as a
// key): its members, in definition order, and its parent struct's layout. Made on the first call of
// S::SmartStructReg(), entered in CSmartStructRegManager, completed by FinalizeAll. Pooled.
class CSmartStructRegBase : public CMemberLayout {
 public:
  // Enters the layout in CSmartStructRegManager unless a layout of `typeAtom` is there already.
  CSmartStructRegBase(const CAtom& typeAtom, CSmartStructRegBase* parent);

  // A default value of S in pooled storage.
  virtual void* CreateValue() const = 0;
  // A copy of `source` in pooled storage.
  virtual void* CreateCopy(const void* source) const = 0;
  virtual void Free() = 0;
  // Destroys a value made by CreateValue or CreateCopy.
  virtual void DestroyValue(void* value) const = 0;
  // Lets S's serializer decide, once, whether S is whole; answers it (false without serializer).
  virtual bool UpdateWholeFromSerializer() const;

  CSmartStructRegBase* GetParent() const { return static_cast<CSmartStructRegBase*>(GetParentLayoutBase()); }
  const std::vector<CSmartStructRegBase*>& GetChildren() const { return _children; }

  // Binds the member's static accessor and serializer; appends it to the own members and by name.
  void RegisterMember(CMemberAtomBase& member);
  // Merges the parent's members by name, then lets S's serializer decide whether S is whole.
  void OnAfterRegisterMember();
  // True when every member, the parent's first, has a serializer that answers UpdateWhole true
  // and the members' sizes add up to exactly `size`, so that S can be streamed as one block.
  bool IsWhole(uint32_t size) const;

  // Container format (defined with the container-format writer and reader).
  void UpdateSmartStructs(CStream& stream) const;
  void WriteMembers(CStream& stream, const void* value) const;
  void ReadMembers(CStream& stream, void* value) const;

 protected:
  virtual ~CSmartStructRegBase() = default;

 private:
  uint32_t SumMemberSizes(bool& whole) const;
  std::vector<CSmartStructRegBase*> _children;
};

// The layout of smart struct S.
template <class S>
class CSmartStructReg : public CSmartStructRegBase {
 public:
  static CSmartStructReg* Make(CSmartStructRegBase* parent) {
    return new (ss_alloc<CSmartStructReg>::Storage()) CSmartStructReg(parent);
  }

  void* CreateValue() const override { return new (ss_alloc<S>::Storage()) S(); }
  void* CreateCopy(const void* source) const override {
    return new (ss_alloc<S>::Storage()) S(*static_cast<const S*>(source));
  }
  void Free() override {
    this->~CSmartStructReg();
    ss_alloc<CSmartStructReg>::Storage().deallocate(this, 1);
  }
  void DestroyValue(void* value) const override {
    static_cast<S*>(value)->~S();
    ss_alloc<S>::Storage().deallocate(value, 1);
  }

 private:
  explicit CSmartStructReg(CSmartStructRegBase* parent)
      : CSmartStructRegBase(CTypeAtom<S>::GetAtom(), parent) {}
  ~CSmartStructReg() override = default;
};

// The smart-struct layouts, one per type atom, ordered by type atom identifier. Frees them at exit.
class CSmartStructRegManager {
 public:
  static CSmartStructRegManager* Get();
  static CSmartStructRegManager* GetOrNot() { return _Instance; }
  static void Release();

  // Enters `layout` unless a layout of its atom is there; answers whether it was entered.
  bool Add(CSmartStructRegBase* layout);
  // The layout of `typeAtom`, or null.
  CSmartStructRegBase* FindSmartStructReg(const CAtom& typeAtom) const;
  const std::map<CAtom, CSmartStructRegBase*>& GetAll() const { return _layouts; }

  // Container format (defined with the container-format writer and reader).
  void Write(CStream& stream) const;
  void Read(CStream& stream) const;

 private:
  CSmartStructRegManager() = default;
  ~CSmartStructRegManager();
  std::map<CAtom, CSmartStructRegBase*> _layouts;
  static CSmartStructRegManager* _Instance;
};
