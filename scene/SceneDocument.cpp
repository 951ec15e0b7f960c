/*
 * Creates the scene content of a new document, settles that of a loaded one, and finds scenes from
 * data objects. Both AsScene overloads test the class before the static cast, and SceneOf passes
 * its result through the same test.
 */
#include "scene/SceneDocument.h"

#include "app/text/LocalString.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "scene/Character.h"
#include "scene/Scene.h"

namespace scenedocument {

namespace {
constexpr unsigned TextDefaultCharacter = 843;
}  // namespace

CScene* AsScene(CDataObject* object) {
  return object && object->IsKindOf(CScene::ClassReg()) ? static_cast<CScene*>(object) : nullptr;
}

const CScene* AsScene(const CDataObject* object) {
  return object && object->IsKindOf(CScene::ClassReg()) ? static_cast<const CScene*>(object) : nullptr;
}

CScene* SceneOf(const CDataObject* object) {
  return object ? AsScene(object->GetScene()) : nullptr;
}

CCharacter* CreateDocumentScene(CFileObject* document) {
  CScene* scene = CScene::Create_();
  scene->SetParent(document);
  scene->CreateLayouts();
  CCharacter* character = CCharacter::Create_();
  character->SetName(CAtom(QString(CLocalString(TextDefaultCharacter))));
  character->SetParent(scene);
  scene->SetCurrentCharacter(character);
  return character;
}

CDataObject* SettleLoadedScene(CScene* scene) {
  if (!scene) return nullptr;
  // A current character that is already set is kept. Otherwise the search stops at the first
  // character child, and a scene without such a child stays without a current character.
  if (!scene->GetCurrentCharacter()) {
    for (CDataObject* child : scene->GetChildren()) {
      if (child->IsKindOf(CCharacter::ClassReg())) {
        scene->SetCurrentCharacter(static_cast<CCharacter*>(child));
        break;
      }
    }
  }
  // Looked up after the fallback above, so a character made current there also supplies its first
  // controller.
  CDataObject* firstController = nullptr;
  if (CCharacter* character = scene->GetCurrentCharacter())
    if (!character->GetControllers().IsEmpty()) firstController = character->GetControllers().GetObjectAt(0);
  scene->DeleteMaterialCopy();
  scene->DeleteTextureCopy();
  return firstController;
}

}  // namespace scenedocument
