#pragma once
// A GL host of 800 x 600 under Xvfb showing the current document of the workspace: a scene in its
// one-view layout whose focused camera, a perspective camera 70 units in front of the origin,
// looks at the character Hero's joints Hip (at the origin) and Knee (20 units to its right). The
// dialog manager follows the scene and its character.

#include "objectmodel/ValueTypes.h"

#include <gtest/gtest.h>

#include <QPoint>
#include <QSurfaceFormat>

class CAnimation;
class CCameraBase;
class CCharacter;
class CCustomControlGL;
class CFileObject;
class CJoint;
class CObject3D;
class CScene;

namespace interactiontest {

class ViewFixture : public testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Draws one frame: the view rectangles, the drawing transforms and the camera's matrices.
  void Frame();
  // The window pixel of the global position of `object` through the focused view.
  QPoint ScreenOf(const CObject3D* object);
  // A point of the focused view where nothing is drawn.
  QPoint Empty();
  // Whether no interface control lies at `point`: presses there reach the views.
  bool IsViewSpace(QPoint point);
  // Mouse events on the host; `buttons` are the buttons held during a move.
  void Press(Qt::MouseButton button, QPoint point, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  void Release(Qt::MouseButton button, QPoint point, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  void Move(QPoint point, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  void Wheel(QPoint point, int delta);
  // Closes the GUI message: the commands it ran become one undo step.
  static void AfterMessage();
  // The selected objects of the scene, in selection order.
  std::vector<CObject3D*> Selected();
  Mat4f CameraLTM() const;

  CCustomControlGL* _host = nullptr;
  CFileObject* _document = nullptr;
  CScene* _scene = nullptr;
  CCharacter* _character = nullptr;
  CJoint* _hip = nullptr;
  CJoint* _knee = nullptr;
  CCameraBase* _camera = nullptr;

 private:
  static QSurfaceFormat s_saved;
};

// The animation "Walk" of `character`, made its current one: one layer keyed at frames 0 and 9 and
// closed at 20, so it plays from frame 0 to frame 9.
CAnimation* MakeWalk(CCharacter* character);

}  // namespace interactiontest
