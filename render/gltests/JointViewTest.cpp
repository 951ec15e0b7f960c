// Joints of a document drawn and picked: the view's pick walk and the decoding of the id under the
// mouse find the middle joint of a chain and its bone, and the joints draw in their selection
// colours through the document's render camera.

#include "objectmodel/AccessorBase.h"
#include "objectmodel/UndoRedoManager.h"
#include "render/OpenGLRenderEngine.h"
#include "render/RenderManager.h"
#include "render/gltests/SceneViewFixture.h"
#include "scene/Camera.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "tests/support/NamedObject.h"

#include <glm/gtc/matrix_transform.hpp>

#include <initializer_list>

namespace {

// Hero > Hip > Knee > Foot in a document, seen by a perspective camera 70 units in front.
class JointViewGL : public SceneViewGL {
 protected:
  void SetUp() override {
    SceneViewGL::SetUp();
    _character = pomtest::MakeNamed<CCharacter>("Hero", _scene);
    _hip = pomtest::MakeNamed<CJoint>("Hip", _character);
    _knee = pomtest::MakeNamed<CJoint>("Knee", _hip);
    _foot = pomtest::MakeNamed<CJoint>("Foot", _knee);
    CCharacterPose* pose = _character->FindRefPose();
    pose->SetMatrix(_hip->GetControllerIndex(), glm::translate(Mat4f(1.f), Vec3f(-6.f, -13.f, 0.f)));
    pose->SetMatrix(_knee->GetControllerIndex(),
                    glm::translate(Mat4f(1.f), Vec3f(6.f, 15.f, 0.f)) *
                        glm::rotate(Mat4f(1.f), glm::radians(30.f), Vec3f(0, 0, 1)));
    pose->SetMatrix(_foot->GetControllerIndex(), glm::translate(Mat4f(1.f), Vec3f(15.f, 0.f, -4.f)));
    _camera = pomtest::MakeNamed<CCamera>("Camera", _scene);
    SetMemberValue(_camera, CObject3D::__LTM, glm::translate(Mat4f(1.f), Vec3f(0.f, 0.f, 70.f)));
    SetMemberValue(_camera, CCameraBase::___targetDistance, 70.f);
    _camera->SetRenderFlag(CCameraBase::RenderJoints, true);
    CUndoRedoManager::Get()->FinalizeAction(CAtom("New"), 0);
    // The drawing transforms, parents first.
    _character->ComputeRenderGTT(Transform());
    for (CObject3D* joint : std::initializer_list<CObject3D*>{_hip, _knee, _foot})
      joint->ComputeRenderGTT(
          Transform(static_cast<CObject3D*>(joint->GetParent())->GetRenderGTM(), Vec3f(1.f)));
    Look(_camera);
  }

  Vec3f Position(const CObject3D* object) const { return Vec3f(object->GetRenderGTM()[3]); }

  CCharacter* _character = nullptr;
  CJoint* _hip = nullptr;
  CJoint* _knee = nullptr;
  CJoint* _foot = nullptr;
  CCamera* _camera = nullptr;
};

TEST_F(JointViewGL, ViewPickFindsTheMiddleJointAndItsBone) {
  const auto onJoint = PickAt(Screen(Position(_knee)));
  EXPECT_EQ(onJoint.first, _knee);
  const auto onBone = PickAt(Screen(glm::mix(Position(_knee), Position(_foot), 0.5f)));
  EXPECT_EQ(onBone.first, _knee);
  // Element 1: the bone toward the knee's first child joint.
  EXPECT_EQ(onBone.second, 1u);
  EXPECT_EQ(PickAt(Screen(Position(_foot))).first, _foot);
  EXPECT_EQ(PickAt(QPoint(4, 4)).first, nullptr);
}

TEST_F(JointViewGL, HiddenJointsArePickedWithoutBeingDrawn) {
  _camera->SetRenderFlag(CCameraBase::RenderJoints, false);
  // Nothing is drawn, but every joint takes its number: ids run on.
  PickList picks;
  unsigned next = 1;
  _view.ViewPick(picks, next, false, nullptr, nullptr);
  ASSERT_EQ(picks.size(), 3u);
  EXPECT_EQ(picks[2].second, 4u);
  EXPECT_EQ(PickAt(Screen(Position(_knee))).first, nullptr);
}

// The Light joint alone: one number per bone when picking, the current colour otherwise, nothing
// but render states when asked to draw nothing.
TEST_F(JointViewGL, LightJointDrawnOrPickedAlone) {
  _camera->Setup(false);
  const QPoint knee = Screen(Position(_knee)) + QPoint(-6, 6);
  for (bool drawNothing : {true, false}) {
    _engine->Clear(RGBAi{0, 0, 0, 255});
    _engine->Clear();
    _engine->PushWorldMatrix();
    _engine->MultModelViewMatrix(_knee->GetRenderGTM());
    unsigned number = 10;
    _knee->RenderPickingOrNot(true, number, drawNothing);
    EXPECT_EQ(number, drawNothing ? 10u : 11u);
    EXPECT_TRUE(
        SameColor(drawNothing ? RGBAi{0, 0, 0, 255} : RGBAi{10, 0, 0, 0}, ReadPixel(knee.x(), knee.y())));
    _engine->Clear(RGBAi{0, 0, 0, 255});
    _engine->Clear();
    _engine->SetColor(RGBAi{200, 100, 50, 255});
    _knee->RenderPickingOrNot(false, number, drawNothing);
    _engine->PopWorldMatrix();
    EXPECT_TRUE(SameColor(drawNothing ? RGBAi{0, 0, 0, 255} : RGBAi{200, 100, 50, 255},
                          ReadPixel(knee.x(), knee.y())));
  }
}

// Drawn as a view draws its objects: the camera set up, each joint's drawing matrix on the world
// stack, render pass 0.
TEST_F(JointViewGL, JointsDrawInTheirSelectionColours) {
  Select(_knee);
  _engine->Clear(RGBAi{0, 0, 0, 255});
  _engine->Clear();
  _camera->Setup(false);
  CRenderManager::Get()->_renderPass = 0;
  for (CJoint* joint : {_hip, _knee, _foot}) {
    _engine->PushWorldMatrix();
    _engine->MultModelViewMatrix(joint->GetRenderGTM());
    joint->Render();
    _engine->PopWorldMatrix();
  }
  // The last selected knee is white, the hip takes the joints' colour (offsets keep off bones).
  const QPoint knee = Screen(Position(_knee)) + QPoint(-6, 6);
  const QPoint hip = Screen(Position(_hip)) + QPoint(-6, 6);
  EXPECT_TRUE(SameColor(RGBAi{255, 255, 255, 255}, ReadPixel(knee.x(), knee.y())));
  EXPECT_TRUE(SameColor(RGBAi{7, 199, 107, 255}, ReadPixel(hip.x(), hip.y())));
}

}  // namespace
