// What the render engine shares without OpenGL: the interface size table, the resource scale (and
// its class as the application shell reads it) and the cursor files.
#include "app/services/AppShellHooks.h"
#include "render/RenderEngine.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QPixmap>

#include <set>
#include <string>

namespace {

TEST(RenderEngineStatics, SizeTableHoldsItsNamedEntries) {
  EXPECT_EQ(CRenderEngine::UISizesEntriesCount, 273);
  std::set<std::string> names;
  for (int i = 0; i < CRenderEngine::UISizesEntriesCount; ++i) names.insert(CRenderEngine::UISizeNames[i]);
  // A set drops duplicates, so the full count proves that no two entries share a name.
  EXPECT_EQ(names.size(), 273u);

  // The size is held by reference, so the comparison reads the engine's own value and not a copy
  // made for the table.
  struct Case {
    const int& size;
    int expected;
    const char* name;
  };
  const Case cases[] = {
      {CRenderEngine::TabWidth, 192, "first entry"},
      {CRenderEngine::ControlWindowWidth, 170, "ControlWindowWidth"},
      {CRenderEngine::LogBarHeight, 13, "LogBarHeight"},
      {CRenderEngine::TimeLineBOTTOM_GAP, 39, "three log bars"},
      {CRenderEngine::BetaFlagButtonLeftOffsetRect, 110, "control window less 60"},
      {CRenderEngine::SpinnerBlendshapeJointEdit_N_CoordFromCenterY, -65, "negative"},
      {CRenderEngine::RenderButtonStampBoxTopOffsetRect, -1, "negative"},
      {CRenderEngine::GenericDialogHelpAndPrefButtonsHorizontalGap, 0, "zero"},
      {CRenderEngine::SpaceSwitchingWindowHeight, 190, "last entry"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.size, c.expected) << c.name;
  // Each name refers to its own slot.
  EXPECT_EQ(&CRenderEngine::TabWidth, &CRenderEngine::UISizes[0]);
  // Comparing addresses shows that name and slot are the same integer, so a change through one is
  // seen through the other. Index 272 is the last of 273 entries.
  EXPECT_EQ(&CRenderEngine::SpaceSwitchingWindowHeight, &CRenderEngine::UISizes[272]);
}

// Both scales start away from 1, so a call that leaves them alone can be told from one that resets
// them. With true the stored scales stay as they are; with false both are set to 1. The returned
// scale is 1 either way.
TEST(RenderEngineStatics, ResourceScaleIsAlwaysOne) {
  CRenderEngine::ResourcesScale = 1.5f;
  CRenderEngine::DisplaySizesScale = 1.25f;
  EXPECT_EQ(CRenderEngine::GetResourceScale(true), 1.0f);
  EXPECT_EQ(CRenderEngine::ResourcesScale, 1.5f);
  EXPECT_EQ(CRenderEngine::DisplaySizesScale, 1.25f);
  // The outputs start with values the call must not return, so passing proves that it wrote both.
  float scale = 0.f;
  CRenderEngine::EResourceScale resourceClass = CRenderEngine::ResourceScaleDouble;
  CRenderEngine::GetResourceScale(scale, resourceClass, true);
  EXPECT_EQ(scale, 1.0f);
  EXPECT_EQ(resourceClass, CRenderEngine::ResourceScaleNormal);
  EXPECT_EQ(CRenderEngine::ResourcesScale, 1.5f);
  EXPECT_EQ(CRenderEngine::GetResourceScale(false), 1.0f);
  // This reset also leaves the shared statics at 1 for the tests that follow in the same process.
  EXPECT_EQ(CRenderEngine::ResourcesScale, 1.0f);
  EXPECT_EQ(CRenderEngine::DisplaySizesScale, 1.0f);
}

// The application shell picks its splash pictures by the engine's scale class, read from the slot the
// engine installs; the reading leaves the scales the engine works with untouched.
TEST(RenderEngineStatics, TheShellReadsTheScaleClassWithoutResettingTheScales) {
  auto level = AppShellHooks().resourceScaleLevel;
  // Fatal, because the slot is called below and calling a null one would crash the run.
  ASSERT_NE(level, nullptr);
  CRenderEngine::ResourcesScale = 1.5f;
  CRenderEngine::DisplaySizesScale = 1.25f;
  // Level 0 is returned even though the stored scale is 1.5: the class does not follow that value.
  EXPECT_EQ(level(), 0);
  EXPECT_EQ(CRenderEngine::ResourcesScale, 1.5f);
  EXPECT_EQ(CRenderEngine::DisplaySizesScale, 1.25f);
  // Reading the level does not reset the scales, so the test puts the shared statics back itself.
  CRenderEngine::ResourcesScale = 1.0f;
  CRenderEngine::DisplaySizesScale = 1.0f;
}

// The limit belongs to the small variant: 1.7 still gives Size1, and 1.71 is the first value tried
// that gives Size2. The divisor is written through the reference, 2 for the small files and 1 for
// the large.
TEST(RenderEngineStatics, CursorVariantFollowsTheResourceScale) {
  int divisor = 0;
  EXPECT_EQ(CRenderEngine::CursorSuffix(1.0f, divisor), "_Size1.cur");
  EXPECT_EQ(divisor, 2);
  EXPECT_EQ(CRenderEngine::CursorSuffix(1.7f, divisor), "_Size1.cur");
  EXPECT_EQ(CRenderEngine::CursorSuffix(1.71f, divisor), "_Size2.cur");
  EXPECT_EQ(divisor, 1);
}

TEST(RenderEngineStatics, InitLoadsTheSmallCursorsFromTheResourceFolder) {
  // Set before Init, so that a scale left by another test cannot influence which variant is
  // loaded.
  CRenderEngine::ResourcesScale = 1.0f;
  CRenderEngine::Init();
  // Fatal on a wrong count, which also guarantees that back() below has an element to return.
  ASSERT_EQ(CRenderEngine::_cursorFilesRead.size(), 30);
  for (const QString& file : CRenderEngine::_cursorFilesRead) {
    // The empty cursor has no size suffix, so it is exempt from the check.
    if (file != QLatin1String("Curs_Empty.cur")) {
      EXPECT_TRUE(file.endsWith(QLatin1String("_Size1.cur"))) << file.toStdString();
    }
  }
  EXPECT_EQ(CRenderEngine::_cursorFilesRead.back(), "Curs_Empty.cur");

  // The build writes every cursor file; each loads, with the hot spots of the small variant.
  const QString folder = QCoreApplication::applicationDirPath() + "/../Resources/res/";
  for (const QString& file : CRenderEngine::_cursorFilesRead)
    EXPECT_TRUE(QFileInfo::exists(folder + file)) << file.toStdString();
  // A pixmap that failed to load would be null, so this checks the picture itself and not just
  // that the file exists.
  EXPECT_FALSE(CRenderEngine::_cursorCamNav.pixmap().isNull());
  EXPECT_EQ(CRenderEngine::_cursorCamNav.hotSpot(), QPoint(25, 20));
  EXPECT_EQ(CRenderEngine::_cursorSpinnerZoneArrows.hotSpot(), QPoint(6, 17));
  EXPECT_EQ(CRenderEngine::_cursorSpinnerZoneRotateBall.hotSpot(), QPoint(9, 17));
  EXPECT_EQ(CRenderEngine::_cursorPickVertex.hotSpot(), QPoint(0, 0));
  EXPECT_FALSE(CRenderEngine::_cursorEmpty.pixmap().isNull());
  // The standard cursor is the system arrow, identified by its shape and not by a picture.
  EXPECT_EQ(CRenderEngine::_cursorStandard.shape(), Qt::ArrowCursor);
}

}  // namespace
