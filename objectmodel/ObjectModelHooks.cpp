#include "objectmodel/ObjectModelHooks.h"

CObjectModelHooks& ObjectModelHooks() {
  // Constant-initialised: safe to reach from any static initialiser.
  static CObjectModelHooks hooks;
  return hooks;
}
