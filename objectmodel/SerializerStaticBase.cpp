/*
 * Connects serializers to the shared registry: giving one a name or a type enters it there, and
 * the two static lookups search the registry without creating it. Until something has been
 * registered, both lookups answer null.
 */
#include "objectmodel/SerializerStaticBase.h"

#include "objectmodel/SerializerStaticManager.h"

#include <QString>

CSerializerStaticBase::~CSerializerStaticBase() = default;

bool CSerializerStaticBase::CanCopyAsBlock(CStream&) const {
  return IsWhole();
}

void CSerializerStaticBase::UpdateSmartStructs(CStream&) const {}

void CSerializerStaticBase::SetNameAtom(const CAtom& name) {
  _name = name;
  // The answer is ignored: when the name is taken, this object still carries it, but lookups find
  // the first holder.
  CSerializerStaticManager::Get()->RegisterName(name, this);
}

void CSerializerStaticBase::RegisterType(const CAtom& typeAtom) {
  CSerializerStaticManager::Get()->RegisterType(typeAtom, this);
}

CSerializerStaticBase* CSerializerStaticBase::GetSerializerStaticByType(const CAtom& typeAtom) {
  CSerializerStaticManager* manager = CSerializerStaticManager::GetOrNot();
  return manager ? manager->FindByType(typeAtom) : nullptr;
}

CSerializerStaticBase* CSerializerStaticBase::GetSerializerStaticByName(CAtom& name) {
  CSerializerStaticManager* manager = CSerializerStaticManager::GetOrNot();
  if (!manager) return nullptr;
  if (CSerializerStaticBase* found = manager->FindByName(name)) return found;
  // Names written by older versions for types that are the same in memory today.
  static const struct {
    const char* old;
    const char* present;
  } renames[] = {{"ulong", "uint"}, {"long", "int"}, {"map<ulong,CAtom>", "map<uint,CAtom>"}};
  // Reached only when the exact name is not registered, so a serializer registered as "long"
  // itself would win over the rename.
  const QString& text = name.GetName();
  for (const auto& rename : renames) {
    if (text == QLatin1String(rename.old)) {
      // The caller's atom stays changed even if the present name is not found either.
      name = CAtom(rename.present);
      return manager->FindByName(name);
    }
  }
  return nullptr;
}
