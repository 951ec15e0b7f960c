/*
 * Creates the shared hook table, every hook null, on first call.
 */
#include "ui/core/GLHostHooks.h"

CGLHostHooks& GLHostHooks() {
  static CGLHostHooks hooks;
  return hooks;
}
