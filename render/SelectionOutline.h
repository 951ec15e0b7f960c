#pragma once
// The outline of a rectangle or lasso selection drag, drawn by the frame over the views and
// under the control tree: what to draw is worked out without OpenGL (SelectionOutlinePlan), then
// drawn through the render engine's line drawer and disk primitive.

#include "objectmodel/Colors.h"
#include "render/Rectangle.h"

#include <QPoint>

#include <utility>
#include <vector>

class CRenderEngine;

struct CSelectionOutlinePlan {
  // A rectangle outline (no lasso points): `rect`, from the start to the moving corner less one
  // pixel in x and y, normalised.
  bool isRectangle = true;
  QRectangle rect;
  // A lasso: a disk (the lasso will close here) or a circle of the closing distance around its
  // start, then the segments between its points and from its last point to the moving point (or
  // to the start when closing).
  bool closing = false;
  QPoint centre;
  std::vector<std::pair<QPoint, QPoint>> lines;
};

// What to draw for a drag from `start` to `current` with the lasso polygon `lasso` (empty for a
// rectangle); `distance` is the lasso's closing distance in pixels. A lasso is closing when
// `current` lies closer than `distance` to `start` and it has at least two points.
CSelectionOutlinePlan SelectionOutlinePlan(QPoint start, QPoint current, const std::vector<QPoint>& lasso,
                                           int distance);

// Draws `plan` in `colour` with the engine's current matrices; the disk or circle has 20 segments
// and radius `distance`.
void DrawSelectionOutline(CRenderEngine& engine, const CSelectionOutlinePlan& plan, const RGBAi& colour,
                          int distance);
