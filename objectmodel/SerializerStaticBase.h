#pragma once

#include "objectmodel/Atom.h"

#include <cstdint>

class CStream;

// The serializer of one member type: writes, reads, skips and sizes values of that type on
// streams. One singleton per type, registered under the type's atom (how member descriptors find
// it) and under its stored type name (how a reader finds it from the name a file recorded).
class CSerializerStaticBase {
 public:
  CSerializerStaticBase() = default;
  CSerializerStaticBase(const CSerializerStaticBase&) = delete;
  CSerializerStaticBase& operator=(const CSerializerStaticBase&) = delete;
  virtual ~CSerializerStaticBase();

  // The value's bytes in memory are its stored form (no padding, no pointers).
  virtual bool IsWhole() const { return (_flags & WholeFlag) != 0; }
  // Whether a sequence of values may go to or come from `stream` as one block of bytes.
  virtual bool CanCopyAsBlock(CStream& stream) const;
  // Computes the whole flag where it depends on other types; answers it.
  virtual bool UpdateWhole() { return IsWhole(); }
  // One value at `value`, which points at an object of the serializer's type.
  virtual void Write(const void* value, CStream& stream) const = 0;
  virtual void Read(void* value, CStream& stream) const = 0;
  // Consumes one stored value. Throws std::runtime_error when it runs beyond the data.
  virtual void Skip(CStream& stream) const = 0;
  // Size in bytes of one value in memory.
  virtual uint32_t GetSize() const = 0;
  // Enters in `stream` the smart-struct layouts this type's values use; writes nothing.
  virtual void UpdateSmartStructs(CStream& stream) const;
  // Ends the serializer at exit; serializers made on demand free themselves.
  virtual void Release() {}

  // Sets the stored type name and enters the serializer in the name index (a name registered
  // already keeps its first serializer).
  void SetNameAtom(const CAtom& name);
  const CAtom& GetNameAtom() const { return _name; }

  // The serializer registered for a type atom, or none.
  static CSerializerStaticBase* GetSerializerStaticByType(const CAtom& typeAtom);
  // The serializer of a stored type name, or none. Old names are mapped onto present ones
  // ("ulong" to "uint", "long" to "int", "map<ulong,CAtom>" to "map<uint,CAtom>"); `name` is
  // rewritten to the name found.
  static CSerializerStaticBase* GetSerializerStaticByName(CAtom& name);

 protected:
  static constexpr uint32_t WholeFlag = 0x1;
  void SetWhole(bool whole) { _flags = whole ? (_flags | WholeFlag) : (_flags & ~WholeFlag); }
  // Registers this serializer as the one of `typeAtom` (a later one replaces an earlier one).
  void RegisterType(const CAtom& typeAtom);

 private:
  CAtom _name;
  uint32_t _flags = 0;
};
