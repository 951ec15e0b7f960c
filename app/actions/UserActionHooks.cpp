#include "app/UserActionHooks.h"

CUserActionHooks& UserActionHooks() {
  static CUserActionHooks hooks;
  return hooks;
}
