/*
 * Builds the file, scene and character from the top down; no undo action is closed here, so that
 * is left to the caller.
 */
#include "bench/support/HeroDocument.h"

#include "objectmodel/FileObject.h"
#include "scene/Character.h"
#include "scene/Scene.h"

namespace benchsupport {

CCharacter* NewHeroDocument(CFileObject*& root, CScene*& scene) {
  root = CFileObject::Create_();
  scene = CScene::Create_();
  scene->SetParent(root);
  CCharacter* character = CCharacter::Create_();
  character->SetName(CAtom("Hero"));
  character->SetParent(scene);
  return character;
}

}  // namespace benchsupport
