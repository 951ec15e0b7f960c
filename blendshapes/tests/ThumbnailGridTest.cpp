// The grid arithmetic of the thumbnail dialog: layout in a client area, the cell under a point and
// the plan of a drop.
#include "blendshapes/ThumbnailGrid.h"

#include <gtest/gtest.h>

namespace {

using namespace thumbnailgrid;

TEST(ThumbnailGrid, AThousandBySevenHundredHoldsSevenColumnsAndTwentyEightRows) {
  Layout layout;
  ASSERT_TRUE(Fit(QRectangle(0, 0, 999, 699), 128, 128, 200, layout));
  // (1000 - 1) % 129 = 96 spare pixels: 48 on each side; (700 - 1) % 129 = 54: 27 on each side.
  EXPECT_EQ(layout.grid.left, 48);
  EXPECT_EQ(layout.grid.right, 951);
  EXPECT_EQ(layout.grid.top, 27);
  EXPECT_EQ(layout.grid.bottom, 672);
  EXPECT_EQ(layout.byLine, 7);
  EXPECT_EQ(layout.byColumn, 5);
  EXPECT_EQ(layout.rows, 28);
  // An odd spare count puts the extra pixel on the right: (300 - 1) % 129 = 41.
  ASSERT_TRUE(Fit(QRectangle(0, 0, 299, 299), 128, 128, 200, layout));
  EXPECT_EQ(layout.grid.left, 20);
  EXPECT_EQ(layout.grid.right, 299 - 21);
  EXPECT_EQ(layout.byLine, 2);
  EXPECT_EQ(layout.rows, 100);
}

TEST(ThumbnailGrid, AWindowSmallerThanTwoCellsLeavesTheLayoutAlone) {
  Layout layout;
  layout.byLine = 4;
  for (const QRectangle& client :
       {QRectangle(0, 0, 254, 699), QRectangle(0, 0, 999, 254), QRectangle(0, 0, -1, -1)}) {
    EXPECT_FALSE(Fit(client, 128, 128, 200, layout));
    EXPECT_EQ(layout.byLine, 4);
  }
  // Nothing divides by zero even with a grid never laid out.
  EXPECT_EQ(CellAt(QPoint(5, 5), QRectangle(0, 0, -1, -1), 0, 128, 128, 0, 200), -1);
  EXPECT_EQ(RowsFor(3, 50, 0), 51);
  // Cells per row below 1 count as one per row.
  EXPECT_EQ(CellCorner(3, QRectangle(0, 0, 10, 10), 128, 128, 0), QPoint(1, 1 + 3 * 129));
}

TEST(ThumbnailGrid, CellsUnderPointsFollowTheScrollAndStopAtTheLastCell) {
  const QRectangle grid(48, 27, 951, 672);
  struct Case {
    QPoint point;
    int scroll;
    int cell;
  } cases[] = {
      {{48, 27}, 0, 0},
      {{48 + 128, 27}, 0, 0},
      {{48 + 129, 27}, 0, 1},
      {{48 + 6 * 129, 27 + 129}, 0, 13},
      {{60, 40}, 129, 7},
      {{60, 40}, 28 * 129, 196},
      {{60 + 5 * 129, 40}, 28 * 129, -1},  // cell 201 is past the last
      {{10, 40}, 0, -1},                   // left of the grid
      {{951 + 40, 40}, 0, -1},             // right of the seventh column
      {{60, 10}, 0, -1},                   // above the grid
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.point.x() << "," << c.point.y() << " scroll " << c.scroll);
    EXPECT_EQ(CellAt(c.point, grid, c.scroll, 128, 128, 7, 200), c.cell);
  }
  EXPECT_EQ(CellCorner(9, grid, 128, 128, 7), QPoint(48 + 1 + 2 * 129, 27 + 1 + 129));
}

TEST(ThumbnailGrid, DropsShiftTheGroupAndPushRunsOfOccupiedCells) {
  struct Case {
    const char* name;
    std::vector<int> unselected;
    int before, after, cell;
    int shift, drop;
    std::vector<size_t> displaced;
    std::vector<int> targets;
  } cases[] = {
      // A, B in 0 and 1; C and D selected, D dragged (C before it), dropped on cell 1.
      {"two of four onto the second cell", {0, 1}, 1, 0, 1, 1, 2, {1}, {1, 2}},
      // One thumbnail onto an occupied cell pushes that cell and the run right after it, not the
      // one beyond the gap.
      {"one onto a run", {3, 4, 5, 8}, 0, 0, 3, 0, 3, {0, 1, 2}, {3}},
      // A group of three with two before the dragged one cannot start before cell 0.
      {"group at the start", {}, 2, 0, 0, 2, 2, {}, {0, 1, 2}},
      // After an occupied cell the group starts right behind it.
      {"group behind an occupied cell", {4}, 2, 1, 5, 2, 7, {}, {5, 6, 7, 8}},
      {"outside the cells", {0, 1}, 0, 0, -1, 0, -1, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DropPlan plan = PlanDrop(c.unselected, c.before, c.after, c.cell);
    EXPECT_EQ(plan.shift, c.shift);
    EXPECT_EQ(plan.dropCell, c.drop);
    EXPECT_EQ(plan.displaced, c.displaced);
    EXPECT_EQ(plan.targets, c.targets);
  }
}

TEST(ThumbnailGrid, RowsGrowToShowThePushedThumbnails) {
  EXPECT_EQ(RowsFor(28, 195, 7), 28);
  EXPECT_EQ(RowsFor(28, 196, 7), 29);
  EXPECT_EQ(RowsFor(28, 230, 7), 33);
  EXPECT_EQ(RowsFor(28, -1, 7), 28);
}

}  // namespace
