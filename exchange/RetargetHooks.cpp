/*
 * Provides, through POM_HOOK_TABLE, the hook table that RetargetHooks() returns.
 */
#include "exchange/RetargetHooks.h"

#include "objectmodel/HookTables.h"

POM_HOOK_TABLE(CRetargetHooks, RetargetHooks);
