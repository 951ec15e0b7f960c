#include "app/actions/UserActionHooks.h"

CUserActionHooks& UserActionHooks() {
  static CUserActionHooks hooks;
  return hooks;
}
