// The scene's part of the services that the object model calls through its hook table: the
// character of an object. Installed during static initialisation; the installation only stores
// function pointers.

#include "objectmodel/ObjectModelHooks.h"
#include "scene/Character.h"

namespace {

bool Install() {
  ObjectModelHooks().findCharacter = [](const CDataObject* object) -> CDataObject* {
    return CCharacter::FindCharacter(object);
  };
  return true;
}

[[maybe_unused]] const bool s_installed = Install();

}  // namespace
