#pragma once
// Hero > Root at (0, 5, 0) > A at +2 Z > B at +2 Z (a leaf), and C, Root's second child, at +2 X:
// the build pose (reference pose current, no bind pose) of a character current in the dialogs, for
// the tests of the transform commands. The Spinner's mode and transform mode are put back after
// each test.

#include "app/preferences/SpinnerPreferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "objectmodel/AccessorBase.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/tests/SceneTestSupport.h"
#include "transformui/SpinnerDialog.h"
#include "ui/dialogs/DialogManager.h"

#include <gtest/gtest.h>

#include <initializer_list>

class TransformRigFixture : public scenetest::SceneKeysFixture {
 protected:
  void SetUp() override {
    SceneKeysFixture::SetUp();
    PrepareScene();
    _character = NewCharacter("Hero");
    _root = Joint("Root", _character, Vec3f(0.f, 5.f, 0.f));
    _a = Joint("A", _root, Vec3f(0.f, 0.f, 2.f));
    _b = Joint("B", _a, Vec3f(0.f, 0.f, 2.f));
    _c = Joint("C", _root, Vec3f(2.f, 0.f, 0.f));
    _scene->SetCurrentCharacter(_character);
    Finalize("Rig");
    MakeCurrent();
    CDialogManager::Get()->OnFileChanged();
    _preferences = CSpinnerPreferences::Find();
    ASSERT_NE(_preferences, nullptr);
  }
  void TearDown() override {
    SetMemberValue(CSpinnerPreferences::Find(), CSpinnerPreferences::__Mode,
                   int32_t(CSpinnerDialog::ModeMove));
    SetMemberValue(_preferences, CSpinnerPreferences::__TransformMode, int32_t(1));
    CDialogManager::Release();
    SceneKeysFixture::TearDown();
  }
  // What a test's scene holds besides the character (made before it): nothing by default.
  virtual void PrepareScene() {}

  void Select(std::initializer_list<CDataObject*> objects) {
    CSelectionManager::Get(_scene)->DeselectAllControllers();
    for (CDataObject* object : objects) CSelection::SelectObject(object);
    Finalize("Select");
  }
  static Mat4f Global(CObject3D* object) { return object->GetCurrentGTT().matrix; }
  static Vec3f Position(CObject3D* object) { return Vec3f(Global(object)[3]); }

  CCharacter* _character = nullptr;
  CJoint* _root = nullptr;
  CJoint* _a = nullptr;
  CJoint* _b = nullptr;
  CJoint* _c = nullptr;
  CSpinnerPreferences* _preferences = nullptr;
};
