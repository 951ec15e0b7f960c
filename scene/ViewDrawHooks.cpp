/*
 * Defines the hook table that drawing code reaches through `ViewDrawHooks()`.
 */
#include "scene/ViewDrawHooks.h"

#include "objectmodel/HookTables.h"

POM_HOOK_TABLE(CViewDrawHooks, ViewDrawHooks);
