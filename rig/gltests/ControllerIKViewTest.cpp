// The IK controller in a view: its ring drawn at the chain's end in the colours of its selection
// and of its key's lock, pictures of the four against golden images, the view's pick walk naming
// it, and its keyed visibility in the animation context (shown and picked on a key only; on the
// loop-closing entry only picked).

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/UndoRedoManager.h"
#include "render/OpenGLRenderEngine.h"
#include "render/gltests/SceneViewFixture.h"
#include "rig/ActionAddIK.h"
#include "rig/AnimTrackIK_VK.h"
#include "rig/ControllerIK.h"
#include "rig/KeyIK.h"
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

#include <initializer_list>

namespace {

QString Golden(const char* name) {
  return QStringLiteral(POM_SOURCE_DIR "/rig/gltests/data/") + QLatin1String(name);
}

// Rig > l_Shoulder > l_Elbow > l_Hand, the last bone pointing at a camera 60 units in front, so
// that the ring about it faces the camera; an IK controller on the arm made by the add-IK command,
// and one layer keyed at frames 0, 10 and 20 (the closing entry) animating the arm.
class ControllerIKViewGL : public SceneViewGL {
 protected:
  void SetUp() override {
    SceneViewGL::SetUp();
    _character = pomtest::MakeNamed<CCharacter>("Rig", _scene);
    _scene->SetCurrentCharacter(_character);
    _shoulder = pomtest::MakeNamed<CJoint>("l_Shoulder", _character);
    _elbow = pomtest::MakeNamed<CJoint>("l_Elbow", _shoulder);
    _hand = pomtest::MakeNamed<CJoint>("l_Hand", _elbow);
    CCharacterPose* pose = _character->FindRefPose();
    const std::pair<CJoint*, Vec3f> places[] = {{_shoulder, Vec3f(-16.f, 8.f, -6.f)},
                                                {_elbow, Vec3f(12.f, -6.f, 0.f)},
                                                {_hand, Vec3f(0.f, 0.f, 6.f)}};
    for (const auto& place : places) {
      const Mat4f local = glm::translate(Mat4f(1.f), place.second);
      pose->SetMatrix(place.first->GetControllerIndex(), local);
      place.first->SetLTM(local);
    }
    _camera = pomtest::MakeNamed<CCamera>("Camera", _scene);
    SetMemberValue(_camera, CObject3D::__LTM, glm::translate(Mat4f(1.f), Vec3f(0.f, 0.f, 60.f)));
    SetMemberValue(_camera, CCameraBase::___targetDistance, 60.f);
    // Without the ground grid: the pictures hold the drawn objects alone.
    SetMemberValue(_camera, CCameraBase::__RenderFlags, 0x1038u & ~uint32_t(CCameraBase::RenderGrid));

    auto* animation = pomtest::MakeNamed<CAnimation>("Reach", _character->GetAnimDummy());
    int index = 0;
    CAnimStack::CreateMRSStack(_layer, index, animation);
    _layer->TimeArrayResize(3);
    const int32_t times[] = {0, 10, 20};
    for (uint32_t i = 0; i < 3; ++i) _layer->TimeArraySetKeyTime(i, times[i]);
    CAnimTrackMRS::Create_()->SetupAdditionalInfo(_layer, _shoulder);
    _character->SetCurrentAnim(animation);

    _controller = CActionAddIK::PublicExecute(_hand, _shoulder);
    CUndoRedoManager::Get()->FinalizeAction(CAtom("New"), 0);

    Look(_camera);
  }

  void TearDown() override {
    if (CDialogManager* dialogs = CDialogManager::GetOrNot()) dialogs->SetCurrentStack(nullptr);
    SceneViewGL::TearDown();
  }

  // The animation context at `frame` with the layer current, as the editors set it.
  void AnimationContextAt(int frame) {
    SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t(1));
    _document->SetCurrentFrame(frame);
    SetMemberValue(_scene, CScene::__Time, int32_t(frame));
    SetMemberValue(_layer->GetParent(), CAnimation::__CurrentTime, int32_t(frame));
    static_cast<CAnimation*>(_layer->GetParent())->SetCurrentStack(_layer);
    CDialogManager::Get()->SetCurrentStack(_layer);
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Context"), 0);
  }

  CAnimTrackIK_VK* Track() const { return _controller->GetIKTrack(_layer); }

  void Lock(uint32_t key, bool locked) {
    CKeyIK* ik = Track()->GetKeyIK(key);
    ASSERT_NE(ik, nullptr);
    ik->Flags = locked ? CKeyIK::FlagLocked : 0u;
  }

  // The drawing transforms, parents first.
  void Place() {
    _character->ComputeRenderGTT(Transform());
    for (CObject3D* object : std::initializer_list<CObject3D*>{_shoulder, _elbow, _hand, _controller})
      object->ComputeRenderGTT(
          Transform(static_cast<CObject3D*>(object->GetParent())->GetRenderGTM(), Vec3f(1.f)));
  }

  QImage Draw() {
    Place();
    _engine->Clear(RGBAi{40, 40, 48, 255});
    _engine->Clear();
    _view.Render();
    return GrabHost();
  }

  Vec3f Position(const CObject3D* object) const { return Vec3f(object->GetRenderGTM()[3]); }
  // A point on the flat ring, between its radii (1 and 1.3 times the scene's controller size 8),
  // below and to the left of the chain's end where no bone passes; and one inside the ring.
  QPoint OnRing() {
    Place();
    const float r = 1.15f * 8.f;
    return Screen(Position(_hand) + Vec3f(-r * 0.7071f, -r * 0.7071f, 0.f));
  }
  QPoint InsideRing() {
    Place();
    return Screen(Position(_hand) + Vec3f(-3.f, -3.f, 0.f));
  }
  // The colour drawn at a window point (top row 0), alpha left out.
  static QRgb Shown(const QPoint& at) {
    const RGBAi pixel = ReadPixel(at.x(), at.y());
    return qRgb(pixel.r, pixel.g, pixel.b);
  }

  // The object under the window point after the view's pick walk from id 1.
  CObject3D* PickAt(const QPoint& point, PickList* walked = nullptr) {
    Place();
    return SceneViewGL::PickAt(point, walked).first;
  }

  static QRgb Rgb(const RGBAi& c) { return qRgb(c.r, c.g, c.b); }

  CCharacter* _character = nullptr;
  CJoint* _shoulder = nullptr;
  CJoint* _elbow = nullptr;
  CJoint* _hand = nullptr;
  CAnimStack* _layer = nullptr;
  CControllerIK* _controller = nullptr;
  CCamera* _camera = nullptr;
};

TEST_F(ControllerIKViewGL, TheCommandPutsTheControllerOnTheHandWithItsRingFacingTheLastBone) {
  ASSERT_NE(_controller, nullptr);
  EXPECT_EQ(_controller->GetParent(), _character);
  EXPECT_EQ(_controller->GetDecoratorAxis(), CControllerIK::AxisZ);
  ASSERT_NE(Track(), nullptr);
  EXPECT_EQ(Track()->GetKeyCount(), 3u);
  Place();
  const Vec3f hand = Position(_hand);
  const Vec3f drawn = Position(_controller);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(drawn[c], hand[c], 1e-4f) << "coordinate " << c;
}

// Selected or not, locked or not, on the first key in the animation context; and the plain and
// selected colours in the rig context, where the controller is not keyed.
TEST_F(ControllerIKViewGL, TheRingIsDrawnInTheColoursOfItsSelectionAndItsLock) {
  struct Case {
    const char* golden;
    bool selected;
    bool locked;
    RGBAi colour;
  } const cases[] = {
      {"ik-ring-unlocked.png", false, false, RGBAi{184, 184, 184, 255}},
      {"ik-ring-unlocked-selected.png", true, false, RGBAi{255, 255, 255, 255}},
      {"ik-ring-locked.png", false, true, RGBAi{192, 43, 32, 255}},
      {"ik-ring-locked-selected.png", true, true, RGBAi{244, 67, 54, 255}},
  };
  AnimationContextAt(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    Select(c.selected ? _controller : nullptr);
    Lock(0, c.locked);
    const QImage image = Draw();
    EXPECT_EQ(Shown(OnRing()), Rgb(c.colour));
    // The centre of the ring stays empty.
    EXPECT_EQ(Shown(InsideRing()), qRgb(40, 40, 48));
    EXPECT_TRUE(pomtest::MatchesGolden(image, Golden(c.golden)));
  }
}

TEST_F(ControllerIKViewGL, TheRingKeepsItsSizeWhateverTheControllersScale) {
  Draw();
  const QPoint ring = OnRing();
  const QRgb plain = Shown(ring);
  SetMemberValue(_controller, CObject3D::__LTM,
                 _controller->GetLTM() * glm::scale(Mat4f(1.f), Vec3f(3.f, 3.f, 3.f)));
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Scale"), 0);
  Draw();
  EXPECT_EQ(Shown(ring), plain);
  EXPECT_EQ(Shown(ring), qRgb(184, 184, 184));
}

TEST_F(ControllerIKViewGL, ViewPickReturnsTheController) {
  EXPECT_EQ(PickAt(OnRing()), _controller);
  EXPECT_EQ(PickAt(InsideRing()), nullptr);
  AnimationContextAt(10);
  EXPECT_EQ(PickAt(OnRing()), _controller);
}

// In the animation context the controller exists at its keys: between two keys nothing is drawn
// nor picked; on the closing entry of a looping layer the ring is not drawn but still picked.
TEST_F(ControllerIKViewGL, BetweenKeysNothingAndOnTheLoopEntryOnlyThePickShape) {
  SetMemberValue(_layer, CAnimStack::__Flags, uint32_t(CAnimStack::FlagLoop));
  struct Case {
    int frame;
    bool drawn;
    bool picked;
  } const cases[] = {{0, true, true}, {5, false, false}, {10, true, true}, {20, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    AnimationContextAt(c.frame);
    Draw();
    EXPECT_EQ(Shown(OnRing()) == qRgb(184, 184, 184), c.drawn);
    PickList picks;
    EXPECT_EQ(PickAt(OnRing(), &picks) == _controller, c.picked);
    bool listed = false;
    for (const auto& pick : picks) listed = listed || pick.first == _controller;
    EXPECT_EQ(listed, c.picked);
  }
}

}  // namespace
