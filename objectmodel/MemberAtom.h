#pragma once

#include "objectmodel/Atom.h"

#include <cstdint>
#include <vector>

class CAccessorStaticBase;
class CDataObjectOrSmartStructRegAtomBase;
class CSerializerStaticBase;
template <class T>
class CReference;
template <class T>
class CReferenceArray;

// Descriptor of one registered member of a data-object class or smart struct: its name (the atom),
// flags, place in the object, the serializer of its type and the static accessor that copies,
// constructs, destroys and rebinds its values. Descriptors are static members of their class,
// named by two underscores and the member name (CDataObject::__Name), defined with POM_MEMBER
// (DataObjectRegistration.h). They only record themselves during static initialisation; the
// accessor, the serializer and the valid mask are bound by CDataObjectContentRegManager::FinalizeAll.
class CMemberAtomBase : public CAtom {
 public:
  // Member flags.
  enum : uint32_t {
    // A change is not a modification of the document (view state).
    FlagNotModification = 0x01,
    // Not stored in files; still carried by undo records unless FlagNoUndo holds.
    FlagNotStored = 0x04,
    // Computed: has a valid-mask bit, recomputed by the object's UpdateMemberValue.
    FlagComputed = 0x08,
    // Not recorded for undo: accessors compare old and new values themselves.
    FlagNoUndo = 0x10,
    // With FlagNoUndo: still written to and read from undo records.
    FlagKeptInUndoRecords = 0x20,
    // Not copied by CopyData.
    FlagNotCopied = 0x40,
  };
  // A member with these three flags (a cache neither saved, nor undone, nor streamed) gets no
  // serializer.
  static constexpr uint32_t FlagsWithoutSerializer = FlagNotStored | FlagComputed | FlagNoUndo;

  // Allocates the name atom and waits in the content-registration manager until FinalizeAll.
  // `offset` is the member's place from the start of the owning object (the start of the class's
  // CDataObjectBase part for data objects, of the struct for smart structs).
  CMemberAtomBase(const char* name, uint32_t flags, uint32_t offset,
                  CDataObjectOrSmartStructRegAtomBase* owner);
  CMemberAtomBase(const CMemberAtomBase&) = delete;
  CMemberAtomBase& operator=(const CMemberAtomBase&) = delete;
  virtual ~CMemberAtomBase();

  // Bind the static accessor and the serializer of the member's value type (run at completion).
  virtual void InitAccessorStatic() = 0;
  virtual void InitSerializer() = 0;
  // Type atom of the member's value type.
  virtual const CAtom& GetValueTypeAtom() const = 0;

  const CAtom& GetNameAtom() const { return *this; }
  uint32_t GetFlags() const { return _flags; }
  bool HasAnyFlag(uint32_t flags) const { return (_flags & flags) != 0; }
  bool HasAllFlags(uint32_t flags) const { return (_flags & flags) == flags; }
  uint32_t GetOffset() const { return _offset; }
  // One bit for computed members (assigned at completion), 0 for the others.
  uint32_t GetValidMask() const { return _validMask; }
  // Null before completion.
  CAccessorStaticBase* GetAccessorStatic() const { return _accessorStatic; }
  // Null before completion, for members with FlagsWithoutSerializer, and for value types without a
  // registered serializer (the registry census reports those).
  CSerializerStaticBase* GetSerializer() const { return _serializer; }
  CDataObjectOrSmartStructRegAtomBase* GetOwner() const { return _owner; }

  // Address of the member's value in `object` (the CDataObjectBase part of a data object, or a
  // smart-struct value).
  void* GetPtr(void* object) const { return static_cast<char*>(object) + _offset; }
  const void* GetPtr(const void* object) const { return static_cast<const char*>(object) + _offset; }

 protected:
  void SetAccessorStatic(CAccessorStaticBase* accessor) { _accessorStatic = accessor; }
  void SetSerializer(CSerializerStaticBase* serializer) { _serializer = serializer; }

 private:
  friend class CDataObjectContentRegManager;
  friend class CMemberLayout;

  CAccessorStaticBase* _accessorStatic = nullptr;
  CSerializerStaticBase* _serializer = nullptr;
  uint32_t _flags;
  uint32_t _offset;
  uint32_t _validMask = 0;
  CDataObjectOrSmartStructRegAtomBase* _owner;
};

// The descriptor kinds. Each binds the one static accessor of its value type and kind and the
// serializer of its value type. Their binding operations are defined in MemberAtomBinding.h, which
// the registration blocks include. The last constructor argument (a pointer to the field) only
// checks at compile time that the field has the descriptor's value type.

// The part every descriptor kind shares: the value type V of the member and typed access to it.
template <class V>
class CMemberTypedAtom : public CMemberAtomBase {
 public:
  using ValueType = V;
  const CAtom& GetValueTypeAtom() const override { return CTypeAtom<V>::GetAtom(); }

  V& Value(void* object) const { return *static_cast<V*>(GetPtr(object)); }
  const V& Value(const void* object) const { return *static_cast<const V*>(GetPtr(object)); }

 protected:
  CMemberTypedAtom(const char* name, uint32_t flags, uint32_t offset,
                   CDataObjectOrSmartStructRegAtomBase* owner)
      : CMemberAtomBase(name, flags, offset, owner) {}
};

// A plain value of type T (numbers, atoms, texts, smart structs, maps, fixed arrays).
template <class T>
class CMemberStructAtom : public CMemberTypedAtom<T> {
 public:
  template <class C>
  CMemberStructAtom(const char* name, uint32_t flags, uint32_t offset,
                    CDataObjectOrSmartStructRegAtomBase* owner, T C::*)
      : CMemberTypedAtom<T>(name, flags, offset, owner) {}
  void InitAccessorStatic() override;
  void InitSerializer() override;
};

// A vector of T.
template <class T>
class CMemberArrayStructAtom : public CMemberTypedAtom<std::vector<T>> {
 public:
  using ElementType = T;
  template <class C>
  CMemberArrayStructAtom(const char* name, uint32_t flags, uint32_t offset,
                         CDataObjectOrSmartStructRegAtomBase* owner, std::vector<T> C::*)
      : CMemberTypedAtom<std::vector<T>>(name, flags, offset, owner) {}
  void InitAccessorStatic() override;
  void InitSerializer() override;
};

// A reference; R is CReference<T>.
template <class R>
class CMemberRefStructAtom : public CMemberTypedAtom<R> {
 public:
  template <class C>
  CMemberRefStructAtom(const char* name, uint32_t flags, uint32_t offset,
                       CDataObjectOrSmartStructRegAtomBase* owner, R C::*)
      : CMemberTypedAtom<R>(name, flags, offset, owner) {}
  void InitAccessorStatic() override;
  void InitSerializer() override;
};

// A reference array of T.
template <class T>
class CMemberRefArrayStructAtom : public CMemberTypedAtom<CReferenceArray<T>> {
 public:
  template <class C>
  CMemberRefArrayStructAtom(const char* name, uint32_t flags, uint32_t offset,
                            CDataObjectOrSmartStructRegAtomBase* owner, CReferenceArray<T> C::*)
      : CMemberTypedAtom<CReferenceArray<T>>(name, flags, offset, owner) {}
  void InitAccessorStatic() override;
  void InitSerializer() override;
};
