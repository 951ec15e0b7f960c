#include "app/shell/AppShellHooks.h"

CAppShellHooks& AppShellHooks() {
  static CAppShellHooks hooks;
  return hooks;
}
