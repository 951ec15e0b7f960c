#pragma once

#include "objectmodel/Atom.h"

#include <map>
#include <utility>

class CStream;
class CSerializerStaticBase;

// Conversions of stored values whose stored type differs from the member's present type, keyed by
// (stored type name, member type name) as serializer names ("uchar", "uint", ...). Singleton,
// destroyed at exit.
class CSerializeConversionManager {
 public:
  // Reads one stored value from the stream and writes it, converted, into the member at `member`.
  using ConversionFunction = CStream& (*)(CStream& stream, void* member);

  static CSerializeConversionManager* Get();
  static CSerializeConversionManager* GetOrNot() { return _Instance; }
  static void Release();

  // Enters the pair; a pair present already keeps its entry and takes the new function.
  void RegisterConversion(const CAtom& storedType, const CAtom& memberType, ConversionFunction function);

  // Converts one stored value of `storedType` into the member whose serializer is
  // `memberSerializer`. False, with nothing read, when no conversion is registered for the pair.
  // An entry without function reads the value with the member's own serializer.
  static bool Serialize(const CAtom& storedType, const CSerializerStaticBase* memberSerializer,
                        CStream& stream, void* member);

 private:
  CSerializeConversionManager() = default;
  std::map<std::pair<CAtom, CAtom>, ConversionFunction> _conversions;
  static CSerializeConversionManager* _Instance;
};

// Registers one conversion during static initialisation.
class CRegisterSerializeConversion {
 public:
  CRegisterSerializeConversion(const char* storedType, const char* memberType,
                               CSerializeConversionManager::ConversionFunction function);
};
