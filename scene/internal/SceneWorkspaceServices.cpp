// The scene's part of the services that lower layers call through their hook tables: the current
// character for the action manager, the character of an object for the object model. Installed
// during static initialisation; the installation only stores function pointers.

#include "app/actions/UserActionHooks.h"
#include "objectmodel/ObjectModelHooks.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"

namespace {

using scenedocument::AsScene;

bool Install() {
  CUserActionHooks& actions = UserActionHooks();
  actions.getCurrentCharacter = [](CDataObject* object) -> CDataObject* {
    CScene* scene = AsScene(object);
    return scene ? scene->GetCurrentCharacter() : nullptr;
  };
  actions.setCurrentCharacter = [](CDataObject* object, CDataObject* character) {
    if (CScene* scene = AsScene(object))
      scene->SetCurrentCharacter(character && character->IsKindOf(CCharacter::ClassReg())
                                     ? static_cast<CCharacter*>(character)
                                     : nullptr);
  };
  ObjectModelHooks().findCharacter = [](const CDataObject* object) -> CDataObject* {
    return CCharacter::FindCharacter(object);
  };
  return true;
}

[[maybe_unused]] const bool s_installed = Install();

}  // namespace
