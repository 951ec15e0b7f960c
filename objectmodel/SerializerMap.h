#pragma once

#include "objectmodel/SerializerT.h"

#include <QString>

#include <map>

// std::map<K, V>, stored as "map<key name,value name>": a 32-bit count, then key and value of
// each entry in ascending key order. Reading empties the map first; a repeated key keeps the last
// value.
template <class K, class V>
class CSerializerMap : public CSerializerStaticBaseT<std::map<K, V>> {
 public:
  // The serializer of std::map<K, V>, made on first use; K's and V's serializers must exist.
  static CSerializerStaticBase* Get() {
    if (auto* found = CSerializerStaticBase::GetSerializerStaticByType(CTypeAtom<std::map<K, V>>::GetAtom()))
      return found;
    return new CSerializerMap<K, V>;
  }

  void WriteValue(const std::map<K, V>& value, CStream& stream) const override {
    stream.WriteRaw(static_cast<uint32_t>(value.size()));
    for (const auto& entry : value) {
      _key->Write(&entry.first, stream);
      _value->Write(&entry.second, stream);
    }
  }
  void ReadValue(std::map<K, V>& value, CStream& stream) const override {
    CStream::CNesting nesting(stream);
    value.clear();
    uint32_t count = 0;
    stream.ReadRaw(count);
    stream.CheckAvailable(count, 2);
    for (uint32_t i = 0; i < count; ++i) {
      K key{};
      V entry{};
      _key->Read(&key, stream);
      _value->Read(&entry, stream);
      value[key] = std::move(entry);
    }
  }
  void Skip(CStream& stream) const override {
    std::map<K, V> scratch;
    ReadValue(scratch, stream);
  }
  void UpdateSmartStructs(CStream& stream) const override {
    _key->UpdateSmartStructs(stream);
    _value->UpdateSmartStructs(stream);
  }
  void Release() override { delete this; }

 private:
  CSerializerMap()
      : _key(CSerializerStaticBase::GetSerializerStaticByType(CTypeAtom<K>::GetAtom())),
        _value(CSerializerStaticBase::GetSerializerStaticByType(CTypeAtom<V>::GetAtom())) {
    this->SetNameAtom(CAtom(
        QStringLiteral("map<%1,%2>").arg(_key->GetNameAtom().GetName(), _value->GetNameAtom().GetName())));
  }
  CSerializerStaticBase* _key;
  CSerializerStaticBase* _value;
};
