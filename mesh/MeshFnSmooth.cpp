// Laplacian smoothing by joint smoothing method, delta mush and per-vertex tangent frames.
#include "app/preferences/SkinWorkshopPreferences.h"
#include "mesh/MeshFn.h"
#include "objectmodel/ReferenceArray.h"
#include "scene/Joint.h"

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>

namespace {

// Smooths vertices towards their neighbours, and keeps what smoothing removes as offsets in a
// local frame at each vertex. PlanSmooth turns two iteration counts into whole and fractional
// steps; Smooth runs them and skips a vertex once the count chosen by its first bone is used up.
// GetDelta smooths a copy of the rest positions and stores the lost offsets in frames of that
// smoothed surface. Unsmooth rebuilds the frames on the smoothed positions it is given and adds
// the offsets back. Both sides need the same polygon and neighbour lists, since list order decides
// the tangent.
bool WithinEpsilon(float x) {
  return x > -1e-5f && x < 1e-5f;
}

// A count that is not a number, negative or beyond the cap is brought into 0 .. cap, so that the
// loops always end.
float CappedCount(float count) {
  // The negated test also catches NaN, which would pass a plain `count <= 0` check.
  if (!(count > 0.f)) return 0.f;
  return std::min(count, CSkinWorkshopPreferences::kMaxSmoothIterations);
}

// A zero vector comes back unchanged instead of being divided by its zero length.
Vec4f NormalOr(const Vec4f& v) {
  const float length = glm::length(v);
  return length > 0.f ? v / length : v;
}

// The frame of a vertex: tangent, binormal and normal in x, y, z.
void Frame(const std::vector<Vec4f>& positions, uint32_t vertex, const std::vector<uint32_t>& polygonList,
           const std::vector<uint32_t>& neighbours, const std::vector<uint32_t>& vertexIArray,
           const std::vector<CPolygon>& polygons, glm::vec3& t, glm::vec3& b, glm::vec3& n) {
  Vec4f normal(0.f), tangent(0.f);
  if (CMeshFn::ComputeNormalByVertex(positions, vertex, polygonList, vertexIArray, polygons, normal)) {
    CMeshFn::ComputeTangentByVertex(positions, vertex, normal, neighbours, tangent);
    n = glm::vec3(normal);
    t = glm::vec3(tangent);
  } else {
    // Without a usable normal the frame falls back to fixed axes, n = x and t = y, which makes b =
    // z, so it stays orthonormal and can be inverted.
    n = glm::vec3(1.f, 0.f, 0.f);
    t = glm::vec3(0.f, 1.f, 0.f);
  }
  b = glm::cross(n, t);
}

const std::vector<uint32_t>& ListOf(const CMeshFn::NeighbourLists& lists, uint32_t vertex) {
  // Static because the function returns a reference, which must outlive the call.
  static const std::vector<uint32_t> kEmpty;
  return vertex < lists.size() ? lists[vertex] : kEmpty;
}

}  // namespace

// Size of the next step: cut short when the face or body count lies strictly inside the coming
// unit, else 1. With done = 1 and faceCount = 1.5 it is 0.5; a count exactly one unit ahead gives
// a full step.
float GetCoefficient(float done, float faceCount, float bodyCount) {
  if (done < faceCount && faceCount < done + 1.f) return faceCount - done;
  if (done < bodyCount && bodyCount < done + 1.f) return bodyCount - done;
  return 1.f;
}

// The first weight entry alone decides: method 0 takes the body count, 1 the face count. Any other
// method, a bone without a method or a vertex without weights gives 0, so the vertex stays put.
float GetNbSmoothIteration(uint32_t vertex, const std::vector<CVertexWeightArray>& weights,
                           const std::vector<int32_t>& smoothMethods, float faceCount, float bodyCount) {
  if (vertex >= weights.size() || weights[vertex].WeightArray.empty()) return 0.f;
  const uint32_t bone = weights[vertex].WeightArray.front().BoneIndex;
  const int32_t method = bone < smoothMethods.size() ? smoothMethods[bone] : 2;
  if (method == 0) return bodyCount;
  if (method == 1) return faceCount;
  return 0.f;
}

// Compares |a·b| with |a||b|, so opposite directions count as colinear too, and so does a zero
// vector with anything.
bool AreColinear(const Vec4f& a, const Vec4f& b) {
  return WithinEpsilon(std::fabs(glm::dot(a, b)) - glm::length(a) * glm::length(b));
}

std::vector<int32_t> CMeshFn::SmoothMethods(const CReferenceArray<CJoint>& joints) {
  // Indexed like the joints, so a bone index can look up its method directly; a null joint keeps
  // 2, which means no smoothing.
  std::vector<int32_t> methods(joints.GetCount(), 2);
  for (size_t i = 0; i < joints.GetCount(); ++i)
    if (const CJoint* joint = joints[i]) methods[i] = joint->GetSmoothMethod();
  return methods;
}

// Moves `position` by `factor` of the way to its neighbours' mean: from x = 0 with neighbours at 1
// and 3 and factor 0.5 it goes to x = 1. An index out of range adds nothing to the sum but still
// counts in the divisor.
void CMeshFn::SmoothByVertex(const std::vector<Vec4f>& positions, const std::vector<uint32_t>& neighbours,
                             float factor, Vec4f& position) {
  if (neighbours.empty()) return;
  Vec4f sum(0.f);
  for (uint32_t n : neighbours)
    if (n < positions.size()) sum += positions[n] - position;
  position += factor * (sum / static_cast<float>(neighbours.size()));
}

// For counts 1.5 and 3 the steps {size, done} are {1, 1}, {0.5, 1.5}, {1, 2.5} and {0.5, 3}, so
// both counts are hit exactly at the end of a step.
CMeshFn::SmoothPlan CMeshFn::PlanSmooth(float faceCount, float bodyCount) {
  SmoothPlan plan;
  // The capped counts are stored in the plan because Smooth must compare its vertices with the
  // same values the steps were built from.
  plan.faceCount = faceCount = CappedCount(faceCount);
  plan.bodyCount = bodyCount = CappedCount(bodyCount);
  // done = whole + part: whole iterations are counted in an integer so that the count never
  // stalls, the fraction holds at most the partial steps of the face and body counts.
  int whole = 0;
  float part = 0.f;
  while (static_cast<float>(whole) + part < bodyCount) {
    const float before = static_cast<float>(whole) + part;
    const float step = GetCoefficient(before, faceCount, bodyCount);
    if (step == 1.f) {
      ++whole;
    } else {
      part += step;
      if (part >= 1.f) {
        ++whole;
        part -= 1.f;
      }
    }
    float done = static_cast<float>(whole) + part;
    if (!(done > before)) {  // a step below the float spacing: count it as a whole one
      whole = static_cast<int>(before) + 1;
      part = 0.f;
      done = static_cast<float>(whole);
    }
    plan.steps.push_back({step, done});
  }
  return plan;
}

void CMeshFn::Smooth(std::vector<Vec4f>& positions, const std::vector<CVertexWeightArray>& weights,
                     const NeighbourLists& neighbours, const std::vector<int32_t>& smoothMethods,
                     float faceCount, float bodyCount) {
  const SmoothPlan plan = PlanSmooth(faceCount, bodyCount);
  const size_t count = positions.size();
  std::vector<float> iterations(count);
  for (size_t i = 0; i < count; ++i)
    iterations[i] = GetNbSmoothIteration(static_cast<uint32_t>(i), weights, smoothMethods, plan.faceCount,
                                         plan.bodyCount);
  // A second buffer lets each vertex read its neighbours as they were before the step, so the
  // result does not depend on vertex order.
  std::vector<Vec4f> next = positions;
  for (const SmoothPlan::Step& step : plan.steps) {
    for (size_t i = 0; i < count; ++i) {
      // Needed for skipped vertices as well: after a swap `next` holds the positions of an earlier
      // step.
      next[i] = positions[i];
      // A vertex takes part while its count reaches the end of the step; with 1.5 it joins the
      // steps ending at 1 and 1.5, but not the one ending at 2.5.
      if (iterations[i] < step.done || i >= neighbours.size() || neighbours[i].empty()) continue;
      SmoothByVertex(positions, neighbours[i], step.size, next[i]);
    }
    positions.swap(next);
  }
}

// Sums one unit normal per polygon, weighted by the product of the two edge lengths used. Returns
// false with a zero normal if no polygon contributes or the contributions cancel out.
bool CMeshFn::ComputeNormalByVertex(const std::vector<Vec4f>& positions, uint32_t /*vertex*/,
                                    const std::vector<uint32_t>& polygonList,
                                    const std::vector<uint32_t>& vertexIArray,
                                    const std::vector<CPolygon>& polygons, Vec4f& normal) {
  glm::vec3 sum(0.f);
  for (uint32_t p : polygonList) {
    if (p >= polygons.size()) continue;
    Vec4f corners[3];
    int distinct = 0;
    for (uint32_t corner : polygons[p].IndexArray) {
      if (corner >= vertexIArray.size() || vertexIArray[corner] >= positions.size()) continue;
      const Vec4f& position = positions[vertexIArray[corner]];
      // Repeated positions, as welding can leave them, would give a zero edge, so the first three
      // distinct ones are used.
      if (std::find(corners, corners + distinct, position) != corners + distinct) continue;
      corners[distinct++] = position;
      if (distinct == 3) break;
    }
    if (distinct < 3) continue;
    const glm::vec3 c = glm::cross(glm::vec3(corners[1] - corners[0]), glm::vec3(corners[2] - corners[0]));
    // Corners on one line have no normal, and dividing by the zero length would turn the whole sum
    // into NaN.
    if (c == glm::vec3(0.f)) continue;
    sum += glm::length(corners[1] - corners[0]) * glm::length(corners[2] - corners[0]) * c / glm::length(c);
  }
  normal = Vec4f(sum, 0.f);
  if (sum == glm::vec3(0.f)) return false;
  normal = NormalOr(normal);
  return true;
}

// Takes the first neighbour whose offset is neither near zero nor along the normal and removes its
// normal part, which needs a unit normal. Offset (3, 0, 4) with normal z has along = 4 and leaves
// (3, 0, 0), so the tangent is x.
void CMeshFn::ComputeTangentByVertex(const std::vector<Vec4f>& positions, uint32_t vertex,
                                     const Vec4f& normal, const std::vector<uint32_t>& neighbours,
                                     Vec4f& tangent) {
  const float normalLength = glm::length(normal);
  if (vertex < positions.size())
    for (uint32_t j : neighbours) {
      if (j >= positions.size()) continue;
      const Vec4f v = positions[j] - positions[vertex];
      const float length = glm::length(v);
      if (WithinEpsilon(length)) continue;
      const float along = glm::dot(v, normal);
      if (WithinEpsilon(std::fabs(along) - length * normalLength)) continue;
      tangent = NormalOr(v - along * normal);
      return;
    }
  // With no usable neighbour a coordinate axis is projected instead; y replaces x when the normal
  // lies along x, where the projection would vanish.
  const Vec4f axis = WithinEpsilon(std::fabs(normal.x) - normalLength) ? Vec4f(0.f, 1.f, 0.f, 0.f)
                                                                       : Vec4f(1.f, 0.f, 0.f, 0.f);
  tangent = NormalOr(axis - glm::dot(axis, normal) * normal);
}

void CMeshFn::GetTangentSpaceMatrix(const std::vector<Vec4f>& positions, uint32_t vertex,
                                    const std::vector<uint32_t>& polygonList,
                                    const std::vector<uint32_t>& neighbours,
                                    const std::vector<uint32_t>& vertexIArray,
                                    const std::vector<CPolygon>& polygons, Mat4f& matrix) {
  glm::vec3 t, b, n;
  Frame(positions, vertex, polygonList, neighbours, vertexIArray, polygons, t, b, n);
  // glm is column-major: row r of the frame matrix is element [c][r] of each column c.
  matrix = Mat4f(1.f);
  // With the axes as rows, multiplying an offset by the matrix takes its dot product with each
  // axis, giving local coordinates; the inverse leads back.
  for (int c = 0; c < 3; ++c) {
    matrix[c][0] = t[c];
    matrix[c][1] = b[c];
    matrix[c][2] = n[c];
  }
}

void CMeshFn::GetDeltaAVertex(const std::vector<Vec4f>& smoothed, const Vec4f& rest, uint32_t vertex,
                              const std::vector<uint32_t>& polygonList,
                              const std::vector<uint32_t>& neighbours,
                              const std::vector<uint32_t>& vertexIArray,
                              const std::vector<CPolygon>& polygons, Vec4f& delta) {
  glm::vec3 t, b, n;
  Frame(smoothed, vertex, polygonList, neighbours, vertexIArray, polygons, t, b, n);
  // A vertex beyond the smoothed array yields a zero offset.
  const Vec4f d = rest - (vertex < smoothed.size() ? smoothed[vertex] : rest);
  const glm::vec3 d3(d);
  delta = Vec4f(glm::dot(t, d3), glm::dot(b, d3), glm::dot(n, d3), d.w);
}

void CMeshFn::GetDelta(const std::vector<Vec4f>& rest, const std::vector<CVertexWeightArray>& weights,
                       float faceCount, float bodyCount, const NeighbourLists& neighbours,
                       const NeighbourLists& polygonLists, const std::vector<uint32_t>& vertexIArray,
                       const std::vector<int32_t>& smoothMethods, const std::vector<CPolygon>& polygons,
                       std::vector<Vec4f>& deltas) {
  std::vector<Vec4f> smoothed = rest;
  Smooth(smoothed, weights, neighbours, smoothMethods, faceCount, bodyCount);
  deltas.resize(rest.size());
  for (uint32_t v = 0; v < rest.size(); ++v)
    GetDeltaAVertex(smoothed, rest[v], v, ListOf(polygonLists, v), ListOf(neighbours, v), vertexIArray,
                    polygons, deltas[v]);
}

// `position` must come in as the smoothed vertex. An offset of 0.2 along the rest normal is added
// as 0.2 along the current normal, whichever way that now points.
void CMeshFn::UnsmoothByVertex(uint32_t vertex, const std::vector<Vec4f>& smoothed, const Vec4f& delta,
                               const NeighbourLists& polygonLists, const NeighbourLists& neighbours,
                               const std::vector<uint32_t>& vertexIArray,
                               const std::vector<CPolygon>& polygons, Vec4f& position) {
  Mat4f frame;
  GetTangentSpaceMatrix(smoothed, vertex, ListOf(polygonLists, vertex), ListOf(neighbours, vertex),
                        vertexIArray, polygons, frame);
  position += glm::inverse(frame) * delta;
}

void CMeshFn::Unsmooth(std::vector<Vec4f>& smoothed, const std::vector<Vec4f>& deltas,
                       const NeighbourLists& polygonLists, const NeighbourLists& neighbours,
                       const std::vector<uint32_t>& vertexIArray, const std::vector<CPolygon>& polygons) {
  // Frames are read from `smoothed` while results go to `restored`; writing in place would bend
  // the frames of vertices handled later. Vertices without a delta keep their smoothed position.
  std::vector<Vec4f> restored = smoothed;
  for (uint32_t v = 0; v < smoothed.size() && v < deltas.size(); ++v)
    UnsmoothByVertex(v, smoothed, deltas[v], polygonLists, neighbours, vertexIArray, polygons, restored[v]);
  smoothed.swap(restored);
}
