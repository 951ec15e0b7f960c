#pragma once

#include "objectmodel/SerializerT.h"
#include "objectmodel/SmartPointer.h"

class CSmartStructRegBase;

// The untyped steps of CSerializerSmartPointer, shared by every pointee class.
namespace smartpointer {
// Writes the pointee's class (its registration's type atom; the empty atom for none) and then its
// members. On container files the registration, its parents and the structs of its members enter
// the stream's table of used struct layouts.
void WritePointee(CStream& stream, const CSmartStructRegBase* registration, const void* pointee);
// Reads a stored pointee: its class, then a default value of that class made by its registration,
// then its members. The empty atom answers null. Any other class must be `base` or a class
// registered as derived from it: a stored class that is not a registered smart struct, or one of
// another family, throws std::runtime_error naming `pointerName`, the stored class and `base`
// before anything is created, so that a file never makes the reader create an object of a class
// the pointer cannot hold. A failure while reading the members destroys the new value and throws.
// The caller owns the result.
void* ReadPointee(CStream& stream, const CSmartStructRegBase& base, const char* pointerName);
// Drops the stream's pending bindings of every reference member of the pointee (own and inherited),
// so that destroying a pointee read from `stream` leaves nothing for the stream to bind later.
void ForgetPendingReads(CStream& stream, const CSmartStructRegBase& registration, void* pointee);
}  // namespace smartpointer

// CSmartPointer<T>, stored under a fixed name ("Key", "TangentInfoList"): the pointee's class atom,
// then its members through its class's layout; an empty pointer is the empty atom alone.
//
// Reading first destroys the current pointee, then makes the stored one (ReadPointee): its class
// must be T's or derive from it, else the read fails before anything is created.
template <class T>
class CSerializerSmartPointer : public CSerializerStaticBaseT<CSmartPointer<T>> {
 public:
  // The serializer of CSmartPointer<T> stored as `name`, made on first use.
  static CSerializerStaticBase* Get(const char* name) {
    if (auto* found =
            CSerializerStaticBase::GetSerializerStaticByType(CTypeAtom<CSmartPointer<T>>::GetAtom()))
      return found;
    return new CSerializerSmartPointer<T>(name);
  }

  void WriteValue(const CSmartPointer<T>& value, CStream& stream) const override {
    const T* pointee = value.Get();
    smartpointer::WritePointee(stream, pointee ? pointee->SmartStructRegVirtual() : nullptr, pointee);
  }
  void ReadValue(CSmartPointer<T>& value, CStream& stream) const override {
    CStream::CNesting nesting(stream);
    if (T* old = value.Get()) {
      smartpointer::ForgetPendingReads(stream, *old->SmartStructRegVirtual(), old);
      value.Reset();
    }
    value.Reset(static_cast<T*>(smartpointer::ReadPointee(stream, *T::SmartStructReg(), _pointerName)));
  }
  void Skip(CStream& stream) const override {
    CSmartPointer<T> scratch;
    ReadValue(scratch, stream);
    if (T* pointee = scratch.Get())
      smartpointer::ForgetPendingReads(stream, *pointee->SmartStructRegVirtual(), pointee);
  }
  void Release() override { delete this; }

 private:
  explicit CSerializerSmartPointer(const char* name) : _pointerName(name) { this->SetNameAtom(CAtom(name)); }
  const char* _pointerName;
};

// Makes the serializer of CSmartPointer<T> stored as `name` during static initialisation; goes in
// the source file of T's registration.
#define POM_SMART_POINTER_SERIALIZER(T, name) \
  static CSerializerStaticBase* const s_smartPointerSerializer_##T = CSerializerSmartPointer<T>::Get(name)
