#pragma once

#include "objectmodel/SerializerT.h"

#include <QString>

#include <array>

// std::array<T, N>, stored as "Tuple<element name,N>": N elements without a count, as one block
// when the tuple is whole and the element type allows it on the stream, else one by one.
template <class T, size_t N>
class CSerializerTuple : public CSerializerStaticBaseT<std::array<T, N>> {
 public:
  // The serializer of std::array<T, N>, made on first use; T's serializer must exist.
  static CSerializerStaticBase* Get() {
    if (auto* found =
            CSerializerStaticBase::GetSerializerStaticByType(CTypeAtom<std::array<T, N>>::GetAtom()))
      return found;
    return new CSerializerTuple<T, N>;
  }

  bool CanCopyAsBlock(CStream& stream) const override {
    return this->IsWhole() && _element->CanCopyAsBlock(stream);
  }
  bool UpdateWhole() override {
    if (_element->UpdateWhole() && sizeof(std::array<T, N>) == N * _element->GetSize()) this->SetWhole(true);
    return this->IsWhole();
  }
  void WriteValue(const std::array<T, N>& value, CStream& stream) const override {
    if (CanCopyAsBlock(stream)) {
      stream.Write(value.data(), sizeof(value));
      return;
    }
    for (const T& element : value) _element->Write(&element, stream);
  }
  void ReadValue(std::array<T, N>& value, CStream& stream) const override {
    CStream::CNesting nesting(stream);
    if (CanCopyAsBlock(stream)) {
      stream.Read(value.data(), sizeof(value));
      return;
    }
    for (T& element : value) _element->Read(&element, stream);
  }
  void Skip(CStream& stream) const override {
    std::array<T, N> scratch{};
    ReadValue(scratch, stream);
  }
  void UpdateSmartStructs(CStream& stream) const override { _element->UpdateSmartStructs(stream); }
  void Release() override { delete this; }

 private:
  CSerializerTuple() : _element(CSerializerStaticBase::GetSerializerStaticByType(CTypeAtom<T>::GetAtom())) {
    this->SetNameAtom(CAtom(QStringLiteral("Tuple<%1,%2>")
                                .arg(_element->GetNameAtom().GetName())
                                .arg(static_cast<qulonglong>(N))));
    UpdateWhole();
  }
  CSerializerStaticBase* _element;
};
