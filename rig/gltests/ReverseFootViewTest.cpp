// The reverse-foot controller in a view seen from above: the stadium-shaped band around the sole in
// the colours of its selection and of its lock, squashed when the sole is short, the T marks of the
// sole pivots in the rigging context only, pictures against golden images, and the view's pick walk
// naming the controller and a pivot.

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/UndoRedoManager.h"
#include "render/OpenGLRenderEngine.h"
#include "render/gltests/SceneViewFixture.h"
#include "rig/ActionAddReverseFoot.h"
#include "rig/AnimTrackIK_VK.h"
#include "rig/ControllerReverseFoot.h"
#include "rig/KeyIK.h"
#include "rig/ReverseFootLocator_VK.h"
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
#include <vector>

namespace {

QString Golden(const char* name) {
  return QStringLiteral(POM_SOURCE_DIR "/rig/gltests/data/") + QLatin1String(name);
}

const RGBAi kBackground{40, 40, 48, 255};
const RGBAi kGrey{184, 184, 184, 255};
const RGBAi kWhite{255, 255, 255, 255};
const RGBAi kLocked{186, 37, 37, 255};
const RGBAi kYellow{255, 228, 0, 255};
// With the scene's controller size 8: the outline stands 2 outside the pivots and the band is 2.6
// wide; a pivot's mark and pick disk are 2 across each way.
constexpr float kMargin = 2.f;
constexpr float kBand = 2.6f;
constexpr float kMark = 2.f;

// A leg whose ankle stands at (0, 1, -5) and whose ball joint lies at (0, 0, 5): a foot of length
// 10 along +Z, its controller at (0, 0, -5), the sole pivots at heel (0, 0, -10), left (5, 0, 0),
// right (-5, 0, 0) and toes (0, 0, 10). A camera 90 above looks straight down, -Z up on the screen.
// One layer keyed at frames 0, 10 and 20 (the closing entry) animates the leg.
class ReverseFootViewGL : public SceneViewGL {
 protected:
  void SetUp() override {
    SceneViewGL::SetUp();
    _character = pomtest::MakeNamed<CCharacter>("Rig", _scene);
    _scene->SetCurrentCharacter(_character);
    _leg.push_back(pomtest::MakeNamed<CJoint>("hip", _character));
    _leg.push_back(pomtest::MakeNamed<CJoint>("knee", _leg.back()));
    _leg.push_back(pomtest::MakeNamed<CJoint>("ankle", _leg.back()));
    _leg.push_back(pomtest::MakeNamed<CJoint>("ball_L", _leg.back()));
    CCharacterPose* pose = _character->FindRefPose();
    const Vec3f offsets[] = {{0.f, 10.f, -5.f}, {0.f, -5.f, 0.f}, {0.f, -4.f, 0.f}, {0.f, -1.f, 10.f}};
    for (size_t i = 0; i < _leg.size(); ++i) {
      const Mat4f local = glm::translate(Mat4f(1.f), offsets[i]);
      pose->SetMatrix(_leg[i]->GetControllerIndex(), local);
      _leg[i]->SetLTM(local);
    }
    _camera = pomtest::MakeNamed<CCamera>("Camera", _scene);
    SetMemberValue(_camera, CObject3D::__LTM,
                   glm::translate(Mat4f(1.f), Vec3f(0.f, 90.f, 0.f)) *
                       glm::rotate(Mat4f(1.f), -glm::half_pi<float>(), Vec3f(1.f, 0.f, 0.f)));
    SetMemberValue(_camera, CCameraBase::___targetDistance, 90.f);
    // Without the ground grid: the pictures hold the drawn objects alone.
    SetMemberValue(_camera, CCameraBase::__RenderFlags, 0x1038u & ~uint32_t(CCameraBase::RenderGrid));

    auto* animation = pomtest::MakeNamed<CAnimation>("Walk", _character->GetAnimDummy());
    int index = 0;
    CAnimStack::CreateMRSStack(_layer, index, animation);
    _layer->TimeArrayResize(3);
    const int32_t times[] = {0, 10, 20};
    for (uint32_t i = 0; i < 3; ++i) _layer->TimeArraySetKeyTime(i, times[i]);
    for (CJoint* joint : _leg) CAnimTrackMRS::Create_()->SetupAdditionalInfo(_layer, joint);
    _character->SetCurrentAnim(animation);

    _foot = CActionAddReverseFoot::PublicExecute(_leg.front(), _leg.back());
    Select(nullptr);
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

  void Lock(uint32_t key, bool locked) {
    CAnimTrackIK_VK* track = _foot->GetIKTrack(_layer);
    ASSERT_NE(track, nullptr);
    CKeyIK* ik = track->GetKeyIK(key);
    ASSERT_NE(ik, nullptr);
    ik->Flags = locked ? CKeyIK::FlagLocked : 0u;
  }

  // The sole pivots moved in the reference pose: heel (0, 0, -5), left (8, 0, 0), right (-8, 0, 0)
  // and toes (0, 0, 5) from the controller, a sole 10 long and 16 wide.
  void WidenTheSole() {
    CCharacterPose* pose = _character->FindRefPose();
    const Vec3f locals[] = {{0.f, 0.f, -5.f}, {8.f, 0.f, 5.f}, {-16.f, 0.f, 0.f}, {8.f, 0.f, 5.f}};
    for (unsigned i = 0; i < 4; ++i)
      pose->SetMatrix(_foot->GetLocator(i)->GetControllerIndex(), glm::translate(Mat4f(1.f), locals[i]));
    CUndoRedoManager::Get()->FinalizeAction(CAtom("Widen"), 0);
  }

  // The drawing transforms, parents first.
  void Place() {
    _character->ComputeRenderGTT(Transform());
    std::vector<CObject3D*> objects(_leg.begin(), _leg.end());
    objects.push_back(_foot);
    for (unsigned i = 0; i < CControllerReverseFoot::LocatorCount; ++i)
      objects.push_back(_foot->GetLocator(i));
    for (CObject3D* object : objects)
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

  static RGBAi Shown(const QPoint& at) { return ReadPixel(at.x(), at.y()); }
  static ::testing::AssertionResult ShowsAt(const Vec3f& at, const QPoint& pixel, const RGBAi& expected) {
    const RGBAi shown = Shown(pixel);
    if (Near(shown, expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << at.x << ", " << at.y << ", " << at.z << ") shows " << int(shown.r) << ", "
           << int(shown.g) << ", " << int(shown.b) << " instead of " << int(expected.r) << ", "
           << int(expected.g) << ", " << int(expected.b);
  }
  ::testing::AssertionResult Shows(const Vec3f& at, const RGBAi& expected) const {
    return ShowsAt(at, Screen(at), expected);
  }

  CObject3D* PickAt(const QPoint& point) {
    Place();
    return SceneViewGL::PickAt(point).first;
  }

  CCharacter* _character = nullptr;
  std::vector<CJoint*> _leg;
  CAnimStack* _layer = nullptr;
  CControllerReverseFoot* _foot = nullptr;
  CCamera* _camera = nullptr;
};

// The sole is 20 long and 10 wide: half circles of radius 5 around (0, 0, 5) and (0, 0, -5), the
// outline 2 outside them, the band from 7 to 9.6.
TEST_F(ReverseFootViewGL, TheBandRunsAroundTheSoleInTheColourOfItsSelection) {
  ASSERT_NE(_foot, nullptr);
  const float mid = 5.f + kMargin + 0.5f * kBand;
  const Vec3f onBand[] = {{mid, 0.f, 0.f}, {-mid, 0.f, 0.f}, {0.f, 0.f, 5.f + mid}, {0.f, 0.f, -5.f - mid}};
  const Vec3f offBand[] = {{3.f, 0.f, 2.f}, {mid + 2.f, 0.f, 0.f}, {0.f, 0.f, 5.f + mid + 2.f}};
  const struct {
    const char* golden;
    bool selected;
    RGBAi colour;
  } cases[] = {{"reverse-foot.png", false, kGrey}, {"reverse-foot-selected.png", true, kWhite}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    Select(c.selected ? _foot : nullptr);
    const QImage image = Draw();
    for (const Vec3f& at : onBand) EXPECT_TRUE(Shows(at, c.colour));
    for (const Vec3f& at : offBand) EXPECT_TRUE(Shows(at, kBackground));
    EXPECT_TRUE(pomtest::MatchesGolden(image, Golden(c.golden)));
  }
}

// A sole 10 long and 16 wide: the half circles (radius 8, widened to 10) are squashed by
// 10 / (1.5 x 16) along Z, their centres 1.67 either side of (0, 0, -5).
TEST_F(ReverseFootViewGL, AShortSoleHasItsHalfCirclesSquashed) {
  WidenTheSole();
  const float squash = 10.f / 24.f;
  const float h = 0.5f * (10.f - 2.f * squash * 8.f);
  const float r = 8.f + kMargin;
  const float toeTip = -5.f + h + squash * r;
  const QImage image = Draw();
  EXPECT_TRUE(Shows(Vec3f(r + 0.5f * kBand, 0.f, -5.f), kGrey));
  // Beside the toe and heel pivots' marks.
  EXPECT_TRUE(Shows(Vec3f(1.f, 0.f, toeTip + 0.5f * kBand), kGrey));
  EXPECT_TRUE(Shows(Vec3f(1.f, 0.f, -10.f - toeTip - 0.5f * kBand), kGrey));
  // Round half circles would reach 5 further.
  EXPECT_TRUE(Shows(Vec3f(1.f, 0.f, toeTip + kBand + 2.f), kBackground));
  EXPECT_TRUE(pomtest::MatchesGolden(image, Golden("reverse-foot-squashed.png")));
}

// Each pivot's T: the heel's bar runs along X, its stub toward -Z; the left edge's bar along Z,
// its stub toward +X.
TEST_F(ReverseFootViewGL, TheSolePivotsShowTheirMarksInTheRiggingContextOnly) {
  const QImage image = Draw();
  const Vec3f heel(0.f, 0.f, -10.f);
  const Vec3f left(5.f, 0.f, 0.f);
  EXPECT_TRUE(Shows(heel + Vec3f(0.6f * kMark, 0.f, 0.f), kYellow));
  EXPECT_TRUE(Shows(heel + Vec3f(-0.6f * kMark, 0.f, 0.f), kYellow));
  EXPECT_TRUE(Shows(heel + Vec3f(0.f, 0.f, -0.6f * kMark), kYellow));
  EXPECT_FALSE(Shows(heel + Vec3f(0.f, 0.f, 0.6f * kMark), kYellow));
  EXPECT_TRUE(Shows(left + Vec3f(0.f, 0.f, 0.6f * kMark), kYellow));
  EXPECT_TRUE(Shows(left + Vec3f(0.6f * kMark, 0.f, 0.f), kYellow));
  EXPECT_FALSE(Shows(left + Vec3f(-0.6f * kMark, 0.f, 0.f), kYellow));
  EXPECT_TRUE(pomtest::MatchesGolden(image, Golden("reverse-foot-marks.png")));
  Select(_foot->GetLocator(0));
  Draw();
  EXPECT_TRUE(Shows(heel + Vec3f(0.6f * kMark, 0.f, 0.f), RGBAi{70, 200, 255, 255}));
  AnimationContextAt(0);
  Draw();
  EXPECT_TRUE(Shows(heel + Vec3f(0.6f * kMark, 0.f, 0.f), kBackground));
  EXPECT_TRUE(Shows(left + Vec3f(0.f, 0.f, 0.6f * kMark), kBackground));
}

// In the animation context the band shows on the keys of the current layer only, in the lock
// colour on a locked key.
TEST_F(ReverseFootViewGL, OnALockedKeyTheBandTurnsRedAndBetweenKeysItIsNotDrawn) {
  const Vec3f onBand(5.f + kMargin + 0.5f * kBand, 0.f, 0.f);
  Lock(0, true);
  AnimationContextAt(0);
  QImage image = Draw();
  EXPECT_TRUE(Shows(onBand, kLocked));
  EXPECT_TRUE(pomtest::MatchesGolden(image, Golden("reverse-foot-locked.png")));
  Select(_foot);
  Draw();
  EXPECT_TRUE(Shows(onBand, RGBAi{255, 15, 15, 255}));
  Select(nullptr);
  AnimationContextAt(10);
  Draw();
  EXPECT_TRUE(Shows(onBand, kGrey));
  AnimationContextAt(5);
  Draw();
  EXPECT_TRUE(Shows(onBand, kBackground));
}

TEST_F(ReverseFootViewGL, ViewPickReturnsTheControllerAndTheSolePivots) {
  const float mid = 5.f + kMargin + 0.5f * kBand;
  EXPECT_EQ(PickAt(Screen(Vec3f(mid, 0.f, 0.f))), _foot);
  EXPECT_EQ(PickAt(Screen(Vec3f(0.f, 0.f, -5.f - mid))), _foot);
  // The pick disk of a pivot faces the camera, radius 2.
  const Vec3f toes(0.f, 0.f, 10.f);
  EXPECT_EQ(PickAt(Screen(toes + Vec3f(0.8f * kMark, 0.f, 0.f))), _foot->GetLocator(3));
  EXPECT_EQ(PickAt(Screen(toes + Vec3f(0.f, 0.f, -0.8f * kMark))), _foot->GetLocator(3));
  EXPECT_NE(PickAt(Screen(toes + Vec3f(1.2f * kMark, 0.f, 0.f))), _foot->GetLocator(3));
}

// A foot facing another way than +Z: the outline still runs around its own sole, its half circles
// at its toe and heel and its straight sides along it.
TEST_F(ReverseFootViewGL, TheBandFollowsAFootTurnedOnTheGround) {
  // The ball joint moved to 10 from the ankle along (0.8, 0, 0.6), and the foot made again.
  const Vec3f forward(0.8f, 0.f, 0.6f);
  CCharacterPose* pose = _character->FindRefPose();
  const Mat4f ball = glm::translate(Mat4f(1.f), Vec3f(10.f * forward.x, -1.f, 10.f * forward.z));
  pose->SetMatrix(_leg.back()->GetControllerIndex(), ball);
  _leg.back()->SetLTM(ball);
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Turn"), 0);
  _foot->Init(true);
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Again"), 0);
  // The controller under the ankle at (0, 0, -5); the sole's centre 5 forward of it, the toe and
  // heel centres 5 either side of that along the foot.
  const Vec3f lateral(forward.z, 0.f, -forward.x);
  const Vec3f centre = Vec3f(0.f, 0.f, -5.f) + 5.f * forward;
  const float mid = 5.f + kMargin + 0.5f * kBand;
  Draw();
  for (const Vec3f& at : {centre + mid * lateral, centre - mid * lateral, centre + (5.f + mid) * forward,
                          centre - (5.f + mid) * forward, centre + 5.f * forward + mid * lateral})
    EXPECT_TRUE(Shows(at, kGrey));
  for (const Vec3f& at :
       {centre + 2.f * lateral, centre + (5.f + mid + 2.f) * forward, centre + (mid + 2.f) * lateral})
    EXPECT_TRUE(Shows(at, kBackground));
}

}  // namespace
