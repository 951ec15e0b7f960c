#pragma once
// The arithmetic of a thumbnail grid: square cells of one size with 1-pixel gaps, numbered row by
// row, laid out in a client area, and the plan of a drop of a dragged group of thumbnails. Pure
// functions: no window, no document.

#include "render/Rectangle.h"

#include <QPoint>

#include <vector>

namespace thumbnailgrid {

// The grid of a client area.
struct Layout {
  // The area holding the cells (inclusive edges).
  QRectangle grid;
  // Cells per row (never below 1) and rows that fit in the grid's height.
  int byLine = 1;
  int byColumn = 1;
  // Rows drawn and scrolled.
  int rows = 1;
};

// Lays cells of width × height out in `client` (inclusive edges): the spare pixels of each
// direction are split on both sides (the extra one on the right or bottom). False, leaving `out`
// alone, when the client is smaller than two cells in either direction. `highestCell` is the
// highest cell index in use; rows = highestCell / byLine, at least 1.
bool Fit(const QRectangle& client, int width, int height, int highestCell, Layout& out);

// Rows needed so that `highestIndex` is drawn, never fewer than `rows`.
int RowsFor(int rows, int highestIndex, int byLine);

// The cell under `point` (grid coordinates as the dialog's), with the grid scrolled down by
// `scroll` pixels; -1 outside cells 0 .. highestCell (also left of or above the grid).
int CellAt(const QPoint& point, const QRectangle& grid, int scroll, int width, int height, int byLine,
           int highestCell);

// The top-left corner of cell `cell`'s thumbnail, unscrolled.
QPoint CellCorner(int cell, const QRectangle& grid, int width, int height, int byLine);

// Where a dragged group lands.
struct DropPlan {
  // The cell of the dragged thumbnail after the shift; -1 when the pointer is over no cell.
  int dropCell = -1;
  // The shift that keeps the group from starting before cell 0 or overlapping an unselected
  // thumbnail before it.
  int shift = 0;
  // Positions in `unselected` (the sorted cells of the unselected thumbnails) that the drop pushes.
  std::vector<size_t> displaced;
  // The cells the group occupies: dropCell - before .. dropCell + after.
  std::vector<int> targets;
};

// Plans the drop of a group of `before` thumbnails, the dragged one and `after` thumbnails with
// the pointer over cell `cell`. `unselected` holds the cells of the thumbnails outside the group,
// in increasing order (unplaced ones, at -1, take no part).
DropPlan PlanDrop(const std::vector<int>& unselected, int before, int after, int cell);

}  // namespace thumbnailgrid
