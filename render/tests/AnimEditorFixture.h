#pragma once

#include "objectmodel/Colors.h"
#include "objectmodel/ObjectModelHooks.h"
#include "render/tests/RenderFixture.h"
#include "tests/support/NamedObject.h"
#include "ui/dialogs/DialogManager.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class CAnimation;
class CAnimStack;
class CCharacter;
class CDataObject;
class CFileObject;
class CJoint;
class CObject3D;
class CRenderingFont;
class CScene;
class QRectangle;

// The animation editors' rows drawn into the test host: the interface fonts, and a document in the
// animation context whose current character "Hero" (root joint "Hip", joints of the test's own from
// AddJoints) has the current animation "Walk"; the dialog manager follows that scene. Hooks the
// test changes are restored afterwards.
class AnimEditorGL : public RenderFixture {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Adds the test's joints under `_hip` before the animation is made.
  virtual void AddJoints() {}

  // A new keyed layer of "Walk" with entries at `times`, coloured `colour`.
  CAnimStack* NewLayer(const std::vector<int32_t>& times, const RGBAi& colour, bool loop = false);
  // Key `key` of the object's track in `layer` (made on first use) names `space`.
  static void SwitchSpace(CObject3D* object, CAnimStack* layer, uint32_t key, CObject3D* space);
  // Pixels of `image` inside `rect` (inclusive) within 8 per channel of `colour`: the inside of a
  // shape or an image tinted `colour`, whatever filtering did at its edges.
  static int CountNear(const QImage& image, const QRectangle& rect, const RGBAi& colour);
  // The golden image `name` of render/tests/data/golden.
  static QString Golden(const char* name);

  std::vector<std::unique_ptr<CRenderingFont>> _fonts;
  CObjectModelHooks _savedObjectHooks;
  CDialogManagerHooks _savedDialogHooks;
  CFileObject* _document = nullptr;
  CScene* _scene = nullptr;
  CCharacter* _hero = nullptr;
  CJoint* _hip = nullptr;
  CAnimation* _walk = nullptr;
};
