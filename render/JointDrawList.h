#pragma once
// The joints of a pass gathered into a few draw groups: the batches of many joints' plans, each in
// its own frame and primitive mode, brought into one space per program and turned into indexed
// triangles or line segments, so that a whole pass draws with one call per program and state. No
// OpenGL: CJointDrawer uploads and draws the groups.

#include "render/JointDrawPlan.h"

#include <glm/mat4x4.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace jointdraw {

// OpenGL primitive modes of the draw groups.
enum GroupMode : unsigned { GroupLines = 1, GroupTriangles = 4 };

// Vertices drawn by one call: one program, primitive mode, line width and render state, one matrix.
struct DrawGroup {
  Program program = FilledShapes;
  unsigned mode = GroupTriangles;
  float lineWidth = 1.f;
  // -1 leaves the current state, as in Batch.
  int depthTest = -1;
  int cull = -1;
  // The model-view-projection matrix the vertices are drawn through.
  glm::mat4 matrix{1.f};
  std::vector<Vertex> vertices;
  // Into `vertices`: three per triangle or two per line segment.
  std::vector<uint32_t> indices;
};

class DrawList {
 public:
  // Appends the batches of `plan` in order. Filled shapes go into eye space (their model view
  // applied) and are drawn through `projection`; thick lines are projected into the pixels of
  // `viewport` (x, y, width, height; depth kept) and drawn through a pixel projection, as the
  // wide-line program measures widths in the pixels of its matrix. A thick-line batch with a point
  // behind the eye is left out. Batches join the first group of their program, mode, width, state
  // and matrix: groups draw in the order they were first met, batches within a group in the order
  // appended. The plan's final states replace the list's.
  void Append(const Plan& plan, const glm::mat4& projection, const int viewport[4]);

  // The groups in drawing order; groups may be empty.
  const DrawGroup* begin() const { return _groups.data(); }
  const DrawGroup* end() const { return _groups.data() + _used; }
  size_t GroupCount() const { return _used; }
  // Nothing to draw and no render state to leave.
  bool Empty() const { return _used == 0 && _finalDepthTest < 0 && _finalCull < 0; }
  // Whether thick lines were appended (the line width is reset after drawing them).
  bool HasThickLines() const { return _thickLines; }
  // The depth test and culling of the last plan appended (-1: left as the groups left them).
  int FinalDepthTest() const { return _finalDepthTest; }
  int FinalCull() const { return _finalCull; }
  // Vertices and indices of all groups, for sizing the upload.
  size_t VertexCount() const;
  size_t IndexCount() const;

  // Empties the list, keeping the storage for the next pass.
  void Clear();

 private:
  DrawGroup& GroupFor(Program program, unsigned mode, float lineWidth, int depthTest, int cull,
                      const glm::mat4& matrix);

  std::vector<DrawGroup> _groups;
  size_t _used = 0;
  bool _thickLines = false;
  int _finalDepthTest = -1;
  int _finalCull = -1;
  std::vector<glm::vec3> _pixels;
};

// The indices that draw `count` points of primitive `mode` (Lines, LineLoop, LineStrip,
// TriangleStrip, TriangleFan) as separate triangles or segments, offset by `first`: the same
// triangles and segments, strips keeping their winding. Appended to `indices`; too few points
// append nothing.
void AppendIndices(unsigned mode, uint32_t first, uint32_t count, std::vector<uint32_t>& indices);

// The primitive mode a batch of `mode` is drawn with in a group.
unsigned GroupModeOf(unsigned mode);

}  // namespace jointdraw
