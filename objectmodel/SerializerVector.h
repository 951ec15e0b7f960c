#pragma once

#include "objectmodel/SerializerT.h"

#include <QString>

#include <vector>

// std::vector<T>, stored as "vector<element name>": a 32-bit count, then the elements, as one
// block of bytes when the element type allows it on the stream, else one by one.
template <class T>
class CSerializerVector : public CSerializerStaticBaseT<std::vector<T>> {
  static_assert(!std::is_same_v<T, bool>, "std::vector<bool> has no element storage");

 public:
  // The serializer of std::vector<T>, made on first use; T's serializer must exist.
  static CSerializerStaticBase* Get() {
    if (auto* found = CSerializerStaticBase::GetSerializerStaticByType(CTypeAtom<std::vector<T>>::GetAtom()))
      return found;
    return new CSerializerVector<T>;
  }

  void WriteValue(const std::vector<T>& value, CStream& stream) const override {
    stream.WriteRaw(static_cast<uint32_t>(value.size()));
    if (_element->CanCopyAsBlock(stream)) {
      stream.Write(value.data(), value.size() * sizeof(T));
      return;
    }
    for (const T& element : value) _element->Write(&element, stream);
  }
  void ReadValue(std::vector<T>& value, CStream& stream) const override {
    CStream::CNesting nesting(stream);
    uint32_t count = 0;
    stream.ReadRaw(count);
    const bool block = _element->CanCopyAsBlock(stream);
    stream.CheckAvailable(count, block ? sizeof(T) : 1);
    value.resize(count);
    if (block) {
      stream.Read(value.data(), value.size() * sizeof(T));
      return;
    }
    for (T& element : value) _element->Read(&element, stream);
  }
  void Skip(CStream& stream) const override {
    std::vector<T> scratch;
    ReadValue(scratch, stream);
  }
  void UpdateSmartStructs(CStream& stream) const override { _element->UpdateSmartStructs(stream); }
  void Release() override { delete this; }

 private:
  CSerializerVector() : _element(CSerializerStaticBase::GetSerializerStaticByType(CTypeAtom<T>::GetAtom())) {
    this->SetNameAtom(CAtom(QStringLiteral("vector<%1>").arg(_element->GetNameAtom().GetName())));
  }
  CSerializerStaticBase* _element;
};
