/*
 * Turns pixels into cell numbers and back for a grid whose cells repeat every width + 1 or height
 * + 1 pixels, and plans where a dragged group lands. Fit chooses the rectangle and the cells per
 * row that CellAt and CellCorner must then both be given, or they disagree. CellAt's -1 can go
 * straight into PlanDrop, which answers with an empty plan. Nothing is kept between calls.
 */
#include "blendshapes/ThumbnailGrid.h"

#include <algorithm>

namespace thumbnailgrid {

bool Fit(const QRectangle& client, int width, int height, int highestCell, Layout& out) {
  if (width <= 0 || height <= 0) return false;
  if (client.Width() < 2 * width || client.Height() < 2 * height) return false;
  QRectangle grid = client;
  // Edges are inclusive, so this difference leaves one pixel for the closing gap line. With width
  // 10 and edges 0 to 47, 3 are spare: the edges become 1 and 45, giving 44 / 11 = 4 cells.
  const int spareX = (grid.right - grid.left) % (width + 1);
  if (spareX != 0) {
    grid.left += spareX / 2;
    grid.right -= spareX / 2 + spareX % 2;
  }
  const int spareY = (grid.bottom - grid.top) % (height + 1);
  if (spareY != 0) {
    grid.top += spareY / 2;
    grid.bottom -= spareY / 2 + spareY % 2;
  }
  out.grid = grid;
  out.byLine = std::max(1, (grid.right - grid.left) / (width + 1));
  out.byColumn = std::max(1, (grid.bottom - grid.top) / (height + 1));
  out.rows = std::max(1, highestCell / out.byLine);
  return true;
}

int RowsFor(int rows, int highestIndex, int byLine) {
  if (byLine < 1) byLine = 1;
  return highestIndex < 0 ? rows : std::max(rows, highestIndex / byLine + 1);
}

int CellAt(const QPoint& point, const QRectangle& grid, int scroll, int width, int height, int byLine,
           int highestCell) {
  if (byLine < 1 || width <= 0 || height <= 0) return -1;
  const int x = point.x() - grid.left;
  const int y = point.y() + scroll - grid.top;
  // Tested before dividing, since division rounds toward zero and would put -5 in column 0.
  if (x < 0 || y < 0) return -1;
  const int column = x / (width + 1);
  // Without this, a point right of the last column would yield a cell of the next row.
  if (column >= byLine) return -1;
  const int cell = column + (y / (height + 1)) * byLine;
  return cell > highestCell ? -1 : cell;
}

QPoint CellCorner(int cell, const QRectangle& grid, int width, int height, int byLine) {
  if (byLine < 1) byLine = 1;
  const int column = cell % byLine;
  const int row = cell / byLine;
  return QPoint(grid.left + 1 + column * (width + 1), grid.top + 1 + row * (height + 1));
}

DropPlan PlanDrop(const std::vector<int>& unselected, int before, int after, int cell) {
  DropPlan plan;
  if (cell < 0) return plan;
  // The highest unselected cell before the pointer's.
  int previous = -1;
  for (int index : unselected)
    if (index >= 0 && index < cell) previous = std::max(previous, index);
  if (previous >= 0)
    plan.shift = std::max(0, previous + 1 + before - cell);
  else
    plan.shift = cell < before ? before - cell : 0;
  // A run of occupied cells from the drop on is pushed as a whole.
  for (size_t i = 0; i < unselected.size(); ++i) {
    const int index = unselected[i];
    if (index < cell) continue;
    // Each pushed thumbnail needs a cell too, so the limit grows by one per push. With unselected
    // 2, 3, 4, 6, 9, before 1, after 0 and cell 4, shift is 1: 4 and 6 are pushed, 9 exceeds 7 and
    // ends the run. Stopping here relies on the increasing order.
    if (index > cell + plan.shift + after + static_cast<int>(plan.displaced.size())) break;
    plan.displaced.push_back(i);
  }
  plan.dropCell = cell + plan.shift;
  for (int c = plan.dropCell - before; c <= plan.dropCell + after; ++c) plan.targets.push_back(c);
  return plan;
}

}  // namespace thumbnailgrid
