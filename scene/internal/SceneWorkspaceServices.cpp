// The scene's part of the services that the application core calls through its hook tables: the
// content of new and loaded documents for the workspace, the current character for the action
// manager, the character of an object for the object model. Installed during static
// initialisation; the installation only stores function pointers.

#include "app/actions/Parameter.h"
#include "app/actions/UserActionHooks.h"
#include "app/text/LocalString.h"
#include "app/workspace/WorkspaceHooks.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/ObjectModelHooks.h"
#include "scene/Character.h"
#include "scene/Scene.h"

namespace {

constexpr unsigned TextDefaultCharacter = 843;

CScene* AsScene(CDataObject* object) {
  return object && object->IsKindOf(CScene::ClassReg()) ? static_cast<CScene*>(object) : nullptr;
}

CDataObject* CreateScene(CFileObject* document) {
  CScene* scene = CScene::Create_();
  scene->SetParent(document);
  scene->CreateLayouts();
  CCharacter* character = CCharacter::Create_();
  character->SetName(CAtom(QString(CLocalString(TextDefaultCharacter))));
  character->SetParent(scene);
  scene->SetCurrentCharacter(character);
  return character;
}

CDataObject* SettleLoadedScene(CDataObject* object) {
  CScene* scene = AsScene(object);
  if (!scene) return nullptr;
  if (!scene->GetCurrentCharacter()) {
    for (CDataObject* child : scene->GetChildren()) {
      if (child->IsKindOf(CCharacter::ClassReg())) {
        scene->SetCurrentCharacter(static_cast<CCharacter*>(child));
        break;
      }
    }
  }
  CDataObject* firstController = nullptr;
  if (CCharacter* character = scene->GetCurrentCharacter())
    if (!character->GetControllers().IsEmpty()) firstController = character->GetControllers().GetObjectAt(0);
  scene->DeleteMaterialCopy();
  scene->DeleteTextureCopy();
  return firstController;
}

bool Install() {
  CWorkspaceHooks& workspace = WorkspaceHooks();
  workspace.createScene = &CreateScene;
  workspace.isScene = [](const CDataObject* object) {
    return object && object->IsKindOf(CScene::ClassReg());
  };
  workspace.createLayouts = [](CDataObject* object) {
    if (CScene* scene = AsScene(object)) scene->CreateLayouts();
  };
  workspace.settleLoadedScene = &SettleLoadedScene;
  workspace.getSceneFolder = [](CDataObject* object, bool textures) -> CDataObject* {
    CScene* scene = AsScene(object);
    if (!scene) return nullptr;
    return textures ? scene->GetTextureDummy() : scene->GetMaterialDummy();
  };
  workspace.sceneFolderName = [](bool textures) {
    return textures ? CScene::TextureDummyName() : CScene::MaterialDummyName();
  };
  workspace.makeSceneParameter = [](CDataObject* object) -> CParameter* {
    CScene* scene = AsScene(object);
    return scene ? new CParameterDirect<CScene*>(scene) : nullptr;
  };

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
