/*
 * Supplies the definition behind FbxImportHooks() through the hook-table macro.
 */
#include "exchange/FbxImportHooks.h"

#include "objectmodel/HookTables.h"

POM_HOOK_TABLE(CFbxImportHooks, FbxImportHooks);
