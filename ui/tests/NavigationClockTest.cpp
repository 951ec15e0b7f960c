// Camera navigation on a fake camera (orbit geometry, random drags, orthographic and animated
// cameras, reversed zoom) and the playback clock on a fake time source (wrapping, the run-on mode,
// stopping, frame rates and empty ranges).
#include "app/preferences/GeneralPreferences.h"
#include "app/preferences/Preferences.h"
#include "objectmodel/AccessorBase.h"
#include "tests/support/WorkspaceTestSupport.h"
#include "ui/CameraNavigation.h"
#include "ui/PlaybackClock.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <QStringList>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Stands in for the scene camera: it records the steps and rotations it is handed, and keeps a
// matrix that navigation reads and writes back, so each orbit move starts from the result of the
// last one.
class FakeCamera : public CNavigationCamera {
 public:
  void OnZoom(long step, bool) override { zooms.push_back(step); }
  void OnTilt(long step) override { tilts.push_back(step); }
  // Packs both parts into one number, so 3 and 4 become 3004. This stays unambiguous while dy is
  // between 0 and 999.
  void OnPan(long dx, long dy, bool) override { pans.push_back(dx * 1000 + dy); }
  bool LocksOrbit() const override { return orthographic; }
  bool IsAnimatedCamera() const override { return animated; }
  bool AllowsWheelZoom() const override { return !animated; }
  glm::mat4 GetGlobalMatrix() const override { return matrix; }
  float GetTargetDistance() const override { return distance; }
  // With an identity parent, local and global matrices are the same, so a stored matrix can be
  // read straight back as the global one.
  glm::mat4 GetParentInverse() const override { return glm::mat4(1.f); }
  void StoreMatrix(const glm::mat4& m) override {
    matrix = m;
    ++stores;
  }
  void RotateAnimated(const glm::mat4& r) override { rotations.push_back(r); }

  glm::mat4 matrix = glm::translate(glm::mat4(1.f), glm::vec3(0.f, 2.f, 10.f));
  float distance = 10.f;
  bool orthographic = false;
  bool animated = false;
  int stores = 0;
  std::vector<long> zooms, tilts, pans;
  std::vector<glm::mat4> rotations;
};

// The hook lambda captures nothing and finds the camera through this pointer, which SetUp aims at
// the current fixture.
FakeCamera* s_camera = nullptr;

class Navigation : public testing::Test {
 protected:
  void SetUp() override {
    s_camera = &camera;
    CameraNavigationHooks() = CCameraNavigationHooks();
    CameraNavigationHooks().focusedCamera = [] { return static_cast<CNavigationCamera*>(s_camera); };
  }
  void TearDown() override {
    // The installed hook returns a pointer to this fixture's camera, so the default hooks go back
    // before the camera is destroyed.
    CameraNavigationHooks() = CCameraNavigationHooks();
    pomtest::ReleaseWorkspace();
  }
  void Drag(CCameraNavigation::ViewManipMode mode, long dx, long dy) {
    navigation.BeginDrag(mode);
    navigation.OnMouseMoved(dx, dy);
    navigation.EndDrag();
  }
  FakeCamera camera;
  CCameraNavigation navigation;
};

float OrthonormalError(const glm::mat4& m) {
  const glm::mat3 r(m);
  const glm::mat3 e = glm::transpose(r) * r - glm::mat3(1.f);
  float error = 0.f;
  for (int c = 0; c < 3; ++c)
    for (int row = 0; row < 3; ++row) error = std::max(error, std::fabs(e[c][row]));
  return error;
}

TEST_F(Navigation, HorizontalOrbitTurnsAboutTheVerticalThroughThePivot) {
  // The camera stands at (0, 2, 10) looking along -Z, so its target distance of 10 puts the pivot
  // here.
  const glm::vec3 pivot(0.f, 2.f, 0.f);
  Drag(CCameraNavigation::ManipOrbit, 100, 0);
  ASSERT_EQ(camera.stores, 1);
  const glm::mat4& m = camera.matrix;
  const glm::vec3 position(m[3]);
  EXPECT_NEAR(glm::length(position - pivot), 10.f, 1e-4f);
  EXPECT_NEAR(position.y, 2.f, 1e-4f);
  // 100 px at 0.005 rad per pixel: the camera went 0.5 rad around the world up axis.
  const float angle = std::atan2(position.x, position.z);
  // The absolute value checks the size of the turn and leaves its direction open.
  EXPECT_NEAR(std::fabs(angle), 0.5f, 1e-4f);
  EXPECT_LT(OrthonormalError(m), 1e-5f);
  // It still looks at the pivot.
  EXPECT_LT(glm::length(glm::normalize(position - pivot) - glm::vec3(m[2])), 1e-4f);
  EXPECT_TRUE(navigation.IsManipulating() == false);
}

TEST_F(Navigation, SeededRandomDragsNeverStoreNaN) {
  // The fixed seed repeats the same drags on every run with the same standard library, so a
  // failing `i` can be replayed.
  std::mt19937 random(1234);
  std::uniform_int_distribution<long> step(-4000, 4000);
  // The drag is left open, so the matrices set by hand further down are met in the middle of a
  // drag.
  navigation.BeginDrag(CCameraNavigation::ManipOrbit);
  for (int i = 0; i < 500; ++i) {
    navigation.OnMouseMoved(step(random), step(random));
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) ASSERT_FALSE(std::isnan(camera.matrix[c][r])) << i;
    // The bound is looser than for a single drag, because each move builds on the last stored
    // matrix and rounding errors can add up.
    ASSERT_LT(OrthonormalError(camera.matrix), 1e-3f) << i;
  }
  // A camera looking straight down, and a degenerate matrix.
  camera.matrix = glm::rotate(glm::mat4(1.f), -1.5707964f, glm::vec3(1.f, 0.f, 0.f));
  navigation.OnMouseMoved(30, 40);
  EXPECT_LT(OrthonormalError(camera.matrix), 1e-3f);
  // A zero matrix has axes of length 0, and dividing by that length would give NaN. Only the
  // absence of NaN is asked for here, not a proper rotation.
  camera.matrix = glm::mat4(0.f);
  navigation.OnMouseMoved(30, 40);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_FALSE(std::isnan(camera.matrix[c][r]));
}

TEST_F(Navigation, OrthographicCameraDoesNotOrbitButCountsAsManipulated) {
  camera.orthographic = true;
  const glm::mat4 before = camera.matrix;
  navigation.BeginDrag(CCameraNavigation::ManipOrbit);
  navigation.OnMouseMoved(50, 20);
  // LocksOrbit keeps the matrix from being stored, yet the open drag still reports as a
  // manipulation.
  EXPECT_TRUE(navigation.IsManipulating());
  EXPECT_EQ(camera.stores, 0);
  EXPECT_EQ(camera.matrix, before);
}

TEST_F(Navigation, UpsideDownCameraOrbitsReversedForTheWholeDrag) {
  // Half a turn about Z points the camera's up axis at -Y.
  camera.matrix = glm::rotate(glm::mat4(1.f), 3.14159265f, glm::vec3(0.f, 0.f, 1.f));
  navigation.BeginDrag(CCameraNavigation::ManipOrbit);
  navigation.OnMouseMoved(10, 0);
  EXPECT_TRUE(navigation.IsOrbitInverted());
}

TEST_F(Navigation, ZoomPanTiltAndTheReversedZoomPreference) {
  Drag(CCameraNavigation::ManipZoom, 30, 10);
  Drag(CCameraNavigation::ManipTilt, 30, 10);
  Drag(CCameraNavigation::ManipPan, 3, 4);
  // The same drag of (30, 10) gives a step of -20 for both zoom and tilt, while pan receives the
  // pixel movement unchanged.
  EXPECT_EQ(camera.zooms, std::vector<long>{-20});
  EXPECT_EQ(camera.tilts, std::vector<long>{-20});
  EXPECT_EQ(camera.pans, std::vector<long>{3004});
  CGeneralPreferences* general = CPreferences::Get()->GetPreferences()
                                     ? CPreferences::Get()->GetPrefNode<CGeneralPreferences>()
                                     : nullptr;
  ASSERT_TRUE(general);
  SetMemberValue(general, CGeneralPreferences::__ReverseRMBZoomView, true);
  Drag(CCameraNavigation::ManipZoom, 30, 10);
  // The preference flips only the sign: the drag that gave -20 now gives 20.
  EXPECT_EQ(camera.zooms.back(), 20);
}

TEST_F(Navigation, WheelZoomsExceptAnimatedCameras) {
  navigation.OnWheel(120);
  navigation.OnWheel(-120);
  EXPECT_EQ(camera.zooms, (std::vector<long>{-20, 20}));
  // The fake answers AllowsWheelZoom with !animated, so this switches the wheel off and the number
  // of zooms stays at 2.
  camera.animated = true;
  navigation.OnWheel(120);
  EXPECT_EQ(camera.zooms.size(), 2u);
}

// An animated camera orbits by the whole movement since the press, pi per half widget width
// about the vertical and per half height about the horizontal, and stores no matrix itself.
TEST_F(Navigation, AnimatedCameraOrbitsByTheMovementSinceThePress) {
  camera.animated = true;
  navigation.BeginDrag(CCameraNavigation::ManipOrbit);
  // The arguments are the press point, the current point and the widget size. They are set before
  // OnMouseMoved because an animated camera turns by these points, not by the deltas passed there.
  navigation.SetPointer(400, 300, 300, 300, 800, 600);  // a quarter width to the left
  navigation.OnMouseMoved(-100, 0);
  navigation.SetPointer(400, 300, 400, 150, 800, 600);  // back, then half a half height up
  navigation.OnMouseMoved(100, -150);
  navigation.EndDrag();
  // One rotation arrives per move, and each holds the whole turn since the press, so the second
  // replaces the first instead of adding to it.
  ASSERT_EQ(camera.rotations.size(), 2u);
  EXPECT_EQ(camera.stores, 0);
  const float pi = 3.14159265f;
  const glm::vec4 z(0.f, 0.f, 1.f, 0.f);
  // Yaw a = (400 - 300) / 400 * pi = pi / 4 turns +Z toward +X.
  const glm::vec4 yawed = camera.rotations[0] * z;
  EXPECT_NEAR(yawed.x, std::sin(pi / 4), 1e-5f);
  EXPECT_NEAR(yawed.z, std::cos(pi / 4), 1e-5f);
  // Pitch b = (300 - 150) / 300 * pi = pi / 2 about X, no yaw left: +Z turns to -Y.
  const glm::vec4 pitched = camera.rotations[1] * z;
  EXPECT_NEAR(pitched.x, 0.f, 1e-5f);
  EXPECT_NEAR(pitched.y, -1.f, 1e-5f);
  // A widget without a size turns nothing.
  navigation.BeginDrag(CCameraNavigation::ManipOrbit);
  navigation.SetPointer(400, 300, 0, 0, 0, 0);
  navigation.OnMouseMoved(5, 5);
  // A zero size would mean dividing by a half width of 0; the move still reports a rotation, but
  // it is the identity.
  EXPECT_EQ(camera.rotations.back(), glm::mat4(1.f));
}

// ---- playback ----

struct PlayWorld {
  bool canPlay = true;
  int frameRate = 25;
  float speed = 1.f;
  bool unified = false;
  bool hasStacks = true;
  // Both ends belong to the range, so it has ten frames; at 25 frames a second it repeats every
  // 400 ms.
  int stackStart = 0, stackEnd = 9;
  int timeline = 0;
  // Starts at -1 so that rendering frame 0 can be told from rendering nothing.
  int renderFrame = -1;
};
PlayWorld* s_world = nullptr;

class Playback : public testing::Test {
 protected:
  void SetUp() override {
    s_world = &world;
    PlaybackHooks() = CPlaybackHooks();
    PlaybackHooks().canPlay = [] { return s_world->canPlay; };
    PlaybackHooks().frameRate = [] { return s_world->frameRate; };
    PlaybackHooks().playSpeed = [] { return s_world->speed; };
    PlaybackHooks().unifiedTimeline = [] { return s_world->unified; };
    PlaybackHooks().currentTimeOnTimeLine = [] { return s_world->timeline; };
    PlaybackHooks().setCurrentTimeOnTimeLine = [](int f) { s_world->timeline = f; };
    PlaybackHooks().setRenderFrame = [](int f) { s_world->renderFrame = f; };
    PlaybackHooks().stacksRange = [](int& s, int& e) {
      s = s_world->stackStart;
      e = s_world->stackEnd;
      return s_world->hasStacks;
    };
    clock.SetTimeSource([this] { return now; });
    // Fake time returns to 0 when the clock asks for a restart, so tests can set `now` as the
    // milliseconds since then.
    clock.SetRestartHook([this] { now = 0; });
  }
  void TearDown() override {
    PlaybackHooks() = CPlaybackHooks();
    pomtest::ReleaseWorkspace();
  }
  PlayWorld world;
  CPlaybackClock clock;
  int64_t now = 0;
};

TEST_F(Playback, FrameWrapsInsideTheRange) {
  struct Case {
    double ms;
    int frame;
  };
  // At 40 ms a frame, 399 ms is still frame 9; 400 ms would be frame 10, which wraps to 0, and 440
  // ms frame 11, which wraps to 1.
  for (const Case& c : {Case{0, 0}, Case{39, 0}, Case{40, 1}, Case{399, 9}, Case{400, 0}, Case{440, 1}})
    EXPECT_EQ(CPlaybackClock::FrameAt(c.ms, 40.f, 0, 0, 9), c.frame) << c.ms;
  world.frameRate = 25;  // 40 ms a frame
  clock.Play(CPlaybackClock::PlayAnimation);
  ASSERT_EQ(clock.GetPlayMode(), CPlaybackClock::PlayAnimation);
  now = 440;
  clock.UpdateRender(false);
  EXPECT_EQ(clock.GetCurrentFrame(), 1);
  EXPECT_EQ(world.renderFrame, 1);
}

TEST_F(Playback, RunOnModeNeverWraps) {
  CPreferences::Get()->GetPreferences();
  // Value 1 selects the run-on mode; it is set before Play, after which the range end reads NoEnd.
  SetMemberValue(CPreferences::Get()->GetPrefNode<CGeneralPreferences>(), CGeneralPreferences::__PlayAnimMode,
                 uint8_t(1));
  clock.Play(CPlaybackClock::PlayAnimation);
  EXPECT_EQ(clock.GetRangeEnd(), CPlaybackClock::NoEnd);
  now = 40 * 1000;
  clock.UpdateRender(false);
  // 40000 ms / 40 ms is frame 1000, far beyond the stack's last frame 9; wrapping would have given
  // 0.
  EXPECT_EQ(clock.GetCurrentFrame(), 1000);
}

TEST_F(Playback, PlayingTheSameModeAgainStopsAndMovesTheUnifiedTimeline) {
  world.unified = true;
  clock.Play(CPlaybackClock::PlayAnimation);
  now = 120;
  clock.UpdateRender(false);
  // A second Play in the running mode acts as a stop, and with the unified timeline on it writes
  // the frame reached, 120 / 40 = 3, to the timeline.
  clock.Play(CPlaybackClock::PlayAnimation);
  EXPECT_EQ(clock.GetPlayMode(), CPlaybackClock::PlayStopped);
  EXPECT_EQ(world.timeline, 3);
  // StopAnimation leaves the timeline alone.
  clock.Play(CPlaybackClock::PlayAnimation);
  // Five more frames pass, so a timeline still at 3 shows that StopAnimation did not write to it.
  now = 200;
  clock.UpdateRender(false);
  clock.StopAnimation();
  EXPECT_EQ(clock.GetPlayMode(), CPlaybackClock::PlayStopped);
  EXPECT_EQ(world.timeline, 3);
}

TEST_F(Playback, FrameRatesAndRefusals) {
  float ms = 0.f;
  ASSERT_TRUE(CPlaybackClock::MsPerFrame(24, 1.f, ms));
  // Cutting the fraction would add up: 240 frames at 41 ms take 9840 ms instead of 10000.
  EXPECT_NEAR(ms, 41.6667f, 1e-3f);  // not 41
  ASSERT_TRUE(CPlaybackClock::MsPerFrame(24, 0.f, ms));
  // A speed of 0 is accepted and gives a very long frame instead of a division by zero, so the
  // picture practically stands still.
  EXPECT_GT(ms, 1e6f);
  EXPECT_FALSE(CPlaybackClock::MsPerFrame(0, 1.f, ms));

  world.frameRate = 0;
  clock.Play(CPlaybackClock::PlayAnimation);
  EXPECT_EQ(clock.GetPlayMode(), CPlaybackClock::PlayStopped);
  // Each condition is put right before the next is broken, so only one reason for refusal holds at
  // a time.
  world.frameRate = 24;
  world.hasStacks = false;  // no stacks: an empty range plays nothing
  clock.Play(CPlaybackClock::PlayAnimation);
  EXPECT_EQ(clock.GetPlayMode(), CPlaybackClock::PlayStopped);
  world.hasStacks = true;
  world.canPlay = false;
  clock.Play(CPlaybackClock::PlayAnimation);
  EXPECT_EQ(clock.GetPlayMode(), CPlaybackClock::PlayStopped);
}

// Kept outside the fixture because a Qt message handler is a plain function pointer, so its lambda
// cannot capture anything.
QStringList s_messages;

TEST_F(Playback, PlayedFramesLogNothingByDefault) {
  s_messages.clear();
  QtMessageHandler previous = qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext&, const QString& text) { s_messages << text; });
  clock.Play(CPlaybackClock::PlayAnimation);
  now = 80;
  clock.UpdateRender(false);
  // The handler applies to the whole process, so the previous one goes back before the check, and
  // later messages no longer land in the list.
  qInstallMessageHandler(previous);
  EXPECT_TRUE(s_messages.filter(QStringLiteral("RenderFrame")).isEmpty());
}

}  // namespace
