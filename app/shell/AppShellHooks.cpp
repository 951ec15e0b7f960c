/*
 * Provides the table of hooks that AppShellHooks() hands out.
 */
#include "app/shell/AppShellHooks.h"

#include "objectmodel/HookTables.h"

POM_HOOK_TABLE(CAppShellHooks, AppShellHooks);
