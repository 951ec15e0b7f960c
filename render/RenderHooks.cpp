#include "render/RenderHooks.h"

#include "objectmodel/HookTables.h"

POM_HOOK_TABLE(CRenderHooks, RenderHooks);
