#pragma once

#include "objectmodel/SerializerStaticBase.h"
#include "objectmodel/Stream.h"

// Typed serializer of T: registers itself under T's type atom when constructed.
template <class T>
class CSerializerStaticBaseT : public CSerializerStaticBase {
 public:
  CSerializerStaticBaseT() { RegisterType(CTypeAtom<T>::GetAtom()); }

  void Write(const void* value, CStream& stream) const override {
    WriteValue(*static_cast<const T*>(value), stream);
  }
  void Read(void* value, CStream& stream) const override { ReadValue(*static_cast<T*>(value), stream); }
  uint32_t GetSize() const override { return sizeof(T); }

  virtual void WriteValue(const T& value, CStream& stream) const = 0;
  virtual void ReadValue(T& value, CStream& stream) const = 0;
};

// A type stored as its bytes in memory, under a fixed name.
template <class T>
class CSerializerWhole : public CSerializerStaticBaseT<T> {
 public:
  explicit CSerializerWhole(const char* name) {
    this->SetWhole(true);
    this->SetNameAtom(CAtom(name));
  }
  void WriteValue(const T& value, CStream& stream) const override { stream.Write(&value, sizeof(T)); }
  void ReadValue(T& value, CStream& stream) const override { stream.Read(&value, sizeof(T)); }
  void Skip(CStream& stream) const override { stream.SkipBytes(sizeof(T)); }
};

// A boolean is stored as one byte, 0 or 1. It is not whole: a stored byte other than 0 or 1 must
// not land in a bool's memory unchecked, so values are read one by one and any non-zero byte
// reads as true. The bytes are the same either way.
template <>
class CSerializerWhole<bool> : public CSerializerStaticBaseT<bool> {
 public:
  explicit CSerializerWhole(const char* name) { SetNameAtom(CAtom(name)); }
  void WriteValue(const bool& value, CStream& stream) const override {
    stream.WriteRaw(static_cast<uint8_t>(value ? 1 : 0));
  }
  void ReadValue(bool& value, CStream& stream) const override {
    uint8_t byte = value ? 1 : 0;
    stream.ReadRaw(byte);
    value = byte != 0;
  }
  void Skip(CStream& stream) const override { stream.SkipBytes(1); }
};

// A type written and read through the stream's << and >> operators (atoms, texts).
template <class T>
class CSerializerRegular : public CSerializerStaticBaseT<T> {
 public:
  explicit CSerializerRegular(const char* name) { this->SetNameAtom(CAtom(name)); }
  void WriteValue(const T& value, CStream& stream) const override { stream << value; }
  void ReadValue(T& value, CStream& stream) const override { stream >> value; }
  void Skip(CStream& stream) const override {
    T scratch{};
    stream >> scratch;
  }
};
