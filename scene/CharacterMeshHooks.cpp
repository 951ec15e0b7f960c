/*
 * Supplies the table of mesh slots that CharacterMeshHooks() hands out.
 */
#include "scene/CharacterMeshHooks.h"

#include "objectmodel/HookTables.h"

POM_HOOK_TABLE(CCharacterMeshHooks, CharacterMeshHooks);
