#pragma once
// Coloured geometry in interface space for controls that draw more than rectangles (the colour
// picker's ring and triangle): the "defaultShaderColor" program with the render engine's current
// matrices, one colour per vertex. Nothing without a render engine or the program.

#include "objectmodel/Colors.h"
#include "render/RenderEnums.h"

#include <glm/vec3.hpp>

#include <vector>

namespace coloredprimitive {

using Mode = EPrimitive;
constexpr Mode Triangles = EPrimitive::Triangles;
constexpr Mode TriangleStrip = EPrimitive::TriangleStrip;

struct Vertex {
  glm::vec3 position;
  RGBAi color;
};

// Draws `vertices` as `mode` primitives; the engine's current colour is reset afterwards.
void Draw(Mode mode, const std::vector<Vertex>& vertices);

}  // namespace coloredprimitive
