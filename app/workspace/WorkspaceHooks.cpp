#include "app/WorkspaceHooks.h"

CWorkspaceHooks& WorkspaceHooks() {
  static CWorkspaceHooks hooks;
  return hooks;
}
