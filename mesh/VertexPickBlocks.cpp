#include "mesh/VertexPickBlocks.h"

#include "mesh/Mesh.h"
#include "mesh/MeshDrawCaches.h"
#include "mesh/internal/SkinPoint.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <xmmintrin.h>
#include <limits>

namespace vertexpick {

namespace {

// The 30-bit Morton code of three 10-bit cell coordinates.
uint32_t Spread(uint32_t v) {
  v &= 0x3FFu;
  v = (v | (v << 16)) & 0x030000FFu;
  v = (v | (v << 8)) & 0x0300F00Fu;
  v = (v | (v << 4)) & 0x030C30C3u;
  v = (v | (v << 2)) & 0x09249249u;
  return v;
}

bool Finite(const Vec4f& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

// Appends to `runs` the runs of consecutive indices of `indices` (sorted here, no repeats).
void AppendRuns(std::vector<uint32_t>& indices, std::vector<std::pair<uint32_t, uint32_t>>& runs) {
  std::sort(indices.begin(), indices.end());
  for (size_t i = 0; i < indices.size();) {
    size_t j = i + 1;
    while (j < indices.size() && indices[j] == indices[j - 1] + 1) ++j;
    runs.emplace_back(indices[i], uint32_t(j - i));
    i = j;
  }
}

// Margins that keep a bound's answer on the safe side of the rounding of the per-vertex path.
constexpr float kPixelMargin = 0.5f;
constexpr float kDepthMargin = 1e-4f;

// The per-vertex test of PickFrontAndBack, visiting vertices in any order: for a click, ties go to
// the lower index, as they do in index order.
struct VertexTest {
  const Region& region;
  const CLassoRows* lasso;
  float& nearest;
  std::vector<bool>& bits;
  size_t chosen;
  bool any = false;

  void operator()(uint32_t v, const glm::vec4& p) {
    if (!region.Contains(p.x, p.y) || !(p.z <= 1.f)) return;
    if (lasso && !lasso->IsIn(QPoint(int(p.x), int(p.y)))) return;
    if (region.click) {
      const float d = std::hypot(p.x - float(region.clickPoint.x()), p.y - float(region.clickPoint.y()));
      if (d < nearest || (d == nearest && chosen < bits.size() && v < chosen)) {
        nearest = d;
        chosen = v;
      }
      return;
    }
    bits[v] = any = true;
  }
};

}  // namespace

VertexBlocks BuildVertexBlocks(const std::vector<Vec4f>& vertices,
                               const std::vector<CVertexWeightArray>* weights, uint32_t blockSize,
                               uint32_t fanOut) {
  VertexBlocks out;
  const size_t count = vertices.size();
  if (count == 0) return out;
  blockSize = std::max<uint32_t>(blockSize, 1);
  Vec3f low(std::numeric_limits<float>::max()), high(-std::numeric_limits<float>::max());
  for (const Vec4f& v : vertices)
    if (Finite(v)) {
      low = glm::min(low, Vec3f(v));
      high = glm::max(high, Vec3f(v));
    }
  const Vec3f extent = glm::max(high - low, Vec3f(1e-20f));
  std::vector<std::pair<uint32_t, uint32_t>> codes(count);
  for (size_t i = 0; i < count; ++i) {
    const Vec4f& v = vertices[i];
    uint32_t code = 0;
    if (Finite(v)) {
      const Vec3f cell = glm::clamp((Vec3f(v) - low) / extent * 1023.f, Vec3f(0.f), Vec3f(1023.f));
      code = Spread(uint32_t(cell.x)) | (Spread(uint32_t(cell.y)) << 1) | (Spread(uint32_t(cell.z)) << 2);
    }
    codes[i] = {code, uint32_t(i)};
  }
  std::sort(codes.begin(), codes.end());
  out.order.resize(count);
  out.positions.resize(count);
  out.influenceFirst.assign(count + 1, 0);
  out.weighted.assign(count, 0);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t v = codes[i].second;
    out.order[i] = v;
    out.positions[i] = vertices[v];
    out.influenceFirst[i] = uint32_t(out.influences.size());
    if (weights && v < weights->size()) {
      out.weighted[i] = 1;
      const std::vector<CVertexWeight>& list = (*weights)[v].WeightArray;
      out.influences.insert(out.influences.end(), list.begin(), list.end());
    }
  }
  out.influenceFirst[count] = uint32_t(out.influences.size());

  std::vector<uint32_t> joints, indices;
  for (size_t first = 0; first < count; first += blockSize) {
    VertexBlocks::Block block;
    block.first = uint32_t(first);
    block.count = uint32_t(std::min<size_t>(blockSize, count - first));
    block.low = Vec3f(std::numeric_limits<float>::max());
    block.high = Vec3f(-std::numeric_limits<float>::max());
    joints.clear();
    for (uint32_t k = 0; k < block.count; ++k) {
      const uint32_t v = out.order[first + k];
      const Vec4f& p = vertices[v];
      if (!Finite(p) || p.w != 1.f) block.exact = true;
      block.low = glm::min(block.low, Vec3f(p));
      block.high = glm::max(block.high, Vec3f(p));
      if (!weights || v >= weights->size()) {
        block.exact = true;
        continue;
      }
      // The same sum, in the same order, as the skinning's.
      float total = 0.f;
      for (const CVertexWeight& influence : (*weights)[v].WeightArray) {
        if (!(influence.Weight >= 0.f)) block.exact = true;
        total += influence.Weight;
        joints.push_back(influence.BoneIndex);
      }
      if (std::abs(total) < 1e-5f) block.exact = true;
    }
    std::sort(joints.begin(), joints.end());
    joints.erase(std::unique(joints.begin(), joints.end()), joints.end());
    block.firstJoint = uint32_t(out.joints.size());
    block.jointCount = uint32_t(joints.size());
    out.joints.insert(out.joints.end(), joints.begin(), joints.end());
    indices.assign(out.order.begin() + first, out.order.begin() + first + block.count);
    block.firstRun = uint32_t(out.runs.size());
    AppendRuns(indices, out.runs);
    block.runCount = uint32_t(out.runs.size()) - block.firstRun;
    // Each joint's share of every vertex's weight (a joint listed twice for a vertex adds up).
    std::vector<float> lowShare(joints.size(), std::numeric_limits<float>::max()),
        highShare(joints.size(), 0.f);
    std::vector<float> share(joints.size());
    if (!block.exact)
      for (uint32_t k = 0; k < block.count; ++k) {
        const std::vector<CVertexWeight>& list = (*weights)[out.order[first + k]].WeightArray;
        float total = 0.f;
        for (const CVertexWeight& influence : list) total += influence.Weight;
        std::fill(share.begin(), share.end(), 0.f);
        for (const CVertexWeight& influence : list) {
          const size_t j =
              size_t(std::lower_bound(joints.begin(), joints.end(), influence.BoneIndex) - joints.begin());
          share[j] += influence.Weight / total;
        }
        for (size_t j = 0; j < joints.size(); ++j) {
          lowShare[j] = std::min(lowShare[j], share[j]);
          highShare[j] = std::max(highShare[j], share[j]);
        }
      }
    out.shareLow.insert(out.shareLow.end(), lowShare.begin(), lowShare.end());
    out.shareHigh.insert(out.shareHigh.end(), highShare.begin(), highShare.end());
    out.blocks.push_back(block);
  }

  // Larger blocks over runs of fanOut blocks of the level below.
  fanOut = std::max<uint32_t>(fanOut, 2);
  size_t levelFirst = 0, levelEnd = out.blocks.size();
  while (levelEnd - levelFirst > fanOut) {
    for (size_t c = levelFirst; c < levelEnd; c += fanOut) {
      const size_t cEnd = std::min<size_t>(c + fanOut, levelEnd);
      VertexBlocks::Block block;
      block.firstChild = uint32_t(c);
      block.childCount = uint32_t(cEnd - c);
      block.first = out.blocks[c].first;
      block.low = out.blocks[c].low;
      block.high = out.blocks[c].high;
      joints.clear();
      for (size_t k = c; k < cEnd; ++k) {
        const VertexBlocks::Block& child = out.blocks[k];
        block.count += child.count;
        block.exact = block.exact || child.exact;
        block.low = glm::min(block.low, child.low);
        block.high = glm::max(block.high, child.high);
        joints.insert(joints.end(), out.joints.begin() + child.firstJoint,
                      out.joints.begin() + child.firstJoint + child.jointCount);
      }
      std::sort(joints.begin(), joints.end());
      joints.erase(std::unique(joints.begin(), joints.end()), joints.end());
      // A child that a joint does not move gives it a share of 0.
      std::vector<float> lowShare(joints.size(), std::numeric_limits<float>::max()),
          highShare(joints.size(), 0.f);
      for (size_t k = c; k < cEnd; ++k) {
        const VertexBlocks::Block& child = out.blocks[k];
        const auto childJoints = out.joints.begin() + child.firstJoint;
        for (size_t j = 0; j < joints.size(); ++j) {
          const auto at = std::lower_bound(childJoints, childJoints + child.jointCount, joints[j]);
          const bool has = at != childJoints + child.jointCount && *at == joints[j];
          const size_t index = has ? size_t(at - out.joints.begin()) : 0;
          lowShare[j] = std::min(lowShare[j], has ? out.shareLow[index] : 0.f);
          highShare[j] = std::max(highShare[j], has ? out.shareHigh[index] : 0.f);
        }
      }
      block.firstJoint = uint32_t(out.joints.size());
      block.jointCount = uint32_t(joints.size());
      out.joints.insert(out.joints.end(), joints.begin(), joints.end());
      // Its children's runs, which follow one another.
      block.firstRun = out.blocks[c].firstRun;
      block.runCount = out.blocks[cEnd - 1].firstRun + out.blocks[cEnd - 1].runCount - block.firstRun;
      out.shareLow.insert(out.shareLow.end(), lowShare.begin(), lowShare.end());
      out.shareHigh.insert(out.shareHigh.end(), highShare.begin(), highShare.end());
      out.blocks.push_back(block);
    }
    levelFirst = levelEnd;
    levelEnd = out.blocks.size();
  }
  out.firstLargest = uint32_t(levelFirst);
  return out;
}

namespace {

Vec3f Apply(const glm::mat4& m, const Vec3f& p) {
  return Vec3f(m * glm::vec4(p, 1.f));
}

// A box in the mesh's space that holds every deformed vertex of `block`: the block's box moved by
// the weighted average N of its joints (shares at the middle of their ranges, scaled to sum 1),
// widened by how far the rest of each joint's range can pull a vertex from there. A vertex is
// N v + sum over j of d_j (M_j - N) v with |d_j| at most half joint j's range.
bool DeformedBox(const VertexBlocks& blocks, const VertexBlocks::Block& block,
                 const std::vector<Mat4f>& matrices, Vec3f& low, Vec3f& high) {
  glm::mat4 average(0.f);
  float sum = 0.f;
  for (uint32_t k = 0; k < block.jointCount; ++k) {
    const uint32_t j = blocks.joints[block.firstJoint + k];
    if (j >= matrices.size()) return false;
    const float middle =
        0.5f * (blocks.shareLow[block.firstJoint + k] + blocks.shareHigh[block.firstJoint + k]);
    average += middle * glm::mat4(matrices[j]);
    sum += middle;
  }
  if (!(sum > 1e-3f)) return false;
  average *= 1.f / sum;
  // The box about its centre: an affine map moves the centre and stretches the half extent by
  // the absolute values of its linear part, which bounds every corner's image.
  const Vec3f centre = 0.5f * (block.low + block.high), extent = 0.5f * (block.high - block.low);
  const glm::mat3 linear(average);
  const glm::mat3 magnitude(glm::abs(linear[0]), glm::abs(linear[1]), glm::abs(linear[2]));
  const Vec3f movedCentre = Apply(average, centre), movedHalf = magnitude * extent;
  low = movedCentre - movedHalf;
  high = movedCentre + movedHalf;
  float reach = 0.f;
  for (uint32_t k = 0; k < block.jointCount; ++k) {
    const uint32_t j = blocks.joints[block.firstJoint + k];
    // Half the range, plus what the shares' rounding may leave.
    const float half =
        0.5f * (blocks.shareHigh[block.firstJoint + k] - blocks.shareLow[block.firstJoint + k]) + 1e-5f;
    const glm::mat4 difference = glm::mat4(matrices[j]) - average;
    // The farthest corner is no farther than the centre's image plus the longest stretch of the
    // half extent.
    const glm::mat3 d(difference);
    const Vec3f stretch = glm::mat3(glm::abs(d[0]), glm::abs(d[1]), glm::abs(d[2])) * extent;
    const float farthest = glm::length(Apply(difference, centre)) + glm::length(stretch);
    reach += half * farthest;
  }
  // Rounding of the sums above, relative to the coordinates' size.
  const float scale = std::max({std::abs(low.x), std::abs(low.y), std::abs(low.z), std::abs(high.x),
                                std::abs(high.y), std::abs(high.z)});
  reach += 1e-6f * scale;
  low -= Vec3f(reach);
  high += Vec3f(reach);
  return std::isfinite(low.x + low.y + low.z + high.x + high.y + high.z);
}

// The screen bounds (x0..x1, y0..y1, depth z0..z1) of the box low..high projected by `screen`
// with the pixel offset (left, top), its eight corners taken four at a time: each corner is the
// centre's image plus or minus the images of the three half extents, added in that order. False
// when a corner lies behind or beside the eye, where the division magnifies rounding.
bool ProjectBox(const glm::mat4& screen, const Vec3f& low, const Vec3f& high, int left, int top, float& x0,
                float& y0, float& z0, float& x1, float& y1, float& z1) {
  const Vec3f centre = 0.5f * (low + high), half = 0.5f * (high - low);
  const glm::vec4 middle = screen * glm::vec4(centre, 1.f);
  const glm::vec4 ax = screen[0] * half.x, ay = screen[1] * half.y, az = screen[2] * half.z;
  // Corner c takes +ax when c & 1, +ay when c & 2, +az when c & 4; lanes hold corners 0..3 and
  // 4..7.
  const __m128 sx = _mm_setr_ps(-1.f, 1.f, -1.f, 1.f), sy = _mm_setr_ps(-1.f, -1.f, 1.f, 1.f);
  __m128 lo[4], hi[4];
  for (int i = 0; i < 4; ++i) {
    const __m128 partial = _mm_add_ps(_mm_add_ps(_mm_set1_ps(middle[i]), _mm_mul_ps(sx, _mm_set1_ps(ax[i]))),
                                      _mm_mul_ps(sy, _mm_set1_ps(ay[i])));
    lo[i] = _mm_sub_ps(partial, _mm_set1_ps(az[i]));
    hi[i] = _mm_add_ps(partial, _mm_set1_ps(az[i]));
  }
  const __m128 sign = _mm_set1_ps(-0.f), nearW = _mm_set1_ps(1e-6f), wide = _mm_set1_ps(1e4f);
  for (const __m128* p : {lo, hi}) {
    const __m128 spread = _mm_add_ps(_mm_andnot_ps(sign, p[0]), _mm_andnot_ps(sign, p[1]));
    const __m128 fine = _mm_and_ps(_mm_cmpgt_ps(p[3], nearW), _mm_cmplt_ps(spread, _mm_mul_ps(wide, p[3])));
    if (_mm_movemask_ps(fine) != 0xF) return false;
  }
  auto bounds = [](__m128 a, __m128 b, float offset, float& least, float& most) {
    __m128 mn = _mm_min_ps(a, b), mx = _mm_max_ps(a, b);
    mn = _mm_min_ps(mn, _mm_movehl_ps(mn, mn));
    mx = _mm_max_ps(mx, _mm_movehl_ps(mx, mx));
    mn = _mm_min_ss(mn, _mm_shuffle_ps(mn, mn, 1));
    mx = _mm_max_ss(mx, _mm_shuffle_ps(mx, mx, 1));
    least = _mm_cvtss_f32(mn) + offset;
    most = _mm_cvtss_f32(mx) + offset;
  };
  bounds(_mm_div_ps(lo[0], lo[3]), _mm_div_ps(hi[0], hi[3]), float(left), x0, x1);
  bounds(_mm_div_ps(lo[1], lo[3]), _mm_div_ps(hi[1], hi[3]), float(top), y0, y1);
  bounds(_mm_div_ps(lo[2], lo[3]), _mm_div_ps(hi[2], hi[3]), 0.f, z0, z1);
  return true;
}
}  // namespace

bool PickMeshFrontAndBack(CMesh& mesh, const glm::mat4& screen, int left, int top, const Region& region,
                          const CLassoRows* lasso, float& nearest, std::vector<bool>& bits) {
  const std::vector<Vec4f>& vertices = mesh.GetVertexArray();
  const size_t count = vertices.size();
  const std::vector<Mat4f>& matrices = mesh.GetJointTransfoMat4Array();
  const bool skin = mesh.IsSkinned() && !matrices.empty();
  // The deformed, projected vertex at place k of the blocks' order, from their copies.
  auto ordered = [&](const VertexBlocks& b, uint32_t k) {
    Vec4f p = b.positions[k];
    if (skin && b.weighted[k]) {
      const uint32_t first = b.influenceFirst[k];
      meshskin::SkinPoint(matrices.data(), matrices.size(), b.influences.data() + first,
                          b.influenceFirst[k + 1] - first, _mm_loadu_ps(&p.x), &p.x);
    }
    return ComputeScreenPosition(p, screen, left, top);
  };
  VertexTest test{region, lasso, nearest, bits, count};
  bits.assign(count, false);

  // Blendshapes move vertices before the skinning: no bounds hold, every vertex is tested.
  const VertexBlocks* blocks =
      mesh.GetBlendshapeInfluenceArray().empty() ? &mesh.DrawCaches().PickBlocks() : nullptr;
  if (!blocks || blocks->order.size() != count) {
    std::vector<Vec4f> deformed;
    mesh.ComputeSkinnedVertexArray(deformed);
    std::vector<glm::vec4> projected(deformed.size());
    for (size_t v = 0; v < deformed.size(); ++v)
      projected[v] = ComputeScreenPosition(deformed[v], screen, left, top);
    return PickFrontAndBack(projected, region, lasso, nearest, bits);
  }

  // Larger blocks first; a block neither wholly in nor wholly out is looked at through its smaller
  // blocks, and the smallest vertex by vertex.
  std::vector<uint32_t> pending;
  for (uint32_t b = uint32_t(blocks->blocks.size()); b-- > blocks->firstLargest;) pending.push_back(b);
  while (!pending.empty()) {
    const VertexBlocks::Block& block = blocks->blocks[pending.back()];
    pending.pop_back();
    Vec3f low = block.low, high = block.high;
    bool bounded = !block.exact && (!skin || DeformedBox(*blocks, block, matrices, low, high));
    float x0 = 0.f, y0 = 0.f, z0 = 0.f, x1 = 0.f, y1 = 0.f, z1 = 0.f;
    if (bounded) bounded = ProjectBox(screen, low, high, left, top, x0, y0, z0, x1, y1, z1);
    if (bounded && (x1 < float(region.left) - kPixelMargin || x0 > float(region.right) + kPixelMargin ||
                    y1 < float(region.top) - kPixelMargin || y0 > float(region.bottom) + kPixelMargin ||
                    z0 > 1.f + kDepthMargin))
      continue;
    const bool inside = bounded && !region.click && x0 >= float(region.left) + kPixelMargin &&
                        x1 <= float(region.right) - kPixelMargin && y0 >= float(region.top) + kPixelMargin &&
                        y1 <= float(region.bottom) - kPixelMargin && z1 <= 1.f - kDepthMargin &&
                        (!lasso || lasso->CoversRect(int(x0 - kPixelMargin), int(y0 - kPixelMargin),
                                                     int(x1 + kPixelMargin), int(y1 + kPixelMargin)));
    if (inside) {
      // Whole runs of indices, a word at a time where a run covers one.
      for (uint32_t r = block.firstRun; r < block.firstRun + block.runCount; ++r) {
        const auto start = bits.begin() + blocks->runs[r].first;
        std::fill(start, start + blocks->runs[r].second, true);
      }
      test.any = test.any || block.count > 0;
      continue;
    }
    if (block.childCount > 0) {
      for (uint32_t k = block.childCount; k-- > 0;) pending.push_back(block.firstChild + k);
      continue;
    }
    for (uint32_t k = block.first; k < block.first + block.count; ++k)
      test(blocks->order[k], ordered(*blocks, k));
  }
  if (test.chosen < count) bits[test.chosen] = test.any = true;
  return test.any;
}

}  // namespace vertexpick
