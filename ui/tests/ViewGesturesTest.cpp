// View gestures with fakes that record the commands they are asked to run: click selection,
// Control toggling, deselection on empty space, hierarchy selection by right and middle clicks,
// drags that orbit instead of selecting, rectangles, their cancelling, and the lasso.
#include "app/preferences/GeneralPreferences.h"
#include "app/preferences/Preferences.h"
#include "objectmodel/AccessorBase.h"
#include "render/RenderEngine.h"
#include "tests/support/WorkspaceTestSupport.h"
#include "ui/CameraNavigation.h"
#include "ui/ControlHost.h"
#include "ui/ViewGestures.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <glm/glm.hpp>

namespace {

int s_objects[4];  // 0 the object under the mouse, 1 and 2 its children
struct Record {
  QStringList commands;
  bool selectionMode = false;
  bool hit = true;
  int vertexPicks = 0;
  unsigned pickFlags = 0;
  QPoint pickStart, pickEnd;
  size_t lassoSize = 0;
  int orbits = 0;
  std::vector<long> tilts;
  QStringList handlers;  // "tool <button>", "object <button> <nearby>", "axis <button>"
  bool toolTakes = false;
  bool objectTakes = false;
  bool objectLongClick = false;
  bool axisTakes = false;
};
Record* s_record = nullptr;

QString Name(void* object) {
  if (!object) return QStringLiteral("scene");
  return QStringLiteral("o%1").arg(static_cast<int*>(object) - s_objects);
}

class FakeCamera : public CNavigationCamera {
 public:
  void OnZoom(long, bool) override {}
  void OnTilt(long step) override { s_record->tilts.push_back(step); }
  void OnPan(long, long, bool) override {}
  bool LocksOrbit() const override { return false; }
  bool IsAnimatedCamera() const override { return false; }
  bool AllowsWheelZoom() const override { return true; }
  glm::mat4 GetGlobalMatrix() const override { return glm::mat4(1.f); }
  float GetTargetDistance() const override { return 10.f; }
  glm::mat4 GetParentInverse() const override { return glm::mat4(1.f); }
  void StoreMatrix(const glm::mat4&) override { ++s_record->orbits; }
  void RotateAnimated(const glm::mat4&) override {}
};
FakeCamera s_camera;

class Gestures : public testing::Test {
 protected:
  void SetUp() override {
    s_record = &record;
    ViewGestureHooks() = CViewGestureHooks();
    auto& h = ViewGestureHooks();
    h.isSelectionMode = [](bool shift, bool, bool) { return s_record->selectionMode && shift; };
    h.interfaceContext = [] { return 0; };
    h.pickObject = [](QPoint) -> void* { return s_record->hit ? &s_objects[0] : nullptr; };
    h.children = [](void*) { return std::vector<void*>{&s_objects[1], &s_objects[2]}; };
    h.runCommand = [](const char* name, void* object) {
      s_record->commands << QString::fromLatin1(name) + QLatin1Char(' ') + Name(object);
    };
    h.vertexPick = [](unsigned flags, QPoint start, QPoint end, const std::vector<QPoint>& lasso) {
      ++s_record->vertexPicks;
      s_record->pickFlags = flags;
      s_record->pickStart = start;
      s_record->pickEnd = end;
      s_record->lassoSize = lasso.size();
    };
    CameraNavigationHooks() = CCameraNavigationHooks();
    CameraNavigationHooks().focusedCamera = [] { return static_cast<CNavigationCamera*>(&s_camera); };
  }
  void TearDown() override {
    ViewGestureHooks() = CViewGestureHooks();
    CameraNavigationHooks() = CCameraNavigationHooks();
    pomtest::ReleaseWorkspace();
  }
  // Hooks for the tool, the object under the mouse and the blendshape axis, each recording its
  // call and taking the event as the record says.
  void InstallHandlers() {
    auto& h = ViewGestureHooks();
    h.toolHandler = [](int button, bool down, unsigned, QPoint) {
      if (down) s_record->handlers << QStringLiteral("tool %1").arg(button);
      return down && s_record->toolTakes;
    };
    h.viewPick = [](QPoint, bool nearby) -> void* { return nearby ? &s_objects[0] : &s_objects[3]; };
    h.objectHandler = [](void* object, int button, bool down, unsigned, QPoint) {
      if (down) s_record->handlers << QStringLiteral("object %1 %2").arg(button).arg(Name(object));
      return down && s_record->objectTakes;
    };
    h.supportsLongClick = [](void*) { return s_record->objectLongClick; };
    h.beginBlendshapeAxisDrag = [](unsigned, QPoint, int button) {
      s_record->handlers << QStringLiteral("axis %1").arg(button);
      return s_record->axisTakes;
    };
  }
  // Counts the long-click restarts the gestures ask of their host.
  struct LongClickHost : CControlHost {
    void RegenerateLongClickTimer() override { ++restarts; }
    int restarts = 0;
  };

  Record record;
  LongClickHost host;
  CCameraNavigation navigation;
  CViewGestures gestures{navigation, &host};
};

TEST_F(Gestures, ClicksSelect) {
  struct Case {
    const char* name;
    int button;  // 0 left, 1 middle, 2 right
    unsigned flags;
    QStringList commands;
  };
  const Case cases[] = {
      {"left", 0, 0, {"DeselectAllControllers o0", "SelectObjectArray o0"}},
      {"left Control", 0, CViewGestures::FlagControl, {"ToggleObjectSelection o0"}},
      {"right", 2, 0, {"DeselectAllControllers o0", "SelectHierarchy o0"}},
      {"right Control", 2, CViewGestures::FlagControl, {"ToggleHierarchySelection o0"}},
      {"middle", 1, 0, {"DeselectAllControllers o0", "SelectHierarchy o1", "SelectHierarchy o2"}},
      {"middle Control",
       1,
       CViewGestures::FlagControl,
       {"ToggleHierarchySelection o1", "ToggleHierarchySelection o2"}},
      {"both", 3, 0, {"DeselectAllControllers o0", "SelectHierarchy o0"}},
      {"both Control", 3, CViewGestures::FlagControl, {"ToggleHierarchySelection o0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    record.commands.clear();
    const QPoint p(100, 100);
    if (c.button == 0) {
      gestures.OnViewLButtonDown(c.flags, p);
      gestures.OnViewMouseMove(c.flags, p + QPoint(4, -4));  // below the drag threshold
      gestures.OnViewLButtonUp(c.flags, p);
    } else if (c.button == 1) {
      gestures.OnViewMButtonDown(c.flags, p);
      gestures.OnViewMButtonUp(c.flags, p);
    } else if (c.button == 3) {
      gestures.OnViewLAndRButtonDown(c.flags, p);
      gestures.OnViewLAndRButtonUp(c.flags, p);
    } else {
      gestures.OnViewRButtonDown(c.flags, p);
      gestures.OnViewRButtonUp(c.flags, p);
    }
    EXPECT_EQ(record.commands, c.commands);
    EXPECT_EQ(navigation.GetMode(), CCameraNavigation::ManipNone);
  }
}

TEST_F(Gestures, EmptyClickDeselectsOnlyWithThePreference) {
  record.hit = false;
  gestures.OnViewLButtonDown(0, QPoint(10, 10));
  gestures.OnViewLButtonUp(0, QPoint(10, 10));
  EXPECT_TRUE(record.commands.isEmpty());
  CPreferences::Get()->GetPreferences();
  SetMemberValue(CPreferences::Get()->GetPrefNode<CGeneralPreferences>(),
                 CGeneralPreferences::__DeselectByClickingEmptySpace, true);
  gestures.OnViewLButtonDown(0, QPoint(10, 10));
  gestures.OnViewLButtonUp(0, QPoint(10, 10));
  EXPECT_EQ(record.commands, QStringList{"DeselectAllControllers scene"});
}

TEST_F(Gestures, DragPastTheThresholdOrbitsAndSelectsNothing) {
  gestures.OnViewLButtonDown(0, QPoint(100, 100));
  gestures.OnViewMouseMove(0, QPoint(104, 100));
  EXPECT_EQ(record.orbits, 0);
  gestures.OnViewMouseMove(0, QPoint(105, 100));
  gestures.OnViewMouseMove(0, QPoint(120, 110));
  gestures.OnViewLButtonUp(0, QPoint(120, 110));
  EXPECT_EQ(record.orbits, 2);
  EXPECT_TRUE(record.commands.isEmpty());
}

TEST_F(Gestures, ShiftRectanglePicksVerticesAndReleasingShiftCancels) {
  record.selectionMode = true;
  const unsigned shift = CViewGestures::FlagShift;
  gestures.OnViewLButtonDown(shift, QPoint(10, 20));
  gestures.OnViewMouseMove(shift, QPoint(50, 60));
  EXPECT_TRUE(gestures.IsSelectionDrag());
  gestures.OnViewLButtonUp(shift, QPoint(50, 60));
  EXPECT_EQ(record.vertexPicks, 1);
  EXPECT_EQ(record.pickFlags, shift);
  EXPECT_EQ(record.pickStart, QPoint(10, 20));
  EXPECT_EQ(record.pickEnd, QPoint(50, 60));
  EXPECT_EQ(record.commands,
            (QStringList{"DeselectAll_NotForCopySkin_Geometry scene",
                         "DeselectAll_ForCopySkin_Geometry_IfNoOtherGeometrySelection scene"}));
  // With Control the selection is not cleared first.
  record.commands.clear();
  gestures.OnViewLButtonDown(shift | CViewGestures::FlagControl, QPoint(10, 20));
  gestures.OnViewLButtonUp(shift | CViewGestures::FlagControl, QPoint(30, 30));
  EXPECT_TRUE(record.commands.isEmpty());
  EXPECT_EQ(record.vertexPicks, 2);
  // Releasing Shift during the drag cancels it.
  gestures.OnViewLButtonDown(shift, QPoint(10, 20));
  gestures.OnViewMouseMove(0, QPoint(40, 40));
  EXPECT_FALSE(gestures.IsSelectionDrag());
  gestures.OnViewLButtonUp(0, QPoint(40, 40));
  EXPECT_EQ(record.vertexPicks, 2);
}

TEST_F(Gestures, LassoClosesWithinTheDistanceOfItsStart) {
  record.selectionMode = true;
  const unsigned shift = CViewGestures::FlagShift;
  const int d = CRenderEngine::LassoAndRingDetectionDistance;
  ASSERT_GT(d, 0);
  gestures.OnViewMButtonDown(shift, QPoint(100, 100));
  gestures.OnViewMouseMove(shift, QPoint(100 + d / 2, 100));  // too close to the last point: ignored
  EXPECT_EQ(gestures.GetLassoPoints().size(), 1u);
  gestures.OnViewMouseMove(shift, QPoint(100 + 3 * d, 100));
  gestures.OnViewMouseMove(shift, QPoint(100 + 3 * d, 100 + 3 * d));
  EXPECT_EQ(gestures.GetLassoPoints().size(), 3u);
  EXPECT_EQ(record.vertexPicks, 0);
  gestures.OnViewMouseMove(shift, QPoint(100 + d - 1, 100));
  EXPECT_EQ(record.vertexPicks, 1);
  EXPECT_EQ(record.lassoSize, 3u);
  EXPECT_FALSE(gestures.IsSelectionDrag());
  EXPECT_TRUE(gestures.GetLassoPoints().empty());
}

// Both buttons: the object near the point, then the one exactly under it, may take the press;
// otherwise a drag tilts the camera by dy - dx.
TEST_F(Gestures, BothButtonsGoToTheObjectsThenTilt) {
  InstallHandlers();
  gestures.OnViewLAndRButtonDown(0, QPoint(100, 100));
  EXPECT_EQ(record.handlers, (QStringList{"tool 3", "object 3 o0", "object 3 o3"}));
  EXPECT_EQ(navigation.GetMode(), CCameraNavigation::ManipTilt);
  gestures.OnViewMouseMove(0, QPoint(100, 110));
  gestures.OnViewMouseMove(0, QPoint(103, 112));
  gestures.OnViewLAndRButtonUp(0, QPoint(103, 112));
  EXPECT_EQ(record.tilts, (std::vector<long>{10, 2 - 3}));
  EXPECT_TRUE(record.commands.isEmpty());
  EXPECT_EQ(navigation.GetMode(), CCameraNavigation::ManipNone);
  // An object that takes the press keeps the camera still.
  record.objectTakes = true;
  record.handlers.clear();
  gestures.OnViewLAndRButtonDown(0, QPoint(100, 100));
  EXPECT_EQ(record.handlers, (QStringList{"tool 3", "object 3 o0"}));
  EXPECT_EQ(navigation.GetMode(), CCameraNavigation::ManipNone);
}

// Presses that nobody else takes may start a blendshape controller's axis drag, before camera
// navigation; the left press asks it after the object under the mouse.
TEST_F(Gestures, BlendshapeAxisDragComesBeforeNavigation) {
  InstallHandlers();
  record.axisTakes = true;
  struct Case {
    int button;
    QStringList handlers;
  } cases[] = {{0, {"tool 0", "object 0 o0", "axis 0"}},
               {1, {"tool 1", "object 1 o0", "axis 1"}},
               {2, {"tool 2", "object 2 o3", "axis 2"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    record.handlers.clear();
    if (c.button == 0) gestures.OnViewLButtonDown(0, QPoint(50, 50));
    if (c.button == 1) gestures.OnViewMButtonDown(0, QPoint(50, 50));
    if (c.button == 2) gestures.OnViewRButtonDown(0, QPoint(50, 50));
    EXPECT_EQ(record.handlers, c.handlers);
    EXPECT_EQ(navigation.GetMode(), CCameraNavigation::ManipNone);
  }
  record.axisTakes = false;
  gestures.OnViewRButtonDown(0, QPoint(50, 50));
  EXPECT_EQ(navigation.GetMode(), CCameraNavigation::ManipZoom);
}

// Every navigation press and a press taken by an object that answers long presses restart the
// long-click delay; a press taken by any other object does not.
TEST_F(Gestures, LongClickTimerRestartsOnNavigationAndOnTheManipulator) {
  InstallHandlers();
  gestures.OnViewLButtonDown(0, QPoint(50, 50));
  EXPECT_EQ(host.restarts, 1);
  gestures.OnViewLButtonUp(0, QPoint(50, 50));
  record.objectTakes = true;
  gestures.OnViewLButtonDown(0, QPoint(50, 50));
  EXPECT_EQ(host.restarts, 1);
  record.objectLongClick = true;
  gestures.OnViewLButtonDown(0, QPoint(50, 50));
  EXPECT_EQ(host.restarts, 2);
}

// With the navigation shortcut held a press goes straight to the camera: no tool, object, axis
// or selection; a press that would start a rectangle does nothing at all.
TEST_F(Gestures, NavigationShortcutSkipsToTheCamera) {
  InstallHandlers();
  record.toolTakes = record.objectTakes = record.axisTakes = true;
  gestures.SetKeyState(false, true);
  struct Case {
    int button;
    CCameraNavigation::ViewManipMode mode;
  } cases[] = {{0, CCameraNavigation::ManipOrbit},
               {1, CCameraNavigation::ManipPan},
               {2, CCameraNavigation::ManipZoom},
               {3, CCameraNavigation::ManipTilt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    if (c.button == 0) gestures.OnViewLButtonDown(0, QPoint(50, 50));
    if (c.button == 1) gestures.OnViewMButtonDown(0, QPoint(50, 50));
    if (c.button == 2) gestures.OnViewRButtonDown(0, QPoint(50, 50));
    if (c.button == 3) gestures.OnViewLAndRButtonDown(0, QPoint(50, 50));
    EXPECT_EQ(navigation.GetMode(), c.mode);
    if (c.button == 0) gestures.OnViewLButtonUp(0, QPoint(50, 50));
    if (c.button == 1) gestures.OnViewMButtonUp(0, QPoint(50, 50));
    if (c.button == 2) gestures.OnViewRButtonUp(0, QPoint(50, 50));
    if (c.button == 3) gestures.OnViewLAndRButtonUp(0, QPoint(50, 50));
  }
  EXPECT_TRUE(record.handlers.isEmpty());
  record.selectionMode = true;
  gestures.OnViewLButtonDown(CViewGestures::FlagShift, QPoint(50, 50));
  EXPECT_FALSE(gestures.IsSelectionDrag());
  EXPECT_EQ(navigation.GetMode(), CCameraNavigation::ManipNone);
}

// Alt held at the start of a rectangle is one of its modifiers: the vertex pick hears it, and
// letting Alt go cancels the drag.
TEST_F(Gestures, AltHeldJoinsTheRectangleAndItsReleaseCancels) {
  record.selectionMode = true;
  const unsigned shift = CViewGestures::FlagShift;
  gestures.SetKeyState(true, false);
  gestures.OnViewLButtonDown(shift, QPoint(10, 10));
  gestures.OnViewLButtonUp(shift, QPoint(30, 30));
  EXPECT_EQ(record.pickFlags, shift | CViewGestures::FlagAlt);
  EXPECT_TRUE(record.commands.isEmpty());  // Alt keeps the selection
  gestures.OnViewLButtonDown(shift, QPoint(10, 10));
  gestures.SetKeyState(false, false);
  gestures.OnViewMouseMove(shift, QPoint(20, 20));
  EXPECT_FALSE(gestures.IsSelectionDrag());
}

}  // namespace
