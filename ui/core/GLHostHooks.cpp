#include "ui/core/GLHostHooks.h"

#include "objectmodel/HookTables.h"

POM_HOOK_TABLE(CGLHostHooks, GLHostHooks);
