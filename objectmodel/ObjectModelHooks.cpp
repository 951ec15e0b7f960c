/*
 * Defines the object model's hook table and enters it in the census.
 */
#include "objectmodel/ObjectModelHooks.h"

#include "objectmodel/HookTables.h"

POM_HOOK_TABLE(CObjectModelHooks, ObjectModelHooks);
