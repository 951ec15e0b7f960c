#include "app/AppShellHooks.h"

CAppShellHooks& AppShellHooks() {
  static CAppShellHooks hooks;
  return hooks;
}
