/*
 * Defines the one shared hook table that WorkspaceHooks() returns.
 */
#include "app/workspace/WorkspaceHooks.h"

#include "objectmodel/HookTables.h"

POM_HOOK_TABLE(CWorkspaceHooks, WorkspaceHooks);
