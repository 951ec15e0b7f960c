// The camera target in a view seen from the side: the solid arrow from the animated camera to the
// target (a thin tube from 26 units in front of the camera, a cone whose apex is the target), its
// colour, a picture against a golden image, and the view's pick walk naming it on the arrow and on
// the disk around the target.

#include "cameras/ActionAddCameraAnimated.h"
#include "cameras/CameraTarget.h"

#include "objectmodel/AccessorBase.h"
#include "objectmodel/UndoRedoManager.h"
#include "render/OpenGLRenderEngine.h"
#include "render/gltests/SceneViewFixture.h"
#include "scene/Camera.h"
#include "scene/CameraAnimated.h"
#include "scene/Character.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "scene/ViewHitTest.h"
#include "tests/support/NamedObject.h"
#include "tests/support/ScreenshotCompare.h"
#include "ui/dialogs/DialogManager.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cstdlib>

namespace {

QString Golden(const char* name) {
  return QStringLiteral(POM_SOURCE_DIR "/cameras/gltests/data/") + QLatin1String(name);
}

const RGBAi kBackground{40, 40, 48, 255};

// A character "Shots" holding an animated camera at (0, 0, 20) looking along -Z, so that its target
// stands at (0, 0, -20); a perspective camera 90 units off to the side (+X) looks at the middle of
// the arrow, which then runs across the picture: its tube from z = -6 to -16, its cone to -20.
class CameraTargetViewGL : public SceneViewGL {
 protected:
  void SetUp() override {
    SceneViewGL::SetUp();
    _character = pomtest::MakeNamed<CCharacter>("Shots", _scene);
    // Placed before it joins the character, whose reference pose takes its placement then.
    _shot = CCameraAnimated::Create_();
    _shot->SetLTM(glm::translate(Mat4f(1.f), Vec3f(0.f, 0.f, 20.f)));
    _shot->SetParent(_character);
    _shot->SetName(CAtom(QStringLiteral("Camera_01")));
    _target = CActionAddCameraAnimated::AddCameraTargetAndHideJoint(_shot);
    _viewer = pomtest::MakeNamed<CCamera>("Side", _scene);
    const Mat4f placed = glm::inverse(glm::lookAt(Vec3f(90.f, 10.f, 0.f), Vec3f(0.f), Vec3f(0.f, 1.f, 0.f)));
    SetMemberValue(_viewer, CObject3D::__LTM, placed);
    // Without the ground grid: the pictures hold the drawn objects alone.
    SetMemberValue(_viewer, CCameraBase::__RenderFlags, 0x1038u & ~uint32_t(CCameraBase::RenderGrid));
    CUndoRedoManager::Get()->FinalizeAction(CAtom("New"), 0);

    Look(_viewer);
  }

  void TearDown() override { SceneViewGL::TearDown(); }

  void Place() {
    _character->ComputeRenderGTT(Transform());
    for (CObject3D* object :
         {static_cast<CObject3D*>(_shot), _target->GetChainEndObject(), static_cast<CObject3D*>(_target)})
      object->ComputeRenderGTT(
          Transform(static_cast<CObject3D*>(object->GetParent())->GetRenderGTM(), Vec3f(1.f)));
  }

  QImage Draw() {
    Place();
    _engine->Clear(kBackground);
    _engine->Clear();
    _view.Render();
    return GrabHost();
  }

  CObject3D* PickAt(const QPoint& point) {
    Place();
    return SceneViewGL::PickAt(point).first;
  }

  CCharacter* _character = nullptr;
  CCameraAnimated* _shot = nullptr;
  CCameraTarget* _target = nullptr;
  CCamera* _viewer = nullptr;
};

// The tube starts 26 units in front of the camera and the cone's base is 4 units before the target:
// along the arrow the grey of an unlocked target shows, before the tube's start and past the apex
// the background; selected it turns white. The camera's body shows at the arrow's start.
TEST_F(CameraTargetViewGL, TheArrowRunsFromTheCameraToTheTarget) {
  ASSERT_NE(_target, nullptr);
  Place();
  EXPECT_LT(glm::distance(Vec3f(_target->GetRenderGTM()[3]), Vec3f(0.f, 0.f, -20.f)), 1e-3f);
  struct Case {
    const char* golden;
    bool selected;
    RGBAi colour;
  } const cases[] = {{"camera-target.png", false, RGBAi{184, 184, 184, 255}},
                     {"camera-target-selected.png", true, RGBAi{255, 255, 255, 255}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    Select(c.selected ? _target : nullptr);
    const QImage image = Draw();
    for (float z : {-7.f, -10.f, -15.f, -17.f, -19.f}) {
      const RGBAi shown = ReadPixel(Screen(Vec3f(0.f, 0.f, z)).x(), Screen(Vec3f(0.f, 0.f, z)).y());
      EXPECT_TRUE(Near(shown, c.colour))
          << z << ": " << int(shown.r) << ", " << int(shown.g) << ", " << int(shown.b);
    }
    for (const Vec3f& outside : {Vec3f(0.f, 0.f, 0.f), Vec3f(0.f, 0.f, -23.f), Vec3f(0.f, 2.f, -10.f)}) {
      const RGBAi shown = ReadPixel(Screen(outside).x(), Screen(outside).y());
      EXPECT_TRUE(Near(shown, kBackground)) << outside.y << ", " << outside.z;
    }
    EXPECT_TRUE(pomtest::MatchesGolden(image, Golden(c.golden)));
  }
}

// Picking names the target on its arrow and on the disk of radius 6 around it, not beyond.
TEST_F(CameraTargetViewGL, ViewPickReturnsTheTarget) {
  ASSERT_NE(_target, nullptr);
  EXPECT_EQ(PickAt(Screen(Vec3f(0.f, 0.f, -10.f))), _target);
  EXPECT_EQ(PickAt(Screen(Vec3f(0.f, 4.f, -20.f))), _target);
  EXPECT_NE(PickAt(Screen(Vec3f(0.f, 8.f, -20.f))), _target);
}

}  // namespace
