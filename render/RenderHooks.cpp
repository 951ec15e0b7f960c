/*
 * Builds the hook table on first use, even during static initialisation.
 */
#include "render/RenderHooks.h"

CRenderHooks& RenderHooks() {
  static CRenderHooks hooks;
  return hooks;
}
