/*
 * Holds the single shared hook table, built on first use.
 */
#include "ui/GLHostHooks.h"

CGLHostHooks& GLHostHooks() {
  static CGLHostHooks hooks;
  return hooks;
}
