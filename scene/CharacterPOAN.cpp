/*
 * Registers the exchange-file character class, hidden in the tree; all behaviour comes from
 * CCharacter.
 */
#include "scene/CharacterPOAN.h"

#include "objectmodel/DataObjectRegistration.h"

POM_DATA_OBJECT_CLASS(CCharacterPOAN, CCharacter, "CharacterPOAN", CDataObjectRegBase::FlagHiddenInTree, "");

CCharacterPOAN::CCharacterPOAN() = default;

CCharacterPOAN::~CCharacterPOAN() = default;
