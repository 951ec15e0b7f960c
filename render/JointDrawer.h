#pragma once
// Sends joints' drawing plans to OpenGL with the joint programs, gathered per pass into a few
// draws from one persistent vertex buffer, and draws single joint shapes in the engine's current
// frame.

#include <glm/vec3.hpp>

#include <vector>

namespace jointdraw {
struct Plan;
}

class CJointDrawer {
 public:
  // While a Pass is open, the plans given to Draw are gathered and drawn together when the
  // outermost Pass closes: one draw per program, primitive kind and render state for all the
  // pass's joints (filled shapes, then the thick lines of pivots and Classic outlines above them).
  // Open one around a walk that draws or picks many joints; the viewport and the projection must
  // not change within it. Nested passes join the outer one.
  class Pass {
   public:
    Pass();
    ~Pass();
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;
  };

  // Draws every batch of `plan` in order, or gathers it into the open Pass: its depth test and
  // culling, its program with the "modelViewProjectionMatrix" uniform (and "ratio" and "width" for
  // thick lines), its vertices in their colours. Filled shapes are drawn in eye space through the
  // engine's projection; thick lines are projected into the pixels of the current viewport first,
  // as the wide-line program measures widths in the pixels of its matrix, and a thick-line batch
  // with a point behind the eye is left out. The engine's model-view stack and projection are as
  // before afterwards; the depth test and culling are the plan's final ones, the line width 1
  // when thick lines were drawn, the colour the engine's reset colour. Nothing without an engine
  // or shader manager.
  static void Draw(const jointdraw::Plan& plan);
  // Emits `points` in the engine's current colour and draws them as `mode` primitives with the
  // program that is active, after setting its matrix uniform from the engine's matrices.
  static void DrawShape(unsigned mode, const std::vector<glm::vec3>& points);
  // A number that changes whenever an outermost Pass opens; 0 while none is open. Values read once
  // per pass can be kept for as long as it stays the same non-zero number.
  static unsigned PassNumber();
};
