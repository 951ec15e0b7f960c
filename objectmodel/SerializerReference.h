#pragma once

#include "objectmodel/Reference.h"
#include "objectmodel/ReferenceArray.h"
#include "objectmodel/SerializerT.h"

#include <QString>

// CReference<T>, stored as "Reference<type atom name of T>": one 32-bit object index, -1 for none.
// The reference is bound when the stream finalizes its references, and only to an object of
// class T or a class derived from it.
template <class T>
class CSerializerReference : public CSerializerStaticBaseT<CReference<T>> {
 public:
  // The serializer of CReference<T>, made on first use.
  static CSerializerStaticBase* Get() {
    if (auto* found = CSerializerStaticBase::GetSerializerStaticByType(CTypeAtom<CReference<T>>::GetAtom()))
      return found;
    return new CSerializerReference<T>;
  }

  void WriteValue(const CReference<T>& value, CStream& stream) const override {
    stream.WriteRef(value.GetTarget());
  }
  void ReadValue(CReference<T>& value, CStream& stream) const override {
    stream.ForgetPendingReads(&value);
    stream.ReadRefOfClass(&value, value.GetTargetSlot(), T::ClassReg());
  }
  void Skip(CStream& stream) const override { stream.SkipRef(); }
  void Release() override { delete this; }

 private:
  CSerializerReference() {
    this->SetNameAtom(CAtom(QStringLiteral("Reference<%1>").arg(CTypeAtom<T>::GetAtom().GetName())));
  }
};

// CReferenceArray<T>, stored as "RefArray<type atom name of T>": a 32-bit count, then one object
// index per element (-1 for an empty slot). Reading releases the old targets first.
template <class T>
class CSerializerReferenceArray : public CSerializerStaticBaseT<CReferenceArray<T>> {
 public:
  // The serializer of CReferenceArray<T>, made on first use.
  static CSerializerStaticBase* Get() {
    if (auto* found =
            CSerializerStaticBase::GetSerializerStaticByType(CTypeAtom<CReferenceArray<T>>::GetAtom()))
      return found;
    return new CSerializerReferenceArray<T>;
  }

  void WriteValue(const CReferenceArray<T>& value, CStream& stream) const override {
    const auto& targets = value.GetTargetSlots();
    stream.WriteRaw(static_cast<uint32_t>(targets.size()));
    for (CRefTarget* target : targets) stream.WriteRef(target);
  }
  void ReadValue(CReferenceArray<T>& value, CStream& stream) const override {
    uint32_t count = 0;
    stream.ReadRaw(count);
    stream.CheckAvailable(count, 4);
    stream.ForgetPendingReads(&value);
    value.ReleaseAll();
    auto& targets = value.GetTargetSlots();
    targets.assign(count, nullptr);
    for (CRefTarget*& slot : targets) stream.ReadRefOfClass(&value, &slot, T::ClassReg());
  }
  void Skip(CStream& stream) const override {
    uint32_t count = 0;
    stream.ReadRaw(count);
    stream.CheckAvailable(count, 4);
    for (uint32_t i = 0; i < count; ++i) stream.SkipRef();
  }
  void Release() override { delete this; }

 private:
  CSerializerReferenceArray() {
    this->SetNameAtom(CAtom(QStringLiteral("RefArray<%1>").arg(CTypeAtom<T>::GetAtom().GetName())));
  }
};
