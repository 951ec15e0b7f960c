/*
 * Forwards character changes to whichever cache filled the slot, without depending on that cache's
 * code.
 */
#include "scene/AnimCacheHooks.h"

#include "objectmodel/HookTables.h"

POM_HOOK_TABLE(CAnimCacheHooks, AnimCacheHooks);

void NotifyAnimCacheCharacterChanged(const CCharacter* character) {
  if (!character) return;
  if (auto changed = AnimCacheHooks().characterChanged) changed(character);
}
