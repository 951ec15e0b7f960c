/*
 * Defines the shared hook table through the common hook macro.
 */
#include "app/actions/UserActionHooks.h"

#include "objectmodel/HookTables.h"

POM_HOOK_TABLE(CUserActionHooks, UserActionHooks);
