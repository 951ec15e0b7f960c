// The look-at controller in a view: its translucent disc drawn at the target, facing the camera
// although the target is turned a quarter turn, in the colours of its selection and of its lock,
// pictures of the four against golden images, its radius, and the view's pick walk naming it.

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/UndoRedoManager.h"
#include "render/OpenGLRenderEngine.h"
#include "render/gltests/SceneViewFixture.h"
#include "rig/ActionAddLooker.h"
#include "rig/AnimTrackIK_VK.h"
#include "rig/KeyIK.h"
#include "rig/Looker.h"
#include "scene/Camera.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "scene/ViewHitTest.h"
#include "tests/support/NamedObject.h"
#include "tests/support/ScreenshotCompare.h"
#include "ui/dialogs/DialogManager.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace {

QString Golden(const char* name) {
  return QStringLiteral(POM_SOURCE_DIR "/rig/gltests/data/") + QLatin1String(name);
}

// The background the views are cleared to.
const RGBAi kBackground{40, 40, 48, 255};
// The controller's size multiplier here, so that the disc is large enough to look at.
constexpr float kRatio = 4.f;
// The disc's radius: 0.15 times the scene's controller size (8) times the multiplier.
constexpr float kRadius = 0.15f * 8.f * kRatio;

// Rig > Neck > Head, the head turned a quarter turn about Y; a look-at on the head aimed along its
// -X axis, which the turn points at a camera 60 units in front: the hidden joint and the target
// stand 18 units in front of the head (nine times the neck-to-head distance of 2), at (-10, 0, 0),
// and the target is turned as the head is. One layer keyed at frames 0, 10 and 20 (the closing
// entry) animates the head.
class LookerViewGL : public SceneViewGL {
 protected:
  void SetUp() override {
    SceneViewGL::SetUp();
    _character = pomtest::MakeNamed<CCharacter>("Rig", _scene);
    _scene->SetCurrentCharacter(_character);
    _neck = pomtest::MakeNamed<CJoint>("Neck", _character);
    _head = pomtest::MakeNamed<CJoint>("Head", _neck);
    CCharacterPose* pose = _character->FindRefPose();
    const std::pair<CJoint*, Mat4f> places[] = {
        {_neck, glm::translate(Mat4f(1.f), Vec3f(-10.f, -2.f, -18.f))},
        {_head, glm::translate(Mat4f(1.f), Vec3f(0.f, 2.f, 0.f)) *
                    glm::rotate(Mat4f(1.f), glm::half_pi<float>(), Vec3f(0.f, 1.f, 0.f))}};
    for (const auto& place : places) {
      pose->SetMatrix(place.first->GetControllerIndex(), place.second);
      place.first->SetLTM(place.second);
    }
    _camera = pomtest::MakeNamed<CCamera>("Camera", _scene);
    SetMemberValue(_camera, CObject3D::__LTM, glm::translate(Mat4f(1.f), Vec3f(0.f, 0.f, 60.f)));
    SetMemberValue(_camera, CCameraBase::___targetDistance, 60.f);
    // Without the ground grid: the pictures hold the drawn objects alone.
    SetMemberValue(_camera, CCameraBase::__RenderFlags, 0x1038u & ~uint32_t(CCameraBase::RenderGrid));

    auto* animation = pomtest::MakeNamed<CAnimation>("Look", _character->GetAnimDummy());
    int index = 0;
    CAnimStack::CreateMRSStack(_layer, index, animation);
    _layer->TimeArrayResize(3);
    const int32_t times[] = {0, 10, 20};
    for (uint32_t i = 0; i < 3; ++i) _layer->TimeArraySetKeyTime(i, times[i]);
    CAnimTrackMRS::Create_()->SetupAdditionalInfo(_layer, _head);
    _character->SetCurrentAnim(animation);

    _looker = CActionAddLooker::PublicExecute(_head, 3);
    if (_looker) SetMemberValue(_looker, CController3D::__TargetRenderSizeRatio, kRatio);
    CUndoRedoManager::Get()->FinalizeAction(CAtom("New"), 0);

    Look(_camera);
  }

  void TearDown() override {
    if (CDialogManager* dialogs = CDialogManager::GetOrNot()) dialogs->SetCurrentStack(nullptr);
    SceneViewGL::TearDown();
  }

  // The layer current at `frame`, as the time bar sets them, the scene staying in the rig context.
  void CurrentAt(int frame) {
    _document->SetCurrentFrame(frame);
    SetMemberValue(_scene, CScene::__Time, int32_t(frame));
    SetMemberValue(_layer->GetParent(), CAnimation::__CurrentTime, int32_t(frame));
    static_cast<CAnimation*>(_layer->GetParent())->SetCurrentStack(_layer);
    CDialogManager::Get()->SetCurrentStack(_layer);
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Time"), 0);
  }

  void Lock(uint32_t key, bool locked) {
    CAnimTrackIK_VK* track = _looker->GetIKTrack(_layer);
    ASSERT_NE(track, nullptr);
    CKeyIK* ik = track->GetKeyIK(key);
    ASSERT_NE(ik, nullptr);
    ik->Flags = locked ? CKeyIK::FlagLocked : 0u;
  }

  // The drawing transforms, parents first, from the rig pose: the drawing of the disc is what is
  // looked at here, the current layer only gives the lock.
  void Place() {
    CDialogManager* dialogs = CDialogManager::Get();
    CDataObject* stack = dialogs->GetCurrentStack();
    dialogs->SetCurrentStack(nullptr);
    _character->ComputeRenderGTT(Transform());
    for (CObject3D* object :
         std::initializer_list<CObject3D*>{_neck, _head, _looker->GetChainEndObject(), _looker})
      object->ComputeRenderGTT(
          Transform(static_cast<CObject3D*>(object->GetParent())->GetRenderGTM(), Vec3f(1.f)));
    dialogs->SetCurrentStack(stack);
  }

  QImage Draw() {
    Place();
    _engine->Clear(kBackground);
    _engine->Clear();
    _view.Render();
    return GrabHost();
  }

  Vec3f Centre() {
    Place();
    return Vec3f(_looker->GetRenderGTM()[3]);
  }
  // The colour drawn at a window point (top row 0).
  static RGBAi Shown(const QPoint& at) { return ReadPixel(at.x(), at.y()); }
  // `colour` laid at its alpha over the background, as the views blend.
  static RGBAi OverBackground(const RGBAi& colour) {
    const auto mix = [&](uint8_t c, uint8_t b) {
      return static_cast<uint8_t>(std::lround((c * colour.a + b * (255.f - colour.a)) / 255.f));
    };
    return RGBAi{mix(colour.r, kBackground.r), mix(colour.g, kBackground.g), mix(colour.b, kBackground.b),
                 255};
  }

  // The object under the window point after the view's pick walk from id 1.
  CObject3D* PickAt(const QPoint& point) {
    Place();
    return SceneViewGL::PickAt(point).first;
  }

  CCharacter* _character = nullptr;
  CJoint* _neck = nullptr;
  CJoint* _head = nullptr;
  CAnimStack* _layer = nullptr;
  CLooker* _looker = nullptr;
  CCamera* _camera = nullptr;
};

TEST_F(LookerViewGL, TheTargetStandsInFrontOfTheHeadTurnedAsTheHeadIs) {
  ASSERT_NE(_looker, nullptr);
  CurrentAt(0);
  const Vec3f centre = Centre();
  EXPECT_LT(glm::distance(centre, Vec3f(-10.f, 0.f, 0.f)), 1e-3f);
  // The target's X axis runs along -Z: a disc in its own XY plane would be seen edge-on.
  const Mat4f& drawn = _looker->GetRenderGTM();
  EXPECT_LT(glm::distance(glm::normalize(Vec3f(drawn[0])), Vec3f(0.f, 0.f, -1.f)), 1e-4f);
}

// Selected or not, locked or not, on the first key; the disc is round on the screen and as large as
// the scene's controller size makes it, whatever the target's turn.
TEST_F(LookerViewGL, TheDiscFacesTheCameraInTheColoursOfItsSelectionAndItsLock) {
  struct Case {
    const char* golden;
    bool selected;
    bool locked;
    RGBAi colour;
  } const cases[] = {
      {"looker-unlocked.png", false, false, RGBAi{184, 184, 184, 127}},
      {"looker-unlocked-selected.png", true, false, RGBAi{255, 255, 255, 127}},
      {"looker-locked.png", false, true, RGBAi{21, 119, 165, 127}},
      {"looker-locked-selected.png", true, true, RGBAi{3, 169, 244, 127}},
  };
  CurrentAt(0);
  const Vec3f centre = Centre();
  // The camera looks along -Z with +X to the right and +Y up.
  const Vec3f right(1.f, 0.f, 0.f);
  const Vec3f up(0.f, 1.f, 0.f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    Select(c.selected ? _looker : nullptr);
    Lock(0, c.locked);
    const QImage image = Draw();
    const RGBAi expected = OverBackground(c.colour);
    for (const Vec3f& inside : {centre, centre + 0.9f * kRadius * right, centre - 0.9f * kRadius * up,
                                centre + 0.9f * kRadius * glm::normalize(right + up)}) {
      const RGBAi shown = Shown(Screen(inside));
      EXPECT_TRUE(Near(shown, expected)) << int(shown.r) << ", " << int(shown.g) << ", " << int(shown.b);
    }
    for (const Vec3f& outside : {centre + 1.1f * kRadius * right, centre - 1.1f * kRadius * up})
      EXPECT_TRUE(Near(Shown(Screen(outside)), kBackground));
    EXPECT_TRUE(pomtest::MatchesGolden(image, Golden(c.golden)));
  }
}

// Unlike the IK controller's ring, the disc shows without a current layer and between keys as well;
// the lock between keys is that of the interval.
TEST_F(LookerViewGL, TheDiscShowsWithoutALayerAndBetweenKeys) {
  const Vec3f centre = Centre();
  Lock(0, true);
  Lock(1, true);
  Draw();
  EXPECT_TRUE(Near(Shown(Screen(centre)), OverBackground(RGBAi{184, 184, 184, 127})));
  CurrentAt(5);
  Draw();
  EXPECT_TRUE(Near(Shown(Screen(centre)), OverBackground(RGBAi{21, 119, 165, 127})));
  Lock(1, false);
  Draw();
  EXPECT_TRUE(Near(Shown(Screen(centre)), OverBackground(RGBAi{184, 184, 184, 127})));
}

TEST_F(LookerViewGL, ViewPickReturnsTheController) {
  const Vec3f centre = Centre();
  EXPECT_EQ(PickAt(Screen(centre)), _looker);
  EXPECT_EQ(PickAt(Screen(centre + Vec3f(0.8f * kRadius, 0.f, 0.f))), _looker);
  EXPECT_NE(PickAt(Screen(centre + Vec3f(1.2f * kRadius, 0.f, 0.f))), _looker);
  CurrentAt(5);
  EXPECT_EQ(PickAt(Screen(centre)), _looker);
}

}  // namespace
