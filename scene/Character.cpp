#include "scene/Character.h"

#include "objectmodel/DataObjectRegistration.h"

POM_DATA_OBJECT_CLASS(CCharacter, CDataObject, "Character", 0, "");
POM_MEMBER(CCharacter, Controllers, _controllers, 0);

CCharacter::CCharacter() = default;

CCharacter::~CCharacter() = default;

CCharacter* CCharacter::FindCharacter(const CDataObject* object) {
  for (const CDataObject* current = object; current; current = current->GetParent())
    if (current->IsKindOf(ClassReg())) return static_cast<CCharacter*>(const_cast<CDataObject*>(current));
  return nullptr;
}
