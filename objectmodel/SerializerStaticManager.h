#pragma once

#include "objectmodel/Atom.h"

#include <map>

class CSerializerStaticBase;

// Registry of serializers: by stored type name and by type atom. Singleton, created on first use
// (serializers register during static initialisation) and destroyed at exit.
class CSerializerStaticManager {
 public:
  static CSerializerStaticManager* Get();
  static CSerializerStaticManager* GetOrNot() { return _Instance; }
  // Releases every serializer, then frees the indexes and the manager.
  static void Release();

  // Enters `serializer` under `name` unless the name is taken; answers whether it was entered.
  bool RegisterName(const CAtom& name, CSerializerStaticBase* serializer);
  // Enters `serializer` under `typeAtom`, replacing an earlier one.
  void RegisterType(const CAtom& typeAtom, CSerializerStaticBase* serializer);
  CSerializerStaticBase* FindByName(const CAtom& name) const;
  CSerializerStaticBase* FindByType(const CAtom& typeAtom) const;

 private:
  CSerializerStaticManager() = default;
  ~CSerializerStaticManager() = default;

  std::map<CAtom, CSerializerStaticBase*> _byName;
  std::map<CAtom, CSerializerStaticBase*> _byType;
  static CSerializerStaticManager* _Instance;
};
