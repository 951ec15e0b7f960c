// View gestures with fakes that record the commands they are asked to run: click selection,
// Control toggling, deselection on empty space, hierarchy selection by right and middle clicks,
// drags that orbit instead of selecting, rectangles, their cancelling, and the lasso.
#include "app/preferences/GeneralPreferences.h"
#include "app/preferences/Preferences.h"
#include "objectmodel/AccessorBase.h"
#include "render/RenderEngine.h"
#include "tests/support/WorkspaceTestSupport.h"
#include "ui/CameraNavigation.h"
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
};
Record* s_record = nullptr;

QString Name(void* object) {
  if (!object) return QStringLiteral("scene");
  return QStringLiteral("o%1").arg(static_cast<int*>(object) - s_objects);
}

class FakeCamera : public CNavigationCamera {
 public:
  void OnZoom(long, bool) override {}
  void OnTilt(long) override {}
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
  Record record;
  CCameraNavigation navigation;
  CViewGestures gestures{navigation};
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

}  // namespace
