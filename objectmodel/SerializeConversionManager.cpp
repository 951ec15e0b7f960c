/*
 * Finds, for a stored type and a member type, the function that reads the stored form and writes
 * the member's form. The static objects at the end enter their conversions during static
 * initialisation, through Get, which makes the manager on first use. Serialize later looks the
 * pair up, taking the member type from the name of the member's serializer.
 */
#include "objectmodel/SerializeConversionManager.h"

#include "objectmodel/SerializerStaticBase.h"
#include "objectmodel/SingletonDestruction.h"
#include "objectmodel/Stream.h"

#include <cstdint>

// Set to null before dynamic initialisers run, so registrations in other source files may call Get
// in whatever order they start.
CSerializeConversionManager* CSerializeConversionManager::_Instance = nullptr;
POM_SINGLETON_DESTRUCTOR(CSerializeConversionManager);

CSerializeConversionManager* CSerializeConversionManager::Get() {
  if (!_Instance) _Instance = new CSerializeConversionManager;
  return _Instance;
}

void CSerializeConversionManager::Release() {
  delete _Instance;
  // A later Get makes a new manager, without the conversions registered before.
  _Instance = nullptr;
}

void CSerializeConversionManager::RegisterConversion(const CAtom& storedType, const CAtom& memberType,
                                                     ConversionFunction function) {
  _conversions[{storedType, memberType}] = function;
}

bool CSerializeConversionManager::Serialize(const CAtom& storedType,
                                            const CSerializerStaticBase* memberSerializer, CStream& stream,
                                            void* member) {
  // Looking at _Instance rather than calling Get keeps a lookup from creating an empty manager.
  if (!_Instance || !memberSerializer) return false;
  // The order within the key matters: uchar to uint and uint to uchar are separate entries.
  auto it = _Instance->_conversions.find({storedType, memberSerializer->GetNameAtom()});
  if (it == _Instance->_conversions.end()) return false;
  if (it->second)
    it->second(stream, member);
  else
    memberSerializer->Read(member, stream);
  return true;
}

CRegisterSerializeConversion::CRegisterSerializeConversion(
    const char* storedType, const char* memberType,
    CSerializeConversionManager::ConversionFunction function) {
  CSerializeConversionManager::Get()->RegisterConversion(CAtom(storedType), CAtom(memberType), function);
}

namespace {

// Each conversion reads through the buffered read: bytes beyond the end of the data stay 0.

CStream& UCharToUInt(CStream& stream, void* member) {
  uint8_t value = 0;
  stream.ReadRaw(value);
  *static_cast<uint32_t*>(member) = value;
  return stream;
}

// 255 was the "none" value of 8-bit fields; it stays "none" as 0xFFFF.
CStream& UCharToUShort(CStream& stream, void* member) {
  uint8_t value = 0;
  stream.ReadRaw(value);
  *static_cast<uint16_t*>(member) = value == 0xFF ? uint16_t(0xFFFF) : uint16_t(value);
  return stream;
}

// Keeps the low 8 bits: 300 (0x12C) becomes 44 (0x2C).
CStream& UIntToUChar(CStream& stream, void* member) {
  uint32_t value = 0;
  stream.ReadRaw(value);
  *static_cast<uint8_t*>(member) = static_cast<uint8_t>(value & 0xFF);
  return stream;
}

// These names must match the serializers' name atoms exactly, or the lookup misses the entry.
CRegisterSerializeConversion s_ucharToUInt("uchar", "uint", UCharToUInt);
CRegisterSerializeConversion s_ucharToUShort("uchar", "ushort", UCharToUShort);
CRegisterSerializeConversion s_uintToUChar("uint", "uchar", UIntToUChar);

}  // namespace
