#pragma once

#include "objectmodel/SerializerT.h"
#include "objectmodel/SmartPointer.h"

#include <QString>

#include <vector>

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

// std::vector<CSmartPointer<T>>, stored as "vector<name>" as any vector: a 32-bit count, then the
// pointers one by one. Before a read replaces the elements it drops the pending reference
// bindings of their pointees, so that a damaged file that stores the member twice cannot leave
// the stream binding references inside pointees that a shorter second value destroyed.
template <class T>
class CSerializerSmartPointerVector : public CSerializerStaticBaseT<std::vector<CSmartPointer<T>>> {
 public:
  // The serializer of the vector, made on first use; the element's serializer must exist.
  static CSerializerStaticBase* Get() {
    if (auto* found = CSerializerStaticBase::GetSerializerStaticByType(
            CTypeAtom<std::vector<CSmartPointer<T>>>::GetAtom()))
      return found;
    return new CSerializerSmartPointerVector<T>;
  }

  void WriteValue(const std::vector<CSmartPointer<T>>& value, CStream& stream) const override {
    stream.WriteRaw(static_cast<uint32_t>(value.size()));
    for (const CSmartPointer<T>& element : value) _element->Write(&element, stream);
  }
  void ReadValue(std::vector<CSmartPointer<T>>& value, CStream& stream) const override {
    CStream::CNesting nesting(stream);
    uint32_t count = 0;
    stream.ReadRaw(count);
    // An element is at least its class atom.
    stream.CheckAvailable(count, 4);
    for (CSmartPointer<T>& element : value)
      if (T* pointee = element.Get())
        smartpointer::ForgetPendingReads(stream, *pointee->SmartStructRegVirtual(), pointee);
    value.clear();
    value.resize(count);
    for (CSmartPointer<T>& element : value) _element->Read(&element, stream);
  }
  void Skip(CStream& stream) const override {
    std::vector<CSmartPointer<T>> scratch;
    ReadValue(scratch, stream);
    for (CSmartPointer<T>& element : scratch)
      if (T* pointee = element.Get())
        smartpointer::ForgetPendingReads(stream, *pointee->SmartStructRegVirtual(), pointee);
  }
  void UpdateSmartStructs(CStream&) const override {}
  void Release() override { delete this; }

 private:
  CSerializerSmartPointerVector()
      : _element(CSerializerStaticBase::GetSerializerStaticByType(CTypeAtom<CSmartPointer<T>>::GetAtom())) {
    this->SetNameAtom(CAtom(QStringLiteral("vector<%1>").arg(_element->GetNameAtom().GetName())));
  }
  CSerializerStaticBase* _element;
};

// Makes the serializers of CSmartPointer<T> stored as `name`, and of vectors of them, during
// static initialisation; goes in the source file of T's registration.
#define POM_SMART_POINTER_SERIALIZER(T, name)                                                               \
  static CSerializerStaticBase* const s_smartPointerSerializer_##T = CSerializerSmartPointer<T>::Get(name); \
  static CSerializerStaticBase* const s_smartPointerVectorSerializer_##T =                                  \
      CSerializerSmartPointerVector<T>::Get()
