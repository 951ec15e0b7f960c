// The scene's part of the services that lower layers call through their hook tables: the
// character of an object and an object's matrix from its poses for the object model; for the
// workspace and action managers the scene of a document (made, settled once loaded, passed to
// commands), its current character, its shared folders and the children a merge leaves out.
// Installed during static initialisation; the installation only stores function pointers.

#include "app/actions/ParamList.h"
#include "app/workspace/WorkspaceHooks.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/ObjectModelHooks.h"
#include "scene/BlendShapesSight.h"
#include "scene/CameraBase.h"
#include "scene/Character.h"
#include "scene/Object3D.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"

namespace {

void InstallDocumentScenes(CWorkspaceHooks& hooks) {
  hooks.isScene = [](const CDataObject* object) { return scenedocument::AsScene(object) != nullptr; };
  hooks.createDocumentScene = [](CFileObject* document) -> CDataObject* {
    return scenedocument::CreateDocumentScene(document);
  };
  hooks.buildViewLayouts = [](CDataObject* object) {
    if (CScene* scene = scenedocument::AsScene(object)) scene->CreateLayouts();
  };
  hooks.settleLoadedScene = [](CDataObject* object) -> CDataObject* {
    CScene* scene = scenedocument::AsScene(object);
    if (!scene) return nullptr;
    CDataObject* first = scenedocument::SettleLoadedScene(scene);
    return first ? first : scene->GetCurrentCharacter();
  };
  hooks.currentCharacter = [](const CDataObject* object) -> CDataObject* {
    const CScene* scene = scenedocument::AsScene(object);
    return scene ? scene->GetCurrentCharacter() : nullptr;
  };
  hooks.setCurrentCharacter = [](CDataObject* object, CDataObject* character) {
    CScene* scene = scenedocument::AsScene(object);
    if (!scene) return;
    const bool isCharacter = character && character->IsKindOf(CCharacter::ClassReg());
    scene->SetCurrentCharacter(isCharacter ? static_cast<CCharacter*>(character) : nullptr);
  };
  hooks.newSceneParameter = [](CDataObject* object) -> CParameter* {
    CScene* scene = scenedocument::AsScene(object);
    return scene ? new CParameterDirect<CScene*>(scene) : nullptr;
  };
  hooks.sharedFolder = [](CDataObject* object, bool textures, CAtom& name) -> CDataObject* {
    name = textures ? CScene::TextureDummyName() : CScene::MaterialDummyName();
    const CScene* scene = scenedocument::AsScene(object);
    if (!scene) return nullptr;
    return textures ? scene->GetTextureDummy() : scene->GetMaterialDummy();
  };
}

bool Install() {
  InstallDocumentScenes(WorkspaceHooks());
  ObjectModelHooks().findCharacter = [](const CDataObject* object) -> CDataObject* {
    return CCharacter::FindCharacter(object);
  };
  // A merged document brings its characters and materials, not its cameras or point of view.
  WorkspaceHooks().isKeptOutOfMerge = [](const CDataObject* object) {
    return object->IsKindOf(CCameraBase::ClassReg()) || object->IsKindOf(CBlendShapesSight::ClassReg());
  };
  // An object's "LTM" follows its bind pose, else its reference pose.
  ObjectModelHooks().updateLTMFromBindOrDefaultPose = [](CDataObject* object) {
    if (!object->IsObject3D()) return;
    auto* object3D = static_cast<CObject3D*>(object);
    object3D->SetLTM(object3D->GetBindPoseOrBuildPoseLTM());
  };
  return true;
}

[[maybe_unused]] const bool s_installed = Install();

}  // namespace
