#pragma once

#include "objectmodel/SerializerT.h"
#include "objectmodel/SmartStructReg.h"

#include <QString>

// Checks on a reading stream whether struct values of `layout` may come as blocks: the stream
// holds stored layouts and each of the struct's layouts, its parents' included, is marked
// identical to the present one. Streams without stored layouts (undo records) always may.
bool SmartStructStoredLayoutsIdentical(CStream& stream, const CSmartStructRegBase& layout);

// A smart struct S, stored under its own name: its members through its layout, parent layout first,
// with no count and no length.
template <class S>
class CSerializerSmartStruct : public CSerializerStaticBaseT<S> {
 public:
  // The serializer of S, made on first use. `name` is the stored name; by default the struct's
  // class name.
  static CSerializerStaticBase* Get(const char* name = nullptr) {
    if (auto* found = CSerializerStaticBase::GetSerializerStaticByType(CTypeAtom<S>::GetAtom())) return found;
    return new CSerializerSmartStruct<S>(name);
  }

  bool CanCopyAsBlock(CStream& stream) const override {
    return this->IsWhole() && SmartStructStoredLayoutsIdentical(stream, *Layout());
  }
  bool UpdateWhole() override {
    if (Layout()->IsWhole(sizeof(S))) this->SetWhole(true);
    return this->IsWhole();
  }
  void WriteValue(const S& value, CStream& stream) const override { Layout()->WriteMembers(stream, &value); }
  void ReadValue(S& value, CStream& stream) const override {
    CStream::CNesting nesting(stream);
    Layout()->ReadMembers(stream, &value);
  }
  void Skip(CStream& stream) const override {
    S scratch{};
    ReadValue(scratch, stream);
  }
  void UpdateSmartStructs(CStream& stream) const override { Layout()->UpdateSmartStructs(stream); }
  void Release() override { delete this; }

 private:
  explicit CSerializerSmartStruct(const char* name) {
    QString stored = name ? QString::fromUtf8(name) : CTypeAtom<S>::GetAtom().GetName();
    if (!name && stored.startsWith(QLatin1String("class "))) stored.remove(0, 6);
    this->SetNameAtom(CAtom(stored));
  }
  static const CSmartStructRegBase* Layout() { return S::SmartStructReg(); }
};

// Makes the serializer of smart struct S, stored as `name`, during static initialisation; goes in
// the struct's source file beside its registration.
#define POM_SMART_STRUCT_SERIALIZER(S, name) \
  static CSerializerStaticBase* const s_smartStructSerializer_##S = CSerializerSmartStruct<S>::Get(name)
