#pragma once
// Sends the batches of a joint's drawing plan to the render engine with the joint programs, and
// draws single joint shapes in the engine's current frame.

#include <glm/vec3.hpp>

#include <vector>

namespace jointdraw {
struct Plan;
}

class CJointDrawer {
 public:
  // Draws every batch of `plan` in order: its depth test and culling, its program with the
  // "modelViewProjectionMatrix" uniform (and "ratio" and "width" for thick lines), its vertices in
  // their colours, one engine batch each. Thick lines are projected into the pixels of the current
  // viewport first, as the wide-line program measures widths in the pixels of its matrix; a thick
  // line batch with a point behind the eye is left out. The engine's model-view stack is as before
  // afterwards; the depth test and culling are the plan's final ones, the line width 1 when thick lines were
  // drawn, the colour the engine's reset colour. Nothing without an engine or shader manager.
  static void Draw(const jointdraw::Plan& plan);
  // Emits `points` in the engine's current colour and draws them as `mode` primitives with the
  // program that is active, after setting its matrix uniform from the engine's matrices.
  static void DrawShape(unsigned mode, const std::vector<glm::vec3>& points);
};
