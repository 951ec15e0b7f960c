/*
 * Batches from many plans are merged here into groups that one indexed call each can draw. Append
 * moves a batch's vertices into the space of its program, obtains a matching group from GroupFor,
 * and adds indices counted from the vertices already in that group. The first `_used` entries of
 * `_groups` are live; those behind them are kept only for their storage, which Clear and GroupFor
 * rely on.
 */
#include "render/JointDrawList.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cstring>

namespace jointdraw {

namespace {

// Projects `vertices` into the pixels of `viewport` (depth kept: the pixel projection maps z to
// -z). False, leaving `pixels` incomplete, when a point lies behind the eye.
bool ToViewportPixels(const glm::mat4& projection, const glm::mat4& modelView, const int viewport[4],
                      const std::vector<Vertex>& vertices, std::vector<glm::vec3>& pixels) {
  const glm::mat4 mvp = projection * modelView;
  pixels.clear();
  for (const Vertex& vertex : vertices) {
    const glm::vec4 clip = mvp * glm::vec4(vertex.position, 1.f);
    // Written as a negated comparison so that a NaN w is rejected too, as well as points at or
    // behind the eye.
    if (!(clip.w > 1e-6f)) return false;
    const glm::vec3 ndc = glm::vec3(clip) / clip.w;
    // The y axis is flipped so that pixel (0, 0) is the top left: in an 800 by 600 viewport, ndc
    // (0, 0) becomes (400, 300) and ndc (-1, 1) becomes (0, 0). Depth is negated here so that the
    // projection's own negation restores it.
    pixels.emplace_back((ndc.x + 1.f) * 0.5f * float(viewport[2]), (1.f - ndc.y) * 0.5f * float(viewport[3]),
                        -ndc.z);
  }
  return true;
}

// The comparison is bitwise, so 0 and -0 count as different; the only effect is an additional
// group.
bool SameMatrix(const glm::mat4& a, const glm::mat4& b) {
  return std::memcmp(&a, &b, sizeof(glm::mat4)) == 0;
}

}  // namespace

unsigned GroupModeOf(unsigned mode) {
  return mode == TriangleStrip || mode == TriangleFan ? GroupTriangles : GroupLines;
}

void AppendIndices(unsigned mode, uint32_t first, uint32_t count, std::vector<uint32_t>& indices) {
  switch (mode) {
    case Lines:
      // Writing `i + 1 < count` avoids the unsigned wrap of `count - 1` at zero, and drops an
      // unpaired last point.
      for (uint32_t i = 0; i + 1 < count; i += 2) indices.insert(indices.end(), {first + i, first + i + 1});
      break;
    case LineStrip:
    case LineLoop:
      for (uint32_t i = 0; i + 1 < count; ++i) indices.insert(indices.end(), {first + i, first + i + 1});
      // A loop of two points is already complete after one segment; closing it would draw that
      // segment twice.
      if (mode == LineLoop && count > 2) indices.insert(indices.end(), {first + count - 1, first});
      break;
    case TriangleStrip:
      // Every other triangle of a strip turns its first two points round to keep the winding.
      for (uint32_t i = 0; i + 2 < count; ++i) {
        // Points 0 to 3 give the triangles 0, 1, 2 and 2, 1, 3.
        if (i % 2 == 0)
          indices.insert(indices.end(), {first + i, first + i + 1, first + i + 2});
        else
          indices.insert(indices.end(), {first + i + 1, first + i, first + i + 2});
      }
      break;
    case TriangleFan:
      // Five points give 0, 1, 2 then 0, 2, 3 then 0, 3, 4.
      for (uint32_t i = 1; i + 1 < count; ++i)
        indices.insert(indices.end(), {first, first + i, first + i + 1});
      break;
    default:
      break;
  }
}

DrawGroup& DrawList::GroupFor(Program program, unsigned mode, float lineWidth, int depthTest, int cull,
                              const glm::mat4& matrix) {
  for (size_t i = 0; i < _used; ++i) {
    DrawGroup& group = _groups[i];
    if (group.program == program && group.mode == mode && group.lineWidth == lineWidth &&
        group.depthTest == depthTest && group.cull == cull && SameMatrix(group.matrix, matrix))
      return group;
  }
  // A retired group is reused before the vector grows. Growing may move all groups, so a returned
  // reference holds only until the next call.
  if (_used == _groups.size()) _groups.emplace_back();
  DrawGroup& group = _groups[_used++];
  group.program = program;
  group.mode = mode;
  group.lineWidth = lineWidth;
  group.depthTest = depthTest;
  group.cull = cull;
  group.matrix = matrix;
  group.vertices.clear();
  group.indices.clear();
  return group;
}

void DrawList::Append(const Plan& plan, const glm::mat4& projection, const int viewport[4]) {
  const glm::mat4 pixelProjection = glm::ortho(0.f, float(viewport[2]), float(viewport[3]), 0.f, -1.f, 1.f);
  for (const Batch& batch : plan.batches) {
    if (batch.vertices.empty()) continue;
    const bool thick = batch.program == ThickLines;
    // Projection comes before GroupFor, so a rejected batch neither opens a group nor marks the
    // list as having thick lines.
    if (thick && !ToViewportPixels(projection, batch.modelView, viewport, batch.vertices, _pixels)) continue;
    _thickLines = _thickLines || thick;
    DrawGroup& group = GroupFor(batch.program, GroupModeOf(batch.mode), batch.lineWidth, batch.depthTest,
                                batch.cull, thick ? pixelProjection : projection);
    // Taken before the vertices are added: if the group already holds 10, this batch's point 0
    // gets index 10.
    const auto first = static_cast<uint32_t>(group.vertices.size());
    for (size_t i = 0; i < batch.vertices.size(); ++i) {
      const Vertex& vertex = batch.vertices[i];
      const glm::vec3 position =
          thick ? _pixels[i] : glm::vec3(batch.modelView * glm::vec4(vertex.position, 1.f));
      group.vertices.push_back({position, vertex.color});
    }
    AppendIndices(batch.mode, first, static_cast<uint32_t>(batch.vertices.size()), group.indices);
  }
  // A plan that leaves a state at -1 does not erase the value an earlier plan set.
  if (plan.finalDepthTest >= 0) _finalDepthTest = plan.finalDepthTest;
  if (plan.finalCull >= 0) _finalCull = plan.finalCull;
}

size_t DrawList::VertexCount() const {
  size_t count = 0;
  for (const DrawGroup& group : *this) count += group.vertices.size();
  return count;
}

size_t DrawList::IndexCount() const {
  size_t count = 0;
  for (const DrawGroup& group : *this) count += group.indices.size();
  return count;
}

void DrawList::Clear() {
  for (size_t i = 0; i < _used; ++i) {
    _groups[i].vertices.clear();
    _groups[i].indices.clear();
  }
  // The groups stay in the vector with their allocated capacity; only the live count drops to
  // zero.
  _used = 0;
  _thickLines = false;
  _finalDepthTest = -1;
  _finalCull = -1;
}

}  // namespace jointdraw
