#pragma once

#include "objectmodel/DataObject.h"
#include "objectmodel/MemberAtom.h"

class CArrayElementOps;
class CArrayElementsRecord;
class CChunk;

// Scoped write access to one member of one data object. Open it, change the member in place, let
// it close at the end of the scope: one accessor per member change.
//
// Opening, for an object in a document that is neither added in the open undo step nor being
// destroyed: the object's MemberAccessed runs; then, for a member with a serializer, either the
// undo manager records the member (undoable member, undo not suspended; the change is then reported
// when the undo step closes), or the accessor keeps the serialized old value (member with flag 0x10,
// or a document whose undo is suspended, such as the preferences). Always, last: a stale computed
// member is no longer considered stale-pending (flag 0x10: the writer supplies a fresh value).
//
// Closing, when an old value was kept: the new value is serialized and, when the bytes differ, the
// object's MemberChange(name, old bytes) runs. Writes outside any document report nothing.
//
// An accessor of an array member opened with element operations (CArrayElementsAccessor) asks the
// undo manager for a record of single elements instead of the whole value; it then reports every
// change of the array to that record (GetElementsRecord), and writers report in-place writes.
class CAccessorBase {
 public:
  CAccessorBase(CDataObject* object, const CMemberAtomBase& member,
                const CArrayElementOps* elementOps = nullptr)
      : _object(object), _member(&member) {
    if (object->IsInDocument() && !(object->GetObjectFlags() & (CDataObject::ObjectFlagAddedInOpenStep |
                                                                CDataObject::ObjectFlagBeingDestroyed)))
      Open(elementOps);
    ClearStaleState();
  }
  ~CAccessorBase() {
    if (_oldValue) Close();
    if (_member == &CDataObject::__Name) _object->OnNameWritten();
  }
  CAccessorBase(const CAccessorBase&) = delete;
  CAccessorBase& operator=(const CAccessorBase&) = delete;

  CDataObject* GetObject() const { return _object; }
  const CMemberAtomBase& GetMember() const { return *_member; }
  // Address of the member's value in the object.
  void* GetValuePtr() const { return _member->GetPtr(static_cast<CDataObjectBase*>(_object)); }

 protected:
  // The undo step's record of single elements of the member, or null (the member is recorded whole,
  // or not at all). Valid while the accessor is open.
  CArrayElementsRecord* GetElementsRecord() const { return _elements; }

 private:
  void Open(const CArrayElementOps* elementOps);
  void Close();
  void ClearStaleState() {
    const uint32_t bit = _member->GetValidMask();
    if (!(_object->GetInvalidMask() & bit)) return;
    if (_member->HasAnyFlag(CMemberAtomBase::FlagNoUndo))
      _object->ClearInvalidBits(bit);
    else
      _object->ClearPendingUpdateBits(bit);
  }

  CDataObject* _object;
  const CMemberAtomBase* _member;
  CChunk* _oldValue = nullptr;
  CArrayElementsRecord* _elements = nullptr;
};

// Typed accessor: `Value()` is the member's value, of the descriptor's value type.
//   CAccessor accessor(folder, CDummy::__Opened);
//   accessor.Value() = true;
template <class Descriptor>
class CAccessor : public CAccessorBase {
 public:
  using ValueType = typename Descriptor::ValueType;
  CAccessor(CDataObject* object, const Descriptor& member) : CAccessorBase(object, member) {}
  ValueType& Value() const { return *static_cast<ValueType*>(GetValuePtr()); }
};

// Writes `value` into `member` of `object` through an accessor.
template <class Descriptor, class V>
void SetMemberValue(CDataObject* object, const Descriptor& member, V&& value) {
  CAccessor<Descriptor> accessor(object, member);
  accessor.Value() = std::forward<V>(value);
}
