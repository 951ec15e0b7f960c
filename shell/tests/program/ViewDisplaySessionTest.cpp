// What a view shows in the running program: a character document opens with the ground grid and,
// in the view's corner, the camera's axis tripod; the grid command run as its shortcut runs it
// takes the grid away and, run again, brings the same picture back; the four-view layout command
// shows four views that each draw.
#include "shell/tests/program/UserSession.h"

#include "scene/PomeliaView.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// The pixels of the X axis (red) and of the Y axis (green) in the square of a view's tripod.
std::pair<int, int> TripodAxisPixels(const QImage& frame, const QRectangle& tripod) {
  int red = 0, green = 0;
  for (int y = tripod.top; y <= tripod.bottom; ++y)
    for (int x = tripod.left; x <= tripod.right; ++x) {
      const QRgb c = frame.pixel(x, y);
      red += qRed(c) > qGreen(c) + 60 && qRed(c) > qBlue(c) + 60;
      green += qGreen(c) > qRed(c) + 60 && qGreen(c) > qBlue(c) + 20;
    }
  return {red, green};
}

// Pixels that differ between two pictures within `rect`.
int Differing(const QImage& a, const QImage& b, const QRectangle& rect) {
  int count = 0;
  for (int y = rect.top; y <= rect.bottom; ++y)
    for (int x = rect.left; x <= rect.right; ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) ++count;
  return count;
}

TEST_F(UserSession, AViewShowsTheGridAndTheTripodAndTheGridCommandTogglesTheGrid) {
  ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 0)), nullptr);
  CPomeliaView* view = Scene()->GetFocusedView();
  ASSERT_NE(view, nullptr);
  // The Skin Atelier's weight list fills its rows on the frame after the document opens.
  Frame();
  const QImage shown = Frame();
  const QRectangle rect = view->m_rect;

  // The tripod's square holds the X axis in red and the Y axis in green (the camera looks nearly
  // along Z, whose axis shrinks to a dot).
  const auto [red, green] = TripodAxisPixels(shown, view->TripodRect());
  EXPECT_GT(red, 0);
  EXPECT_GT(green, 0);

  ASSERT_TRUE(Run("ToggleGrid"));
  const QImage hidden = Frame();
  EXPECT_GT(Differing(shown, hidden, rect), 500);
  ASSERT_TRUE(Run("ToggleGrid"));
  EXPECT_EQ(Differing(shown, Frame(), rect), 0);
}

TEST_F(UserSession, TheFourViewLayoutCommandShowsFourViewsEachDrawingItsScene) {
  ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 0)), nullptr);
  ASSERT_TRUE(Run("ToggleLayout4Views"));
  ASSERT_EQ(Scene()->GetLayoutIndex(), CScene::LayoutFourViews);
  const QImage frame = Frame();
  const std::vector<CPomeliaView>& views = *Scene()->GetLayoutViews(CScene::LayoutFourViews);
  ASSERT_EQ(views.size(), 4u);
  for (const CPomeliaView& view : views) {
    SCOPED_TRACE(view.m_viewIndex);
    // Each view draws to its end: its own tripod in its corner, whatever its camera.
    const auto [red, green] = TripodAxisPixels(frame, view.TripodRect());
    EXPECT_GT(red + green, 0);
  }
}

}  // namespace
