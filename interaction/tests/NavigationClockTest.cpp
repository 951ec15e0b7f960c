// Camera navigation of a scene's focused camera (the orbit against its formula, degenerate drags,
// an upside-down camera, the drag's dispatch by button) and the playback clock on a fake time
// source, started by the play commands on a character's animation (wrapping at the scene's frame
// rate, the time bar's range, the run-on mode, stopping, refusals).
#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "animeditors/TimelineButtons.h"
#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/GeneralPreferences.h"
#include "app/preferences/Preferences.h"
#include "app/preferences/TimelinePreferences.h"
#include "interaction/CameraNavigation.h"
#include "interaction/PlayActions.h"
#include "interaction/PlaybackClock.h"
#include "interaction/ViewInteraction.h"
#include "interaction/tests/ViewFixture.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "tests/support/NamedObject.h"
#include "tests/support/WorkspaceTestSupport.h"
#include "ui/core/ControlHost.h"
#include "ui/core/HostInput.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/DialogManager.h"
#include "scene/CameraBase.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <QStringList>

#include <cmath>
#include <random>
#include <vector>

namespace {

// ---- navigation ----

// The current document's scene in its one-view layout; its focused camera 10 units in front of
// (0, 2, 0) looking at it, the orbit's pivot.
class Navigation : public testing::Test {
 protected:
  static void SetUpTestSuite() { CDataObjectContentRegManager::FinalizeAll(); }
  void SetUp() override {
    _document = pomtest::NewEmptyDocument();
    pomtest::MakeCurrent(_document);
    _scene = CScene::Create_();
    _scene->SetParent(_document);
    _scene->CreateLayouts();
    _scene->ChangeLayout(CScene::LayoutSingle, -1, -1);
    _camera = _scene->GetFocusedCam();
    ASSERT_NE(_camera, nullptr);
    SetLTM(glm::translate(Mat4f(1.f), Vec3f(0.f, 2.f, 10.f)));
    SetMemberValue(_camera, CCameraBase::___targetDistance, 10.f);
    CDialogManager::Get()->OnFileChanged();
  }
  void TearDown() override {
    CDialogManager::Release();
    pomtest::ReleaseWorkspace();
  }
  void SetLTM(const Mat4f& matrix) { SetMemberValue(_camera, CObject3D::__LTM, matrix); }
  Mat4f LTM() const { return _camera->GetLTM(); }
  void Drag(CCameraNavigation::ViewManipMode mode, long dx, long dy) {
    navigation.OnMouseBtDown(mode);
    navigation.CameraOnMouseMoved(dx, dy);
    navigation.OnMouseBtUp();
  }

  CFileObject* _document = nullptr;
  CScene* _scene = nullptr;
  CCameraBase* _camera = nullptr;
  CControlHost host;
  CHostInput input{host, nullptr};
  CCameraNavigation navigation{input, &host};
};

float OrthonormalError(const glm::mat4& m) {
  const glm::mat3 r(m);
  const glm::mat3 e = glm::transpose(r) * r - glm::mat3(1.f);
  float error = 0.f;
  for (int c = 0; c < 3; ++c)
    for (int row = 0; row < 3; ++row) error = std::max(error, std::fabs(e[c][row]));
  return error;
}

// The orbit written out step by step: angles, the pivot frame F of columns x, y = Y x x, z = Y
// and the pivot, and F Rz(-yaw) Rx(pitch) F^-1 G.
glm::mat4 OrbitByTheFormula(const glm::mat4& g, const glm::vec3& pivot, float dx, float dy) {
  const double twoPi = 2.0 * 3.14159265358979323846;
  double pitch = std::fmod(twoPi - 0.005 * dy, twoPi);
  const double rate = pitch > twoPi / 4 && pitch < 3 * twoPi / 4 ? -0.005 : 0.005;
  const double yaw = std::fmod(rate * dx + twoPi, twoPi);
  const glm::vec3 up(0.f, 1.f, 0.f);
  const glm::vec3 v = glm::cross(up, glm::vec3(g[2]));
  const glm::vec3 x = glm::normalize(v);
  if (glm::dot(glm::vec3(g[1]), up) < 0.f) pitch = -pitch;
  const glm::mat4 frame(glm::vec4(x, 0.f), glm::vec4(glm::cross(up, x), 0.f), glm::vec4(up, 0.f),
                        glm::vec4(pivot, 1.f));
  const glm::mat4 rz = glm::rotate(glm::mat4(1.f), float(-yaw), glm::vec3(0.f, 0.f, 1.f));
  const glm::mat4 rx = glm::rotate(glm::mat4(1.f), float(pitch), glm::vec3(1.f, 0.f, 0.f));
  return frame * rz * rx * glm::inverse(frame) * g;
}

TEST_F(Navigation, TheOrbitTurnsTheFocusedCameraAboutItsPivotAsTheFormulaSays) {
  // A horizontal drag turns about the vertical through the pivot 10 units ahead.
  Drag(CCameraNavigation::ManipOrbit, 100, 0);
  const glm::vec3 pivot(0.f, 2.f, 0.f);
  glm::vec3 position(LTM()[3]);
  EXPECT_NEAR(glm::length(position - pivot), 10.f, 1e-4f);
  EXPECT_NEAR(position.y, 2.f, 1e-4f);
  EXPECT_NEAR(std::fabs(std::atan2(position.x, position.z)), 0.5f, 1e-4f);
  EXPECT_LT(glm::length(glm::normalize(position - pivot) - glm::vec3(LTM()[2])), 1e-4f);
  EXPECT_LT(OrthonormalError(LTM()), 1e-5f);

  // A diagonal drag from a camera turned and tilted, against the formula.
  const glm::mat4 start = glm::translate(glm::mat4(1.f), glm::vec3(3.f, 5.f, 8.f)) *
                          glm::rotate(glm::mat4(1.f), 0.7f, glm::vec3(0.f, 1.f, 0.f)) *
                          glm::rotate(glm::mat4(1.f), -0.3f, glm::vec3(1.f, 0.f, 0.f));
  SetLTM(start);
  Drag(CCameraNavigation::ManipOrbit, 37, -23);
  const glm::mat4 expected =
      OrbitByTheFormula(start, glm::vec3(start[3]) - 10.f * glm::vec3(start[2]), 37.f, -23.f);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(LTM()[c][r], expected[c][r], 1e-4f) << c << "," << r;
  // The drag is over.
  EXPECT_EQ(input._viewManipMode, 0);
  EXPECT_FALSE(input._cameraManipulating);
}

TEST_F(Navigation, SeededRandomDragsNeverStoreNaN) {
  std::mt19937 random(1234);
  std::uniform_int_distribution<long> step(-4000, 4000);
  navigation.OnMouseBtDown(CCameraNavigation::ManipOrbit);
  for (int i = 0; i < 300; ++i) {
    navigation.CameraOnMouseMoved(step(random), step(random));
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) ASSERT_FALSE(std::isnan(LTM()[c][r])) << i;
    ASSERT_LT(OrthonormalError(LTM()), 1e-3f) << i;
  }
  // A camera looking straight down, and a degenerate matrix.
  SetLTM(glm::rotate(glm::mat4(1.f), -1.5707964f, glm::vec3(1.f, 0.f, 0.f)));
  navigation.CameraOnMouseMoved(30, 40);
  EXPECT_LT(OrthonormalError(LTM()), 1e-3f);
  const glm::mat4 degenerate = CCameraNavigation::Orbit(glm::mat4(0.f), glm::vec3(0.f), 30, 40);
  EXPECT_EQ(degenerate, glm::mat4(1.f)) << "no NaN: the identity";
}

TEST_F(Navigation, AnUpsideDownCameraOrbitsReversedForTheWholeDrag) {
  SetLTM(glm::rotate(glm::mat4(1.f), 3.14159265f, glm::vec3(0.f, 0.f, 1.f)));
  navigation.OnMouseBtDown(CCameraNavigation::ManipOrbit);
  navigation.CameraOnMouseMoved(10, 0);
  EXPECT_TRUE(navigation.IsOrbitInverted());
  // Turned upright during the drag: still reversed until the drag ends.
  SetLTM(glm::mat4(1.f));
  navigation.CameraOnMouseMoved(10, 0);
  EXPECT_TRUE(navigation.IsOrbitInverted());
  navigation.OnMouseBtUp();
  navigation.OnMouseBtDown(CCameraNavigation::ManipOrbit);
  navigation.CameraOnMouseMoved(10, 0);
  EXPECT_FALSE(navigation.IsOrbitInverted());
}

// Pan, zoom and tilt are the camera's own operations: the drag hands them on and counts as a
// camera manipulation without orbiting (the zoom moves the camera along its line of sight, the
// view without a size pans nothing); a second press during a drag changes nothing.
TEST_F(Navigation, PanZoomAndTiltDragsDoNotOrbit) {
  for (auto mode :
       {CCameraNavigation::ManipPan, CCameraNavigation::ManipZoom, CCameraNavigation::ManipTilt}) {
    SCOPED_TRACE(int(mode));
    const Mat4f before = LTM();
    navigation.OnMouseBtDown(mode);
    navigation.OnMouseBtDown(CCameraNavigation::ManipOrbit);
    EXPECT_EQ(input._viewManipMode, int(mode));
    EXPECT_FALSE(input._cameraManipulating);
    navigation.CameraOnMouseMoved(30, 10);
    EXPECT_TRUE(input._cameraManipulating);
    navigation.OnMouseBtUp();
    EXPECT_EQ(glm::mat3(LTM()), glm::mat3(before));
    EXPECT_EQ(LTM()[3].x, before[3].x);
    EXPECT_EQ(LTM()[3].y, before[3].y);
    if (mode == CCameraNavigation::ManipZoom)
      EXPECT_NE(LTM()[3].z, before[3].z);
    else
      EXPECT_EQ(LTM()[3].z, before[3].z);
  }
}

// ---- playback ----

// Hero's animation "Walk" in the animation context of the current document's scene at 25 frames
// a second (40 ms a frame): one layer keyed at 0 and 9, closed at 20, so the animation runs from
// frame 0 to frame 9. The clock reads a fake time.
class Playback : public testing::Test {
 public:
  static void SetUpTestSuite() { CDataObjectContentRegManager::FinalizeAll(); }
  void SetUp() override {
    _document = pomtest::NewEmptyDocument();
    pomtest::MakeCurrent(_document);
    _scene = CScene::Create_();
    _scene->SetParent(_document);
    SetMemberValue(_scene, CScene::__FrameRate, uint32_t{25});
    SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t{1});
    _character = pomtest::MakeNamed<CCharacter>("Hero", _scene);
    _animation = interactiontest::MakeWalk(_character);
    _scene->SetCurrentCharacter(_character);
    CUndoRedoManager::Get()->FinalizeAction(CAtom("New"), 0);
    Follow();
    SetUnified(false);
    SetMemberValue(General(), CGeneralPreferences::__PlayAnimMode, uint8_t{0});
    now = 0;
    Clock().SetTimeSource([] { return now; });
    Clock().SetRestartHook([] { now = 0; });
  }
  void TearDown() override {
    Clock().StopAnimation();
    Clock().SetTimeSource(nullptr);
    Clock().SetRestartHook(nullptr);
    SetUnified(false);
    CDialogManager::Release();
    pomtest::ReleaseWorkspace();
  }
  // The dialog manager follows the scene's editing context.
  static void Follow() {
    CDialogManager::Get()->OnFileChanged();
    CDialogManager::Get()->OnAfterCommand();
  }
  static CPlaybackClock& Clock() { return CViewInteraction::Get().GetPlaybackClock(); }
  static CGeneralPreferences* General() { return CPreferences::Get()->GetPrefNode<CGeneralPreferences>(); }
  static void SetUnified(bool unified) {
    SetMemberValue(CTimelinePreferences::Find(), CTimelinePreferences::__UnifiedTimeline, unified);
  }
  // Runs a play command by its registered name as its button does.
  static void Run(const char* name) {
    CUserActionManager::Get()->ExecuteAction(CAtom(name), CParamList(), nullptr);
    CUserActionManager::Get()->AfterMessage();
  }
  // The frame shown `ms` after the start.
  int ShownAt(int64_t ms) {
    now = ms;
    Clock().UpdateRender(false);
    return _document->GetCurrentFrame();
  }

  static int64_t now;
  CFileObject* _document = nullptr;
  CScene* _scene = nullptr;
  CCharacter* _character = nullptr;
  CAnimation* _animation = nullptr;
};
int64_t Playback::now = 0;

TEST_F(Playback, ThePlayCommandsAreRegisteredAndNeedACurrentAnimation) {
  EXPECT_EQ(CUserActionManager::GetActionInfoBase(&CActionPlay::ActionInfo.GetAtom()),
            &CActionPlay::ActionInfo);
  EXPECT_EQ(CActionPlay::ActionInfo.GetAtom(), CAtom("Play"));
  EXPECT_EQ(CActionPlayRange::ActionInfo.GetAtom(), CAtom("PlayRange"));
  EXPECT_TRUE(CActionPlay::ActionInfo.CanSelfExec());
  EXPECT_TRUE(CActionPlayRange::ActionInfo.CanSelfExec());
  _character->SetCurrentAnim(nullptr);
  Follow();
  EXPECT_FALSE(CActionPlay::ActionInfo.CanSelfExec());
  EXPECT_FALSE(CActionPlayRange::ActionInfo.CanSelfExec());
  Run("Play");
  EXPECT_EQ(Clock().GetPlayMode(), CPlaybackClock::PlayStopped);
}

// Range 0..9, start frame 0, 40 ms a frame: at 440 ms frame 11 is shown as 1. The frame is the
// document's render frame, which the views draw.
TEST_F(Playback, PlayShowsTheFrameOfTheClockWrappedInTheAnimation) {
  struct Case {
    double ms;
    int frame;
  };
  for (const Case& c : {Case{0, 0}, Case{39, 0}, Case{40, 1}, Case{399, 9}, Case{400, 0}, Case{440, 1}})
    EXPECT_EQ(CPlaybackClock::FrameAt(c.ms, 40.f, 0, 0, 9), c.frame) << c.ms;

  SetMemberValue(_animation, CAnimation::__CurrentTime, 3);  // the timeline's frame
  Run("Play");
  ASSERT_EQ(Clock().GetPlayMode(), CPlaybackClock::PlayAnimation);
  EXPECT_EQ(Clock().GetRangeStart(), 0);
  EXPECT_EQ(Clock().GetRangeEnd(), 9);
  EXPECT_EQ(_document->GetCurrentFrame(), 3) << "playback starts on the timeline's frame";
  EXPECT_EQ(ShownAt(80), 5);
  EXPECT_EQ(ShownAt(440), 4);  // 3 + 11 = 14, past 9: 0 + (14 - 9 - 1) mod 10
  // Play again stops: the views keep the frame, the timeline stays where it was.
  Run("Play");
  EXPECT_EQ(Clock().GetPlayMode(), CPlaybackClock::PlayStopped);
  EXPECT_EQ(_document->GetCurrentFrame(), 4);
  EXPECT_EQ(_scene->GetCurrentTimeOnTimeLine(), 3);
}

TEST_F(Playback, StoppingMovesAUnifiedTimelineToTheFrameShownButStopAnimationDoesNot) {
  SetUnified(true);
  Run("Play");
  EXPECT_EQ(ShownAt(120), 3);
  Run("Play");
  EXPECT_EQ(_scene->GetCurrentTimeOnTimeLine(), 3);
  Run("Play");
  EXPECT_EQ(ShownAt(200), 8);
  Clock().StopAnimation();
  EXPECT_EQ(Clock().GetPlayMode(), CPlaybackClock::PlayStopped);
  EXPECT_EQ(_scene->GetCurrentTimeOnTimeLine(), 3);
}

TEST_F(Playback, PlayRangePlaysTheVisiblePartOfTheTimeBarAndSwitchesModes) {
  SetMemberValue(_animation, CAnimation::__TimeBarInfo, CTimeBarInfo{0, 100, 20, 3});  // frames 20 to 23
  SetMemberValue(_animation, CAnimation::__CurrentTime, 20);
  Run("Play");
  ASSERT_EQ(Clock().GetPlayMode(), CPlaybackClock::PlayAnimation);
  Run("PlayRange");  // the other mode switches
  ASSERT_EQ(Clock().GetPlayMode(), CPlaybackClock::PlayTimeBarRange);
  EXPECT_EQ(Clock().GetRangeStart(), 20);
  EXPECT_EQ(Clock().GetRangeEnd(), 23);
  EXPECT_EQ(ShownAt(120), 23);
  EXPECT_EQ(ShownAt(160), 20);
  EXPECT_EQ(ShownAt(200), 21);
  Run("PlayRange");
  EXPECT_EQ(Clock().GetPlayMode(), CPlaybackClock::PlayStopped);
}

TEST_F(Playback, TheFrameRateThePlaySpeedAndTheRunOnMode) {
  // 24 frames a second are 41.67 ms, not 41; a speed of 0 counts as 0.00001.
  float ms = 0.f;
  ASSERT_TRUE(CPlaybackClock::MsPerFrame(24, 1.f, ms));
  EXPECT_NEAR(ms, 41.6667f, 1e-3f);
  ASSERT_TRUE(CPlaybackClock::MsPerFrame(24, 0.f, ms));
  EXPECT_GT(ms, 1e6f);
  EXPECT_FALSE(CPlaybackClock::MsPerFrame(0, 1.f, ms));

  SetMemberValue(_scene, CScene::__FrameRate, uint32_t{24});
  SetMemberValue(CTimelinePreferences::Find(), CTimelinePreferences::__PlaySpeed, 2.f);
  SetMemberValue(General(), CGeneralPreferences::__PlayAnimMode, uint8_t{1});
  Run("Play");
  EXPECT_NEAR(Clock().GetMsPerFrame(), 20.8333f, 1e-3f);
  EXPECT_EQ(Clock().GetRangeEnd(), CPlaybackClock::NoEnd);
  EXPECT_EQ(ShownAt(1010), 48) << "the run-on mode never wraps";
  Run("Play");
  SetMemberValue(CTimelinePreferences::Find(), CTimelinePreferences::__PlaySpeed, 1.f);
}

TEST_F(Playback, NothingPlaysInTheRiggingContextWithoutKeysOrWithoutAFrameRate) {
  struct Case {
    const char* what;
    void (*change)(Playback&);
  } cases[] = {
      {"rigging context",
       [](Playback& t) { SetMemberValue(t._scene, CScene::__InterfaceContextIndex, uint8_t{0}); }},
      {"no frame rate", [](Playback& t) { SetMemberValue(t._scene, CScene::__FrameRate, uint32_t{0}); }},
      {"an animation without layers",
       [](Playback& t) {
         CAnimation* empty = pomtest::MakeNamed<CAnimation>("Empty", t._character);
         t._character->SetCurrentAnim(empty);
         Follow();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change(*this);
    Run("Play");
    EXPECT_EQ(Clock().GetPlayMode(), CPlaybackClock::PlayStopped);
  }
  // A time bar without a range has nothing to play either.
  SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t{1});
  SetMemberValue(_scene, CScene::__FrameRate, uint32_t{25});
  Run("PlayRange");
  EXPECT_EQ(Clock().GetPlayMode(), CPlaybackClock::PlayStopped);
}

QStringList s_messages;

TEST_F(Playback, PlayedFramesLogNothingByDefault) {
  s_messages.clear();
  QtMessageHandler previous = qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext&, const QString& text) { s_messages << text; });
  Run("Play");
  ShownAt(80);
  qInstallMessageHandler(previous);
  EXPECT_TRUE(s_messages.filter(QStringLiteral("RenderFrame")).isEmpty());
}

}  // namespace

// The time bar's play buttons: pushed while their mode plays; the play switch's right-click turns
// the run-on mode over only while it does not play, and the switch shows the pictures of the mode.
TEST_F(Playback, ThePlayButtonsFollowTheClockAndTheSwitchTurnsTheRunOnModeOver) {
  SetMemberValue(_animation, CAnimation::__TimeBarInfo, CTimeBarInfo{0, 100, 20, 3});  // frames 20 to 23
  CControlHost host;
  auto* play =
      new CRenderButtonPlaySwitch(CRenderButtonPlay::PlayAnimation, host.GetRoot(), CLocalString(716),
                                  QStringLiteral("NoPlay.png"), QStringLiteral("NoPlay_Pushed.png"),
                                  QStringLiteral("NoPlay_Aux.png"), QStringLiteral("NoPlay_Aux_Pushed.png"));
  auto* range = new CRenderButtonPlay(CRenderButtonPlay::PlayTimeBarRange, host.GetRoot(), CLocalString(717),
                                      QStringLiteral("NoRange.png"), QString());
  const struct {
    const char* command;  // run before the right-click; null for none
    bool playPushed, rangePushed;
    uint8_t modeAfterClick;
  } cases[] = {
      {nullptr, false, false, 1},    {nullptr, false, false, 0},
      {"Play", true, false, 0},                                       // playing: the click changes nothing
      {"PlayRange", false, true, 1}, {"PlayRange", false, false, 0},  // stopped again
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command ? c.command : "stopped");
    if (c.command) Run(c.command);
    EXPECT_EQ(play->IsPushed(), c.playPushed);
    EXPECT_EQ(range->IsPushed(), c.rangePushed);
    play->OnRButtonUp(0, QPoint(1, 1), 0);
    EXPECT_EQ(General()->GetPlayAnimMode(), c.modeAfterClick);
    play->OnRefresh();
    EXPECT_EQ(play->GetShownPair(), c.modeAfterClick);
  }
}
