#pragma once
// Outlines and filled polygons of the interface (the time bar's fade ramps and handles), in the
// coordinates of the current matrices: interface pixels under the interface's pixel projection,
// where pixel (x, y) covers [x, x + 1) x [y, y + 1). GUI thread, OpenGL context current; nothing
// is drawn without a render engine or shader manager. The colour is reset afterwards.

#include "objectmodel/Colors.h"

#include <glm/vec2.hpp>

#include <vector>

namespace interfacepolygons {

// A closed outline through the centres of the pixels `points` (at least two). `wide` draws it with
// the wide-line program at the current line width (CRenderEngine::_actualLineWidth), otherwise
// with the plain colour program one pixel wide.
void DrawOutline(const std::vector<glm::ivec2>& points, const RGBAi& color, bool wide);

// A filled convex polygon whose corners are `points` (at least three), pixel corners.
void FillPolygon(const std::vector<glm::ivec2>& points, const RGBAi& color);

}  // namespace interfacepolygons
