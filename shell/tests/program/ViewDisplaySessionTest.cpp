// What a view shows in the running program: a character document opens with the ground grid and,
// in the view's corner, the camera's axis tripod; the grid command run as its shortcut runs it
// takes the grid away and, run again, brings the same picture back.
#include "shell/tests/program/UserSession.h"

#include "scene/PomeliaView.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

namespace {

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
  const QImage shown = Frame();
  const QRectangle rect = view->m_rect;

  // The tripod's square holds the X axis in red and the Y axis in green (the camera looks nearly
  // along Z, whose axis shrinks to a dot).
  const QRectangle tripod = view->TripodRect();
  int red = 0, green = 0;
  for (int y = tripod.top; y <= tripod.bottom; ++y)
    for (int x = tripod.left; x <= tripod.right; ++x) {
      const QRgb c = shown.pixel(x, y);
      red += qRed(c) > qGreen(c) + 60 && qRed(c) > qBlue(c) + 60;
      green += qGreen(c) > qRed(c) + 60 && qGreen(c) > qBlue(c) + 20;
    }
  EXPECT_GT(red, 0);
  EXPECT_GT(green, 0);

  ASSERT_TRUE(Run("ToggleGrid"));
  const QImage hidden = Frame();
  EXPECT_GT(Differing(shown, hidden, rect), 500);
  ASSERT_TRUE(Run("ToggleGrid"));
  EXPECT_EQ(Differing(shown, Frame(), rect), 0);
}

}  // namespace
