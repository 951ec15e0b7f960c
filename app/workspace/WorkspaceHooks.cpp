#include "app/workspace/WorkspaceHooks.h"

CWorkspaceHooks& WorkspaceHooks() {
  static CWorkspaceHooks hooks;
  return hooks;
}
