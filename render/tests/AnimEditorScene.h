#pragma once

#include "objectmodel/Colors.h"
#include "objectmodel/ObjectModelHooks.h"
#include "ui/dialogs/DialogManager.h"

#include <cstdint>
#include <memory>
#include <vector>

class CAnimation;
class CAnimStack;
class CCharacter;
class CFileObject;
class CJoint;
class CObject3D;
class CRenderingFont;
class CScene;

// What the animation editors' tests draw: the interface fonts, and a document in the animation
// context whose current character "Hero" (root joint "Hip", joints of the test's own from
// AddJoints) has the current animation "Walk"; the dialog manager follows that scene. Hooks the
// test changes are restored afterwards. A fixture calls SetUpSuite and TearDownSuite from its
// suite's, and SetUpScene and TearDownScene from its test's, after and before its render engine's.
class AnimEditorScene {
 public:
  AnimEditorScene();
  virtual ~AnimEditorScene();

 protected:
  static void SetUpSuite();
  static void TearDownSuite();
  void SetUpScene();
  void TearDownScene();

  // Adds the test's joints under `_hip` before the animation is made.
  virtual void AddJoints() {}

  // A new keyed layer of "Walk" with entries at `times`, coloured `colour`.
  CAnimStack* NewLayer(const std::vector<int32_t>& times, const RGBAi& colour, bool loop = false);
  // Key `key` of the object's track in `layer` (made on first use) names `space`.
  static void SwitchSpace(CObject3D* object, CAnimStack* layer, uint32_t key, CObject3D* space);

  std::vector<std::unique_ptr<CRenderingFont>> _fonts;
  CObjectModelHooks _savedObjectHooks;
  CDialogManagerHooks _savedDialogHooks;
  CFileObject* _document = nullptr;
  CScene* _scene = nullptr;
  CCharacter* _hero = nullptr;
  CJoint* _hip = nullptr;
  CAnimation* _walk = nullptr;
};
