// What the frame draws for a selection drag: the rectangle one pixel short of the moving corner,
// the lasso's segments and its start marker, a disk once the lasso is about to close.
#include "render/SelectionOutline.h"

#include <gtest/gtest.h>

namespace {

using Line = std::pair<QPoint, QPoint>;

TEST(SelectionOutline, RectangleEndsOnePixelShortOfTheMovingCorner) {
  struct Case {
    QPoint start, current;
    QRectangle rect;
  } cases[] = {
      {{10, 20}, {50, 60}, QRectangle(10, 20, 49, 59)},
      {{50, 60}, {10, 20}, QRectangle(9, 19, 50, 60)},  // dragged up and left
      {{10, 20}, {10, 20}, QRectangle(9, 19, 10, 20)},
  };
  for (const Case& c : cases) {
    const CSelectionOutlinePlan plan = SelectionOutlinePlan(c.start, c.current, {}, 8);
    EXPECT_TRUE(plan.isRectangle);
    EXPECT_EQ(plan.rect, c.rect);
    EXPECT_TRUE(plan.lines.empty());
  }
}

TEST(SelectionOutline, LassoDrawsItsSegmentsAndClosesWithinTheDistanceOfItsStart) {
  const QPoint a(100, 100), b(150, 100), c(150, 150);
  struct Case {
    const char* what;
    std::vector<QPoint> lasso;
    QPoint current;
    bool closing;
    std::vector<Line> lines;
  } cases[] = {
      {"one point", {a}, {103, 100}, false, {{a, {103, 100}}}},  // near the start, but one point
      {"open", {a, b, c}, {120, 160}, false, {{c, {120, 160}}, {a, b}, {b, c}}},
      {"closing", {a, b, c}, {104, 104}, true, {{c, a}, {a, b}, {b, c}}},
      {"at the distance", {a, b, c}, {108, 100}, false, {{c, {108, 100}}, {a, b}, {b, c}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const CSelectionOutlinePlan plan = SelectionOutlinePlan(a, k.current, k.lasso, 8);
    EXPECT_FALSE(plan.isRectangle);
    EXPECT_EQ(plan.centre, a);
    EXPECT_EQ(plan.closing, k.closing);
    EXPECT_EQ(plan.lines, k.lines);
  }
}

}  // namespace
