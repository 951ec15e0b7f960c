#include "rig/FabrikSolver.h"

#include "rig/IKBaseRefInfo.h"
#include "scene/MRSKey.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstring>

namespace Fabrik {

namespace {

// Four floats in one SSE register (the compilers' vector extension): the passes add, scale and
// measure whole points in one instruction each.
typedef float Float4 __attribute__((vector_size(16)));

// Squared lengths at or below this count as no direction: the square root of anything above it is a
// normal float, so the division by it stays finite.
constexpr float kNoDirection = 1e-30f;

const Quatf kIdentity(1.f, 0.f, 0.f, 0.f);

inline Float4 Splat(float v) {
  return Float4{v, v, v, v};
}

inline float Dot(Float4 a, Float4 b) {
  const Float4 m = a * b;
  return (m[0] + m[1]) + (m[2] + m[3]);
}

inline Float4 ToFloat4(const Vec4f& v) {
  return Float4{v.x, v.y, v.z, v.w};
}
inline Vec4f ToVec4(Float4 v) {
  return Vec4f(v[0], v[1], v[2], v[3]);
}
inline Vec3f Xyz(Float4 v) {
  return Vec3f(v[0], v[1], v[2]);
}

// v over its length, or zero when it has none.
inline Vec3f SafeNormalize(const Vec3f& v) {
  const float squared = glm::dot(v, v);
  return squared > kNoDirection ? v / std::sqrt(squared) : Vec3f(0.f);
}

// The shortest rotation turning the unit direction `from` onto the unit direction `to`, as the
// normalised (cross(from, to), 1 + from·to). A zero direction gives the identity: the bone keeps the
// direction it had. Opposite directions give a half turn about an axis perpendicular to `from`, not
// the identity, which would leave the bone pointing away.
Quatf ShortestArc(const Vec3f& from, const Vec3f& to) {
  const Vec3f axis = glm::cross(from, to);
  const Quatf q(1.f + glm::dot(from, to), axis.x, axis.y, axis.z);
  const float squared = glm::dot(q, q);
  if (squared > 1e-12f) return q * (1.f / std::sqrt(squared));
  if (glm::dot(from, from) <= kNoDirection || glm::dot(to, to) <= kNoDirection) return kIdentity;
  // from and to are opposite: turn half way round about any axis perpendicular to from.
  Vec3f perpendicular = glm::cross(from, Vec3f(1.f, 0.f, 0.f));
  if (glm::dot(perpendicular, perpendicular) < 1e-6f) perpendicular = glm::cross(from, Vec3f(0.f, 1.f, 0.f));
  perpendicular = glm::normalize(perpendicular);
  return Quatf(0.f, perpendicular.x, perpendicular.y, perpendicular.z);
}

// One pass on packed points; see Step. `count` is the number of positions.
void Pass(Float4* p, const float* lengths, int count, Float4 target, int start, int end, int step,
          int lengthOffset) {
  Float4 old = p[start];
  p[start] = target;
  if (start == end) return;
  const float c = 1.f - 1.f / static_cast<float>(count);
  const Float4 before = Splat(c);
  const Float4 after = Splat(1.f - c);
  Float4 previous = Splat(0.f);  // the direction of the bone placed last in this pass
  int cur = start;
  do {
    const int next = cur + step;
    const Float4 f = p[next];
    const Float4 bone = f - old;  // the bone as it was before the pass
    Float4 v = before * bone + after * (f - p[cur]);
    float squared = Dot(v, v);
    // Coincident positions leave no direction: keep the bone's direction from before the pass, or
    // else that of the bone just placed. With none of them the position stays where it is.
    if (!(squared > kNoDirection)) {
      v = bone;
      squared = Dot(v, v);
      if (!(squared > kNoDirection)) {
        v = previous;
        squared = Dot(v, v);
      }
    }
    if (squared > kNoDirection) {
      const float inverse = 1.f / std::sqrt(squared);
      previous = v * Splat(inverse);
      p[next] = p[cur] + v * Splat(lengths[cur + lengthOffset] * inverse);
    }
    old = f;
    cur = next;
  } while (cur != end);
}

// Scratch storage that lives on the stack for the usual chains and on the heap for long ones, taken
// once per solve so that the iterations never allocate.
template <typename T, size_t Local>
class Scratch {
 public:
  explicit Scratch(size_t n) {
    if (n > Local) _heap.resize(n);
    _data = n > Local ? _heap.data() : _local.data();
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  T* data() { return _data; }
  T& operator[](size_t i) { return _data[i]; }

 private:
  std::array<T, Local> _local;
  std::vector<T> _heap;
  T* _data;
};

constexpr size_t kLocalJoints = 16;

}  // namespace

void Step(std::vector<Vec4f>& positions, const std::vector<float>& lengths, const Vec4f& target, int start,
          int end, int step, int lengthOffset) {
  const int count = static_cast<int>(positions.size());
  assert(start >= 0 && start < count && end >= 0 && end < count);
  Scratch<Float4, kLocalJoints> p(positions.size());
  for (int i = 0; i < count; ++i) p[i] = ToFloat4(positions[i]);
  Pass(p.data(), lengths.data(), count, ToFloat4(target), start, end, step, lengthOffset);
  for (int i = 0; i < count; ++i) positions[i] = ToVec4(p[i]);
}

void Solve(const CMRSKey& base, const std::vector<IKBaseRefInfo>& refs, float angle, const CMRSKey& goal,
           std::vector<CMRSKey>& out, Quatf& endRotation, unsigned flags, const Quatf& keepRotation,
           const std::vector<bool>& inheritsScale, FabrikStats* stats) {
  const int n = static_cast<int>(refs.size());
  out.resize(refs.size());
  if (stats) stats->iterations = 0;
  if (n == 0) {
    endRotation = kIdentity;
    return;
  }

  // Reference chain: each local's rotation (without scale) and its translation scaled by the scale
  // its parent passes on; the positions are the accumulated translations.
  Scratch<glm::mat3, kLocalJoints> rotations(refs.size());
  Scratch<Float4, kLocalJoints> translations(refs.size());
  Scratch<Float4, kLocalJoints> p(refs.size());
  Scratch<float, kLocalJoints> lengths(refs.size());
  Vec3f scale = base.GetScale();
  glm::mat3 world(1.f);
  Float4 position = Splat(0.f);
  for (int i = 0; i < n; ++i) {
    const IKBaseRefInfo& ref = refs[i];
    rotations[i] = glm::mat3_cast(ref.Rotation);
    const Vec3f t = Vec3f(ref.Translation) * scale;
    translations[i] = Float4{t.x, t.y, t.z, 0.f};
    const Vec3f moved = world * t;
    position = i == 0 ? Float4{t.x, t.y, t.z, 1.f} : position + Float4{moved.x, moved.y, moved.z, 0.f};
    p[i] = position;
    world = world * rotations[i];
    const bool inherits = static_cast<size_t>(i) >= inheritsScale.size() || inheritsScale[i];
    scale = inherits ? scale * ref.Scale : ref.Scale;
  }
  for (int i = 0; i + 1 < n; ++i) {
    const Float4 bone = p[i + 1] - p[i];
    lengths[i] = std::sqrt(Dot(bone, bone));
  }

  const Quatf keep = (flags & KeepEndRotation) ? keepRotation : kIdentity;
  const Float4 root = p[0];
  const Quatf baseRotation = base.rotation;
  const Vec3f goalInBase = glm::inverse(baseRotation) * (goal.GetTranslation() - base.GetTranslation());
  const Float4 g{goalInBase.x, goalInBase.y, goalInBase.z, 1.f};
  const Vec3f toGoal = SafeNormalize(Xyz(g - root));

  // Point the chain at the goal. A goal on the root, or an end on the root, leaves it as it is.
  const Vec3f toEnd = SafeNormalize(Xyz(p[n - 1] - root));
  if (glm::dot(toGoal, toGoal) > 0.f && glm::dot(toEnd, toEnd) > 0.f) {
    const Quatf pre = ShortestArc(toEnd, toGoal);
    for (int i = 1; i < n; ++i) {
      const Vec3f turned = pre * Xyz(p[i] - root);
      p[i] = root + Float4{turned.x, turned.y, turned.z, 0.f};
    }
  }

  // Damped FABRIK: a backward pass from the goal, a forward pass from the root, until the end
  // reaches the goal, stops moving, or the counter runs out.
  const float stop = StopDistance * StopDistance;
  int iterations = 0;
  for (int k = MaxIterationCounter; k >= 0; --k) {
    const Float4 previousEnd = p[n - 1];
    Pass(p.data(), lengths.data(), n, g, n - 1, 0, -1, -1);
    Pass(p.data(), lengths.data(), n, root, 0, n - 1, 1, 0);
    ++iterations;
    const Float4 toTarget = p[n - 1] - g;
    const Float4 moved = p[n - 1] - previousEnd;
    if (k == 0 || Dot(toTarget, toTarget) < stop || Dot(moved, moved) < stop) break;
  }
  if (stats) stats->iterations = iterations;

  // The twist about the root-to-goal line; none when the goal is on the root.
  const float half = 0.5f * angle;
  const float sine = std::sin(half);
  const Quatf twist = glm::dot(toGoal, toGoal) > 0.f
                          ? Quatf(std::cos(half), toGoal.x * sine, toGoal.y * sine, toGoal.z * sine)
                          : kIdentity;

  // Rotations from positions: each joint keeps its reference rotation turned by the shortest arc that
  // takes its bone from the reference direction to the solved one. A solved bone of no length, or a
  // reference bone of no length, leaves the joint's reference rotation (the bone keeps its direction).
  glm::mat3 solved(1.f);  // the accumulated solved rotations, root first
  for (int i = 0; i + 1 < n; ++i) {
    const Vec3f wanted = SafeNormalize(Xyz(p[i + 1] - p[i]));
    const Vec3f local = glm::inverse(solved * rotations[i]) * wanted;
    const Vec3f reference = SafeNormalize(Xyz(translations[i + 1]));
    const Quatf arc = ShortestArc(reference, SafeNormalize(local));
    const Quatf turned = glm::quat_cast(rotations[i]) * arc;
    const float squared = glm::dot(turned, turned);
    const Quatf rotation = squared > 0.f ? turned * (1.f / std::sqrt(squared)) : kIdentity;
    solved = solved * glm::mat3_cast(rotation);
    const IKBaseRefInfo& ref = refs[i];
    out[i] = CMRSKey(Vec3f(ref.Translation), i == 0 ? twist * rotation : rotation, ref.Scale);
  }

  // A chain of one record has no root key apart from its end to carry the twist: its end turns
  // to the goal (or keeps its rotation) untwisted, so that the key and endRotation agree.
  const int last = n - 1;
  const Quatf parent = baseRotation * (n > 1 ? twist : kIdentity) * glm::quat_cast(solved);
  const Quatf end = (flags & KeepEndRotation) ? keep : glm::inverse(parent) * goal.rotation;
  out[last] = CMRSKey(Vec3f(refs[last].Translation), end, refs[last].Scale);
  endRotation = parent * end;
}

bool IsAligned(const std::vector<Vec4f>& positions) {
  const size_t n = positions.size();
  if (n < 3) return false;
  const auto outside = [](float v) { return !(v > -1e-5f && v < 1e-5f); };
  for (size_t j = 2; j < n; ++j) {
    const Vec3f a = Vec3f(positions[j - 2] - positions[j - 1]);
    const Vec3f b = Vec3f(positions[j] - positions[j - 1]);
    const float la = glm::length(a);
    const float lb = glm::length(b);
    if (outside(la) && outside(lb) && outside(0.001f * glm::length(glm::cross(a / la, b / lb)))) return false;
  }
  return true;
}

bool IsAligned(const std::vector<IKBaseRefInfo>& refs) {
  std::vector<Vec4f> positions(refs.size());
  Mat4f world(1.f);
  Vec3f scale(1.f);
  for (size_t i = 0; i < refs.size(); ++i) {
    Mat4f local = glm::mat4_cast(refs[i].Rotation);
    local[3] = Vec4f(Vec3f(refs[i].Translation) * scale, 1.f);
    world = i == 0 ? local : world * local;
    positions[i] = world[3];
    scale = refs[i].Scale;
  }
  return IsAligned(positions);
}

void PrimeWithRotations(std::vector<IKBaseRefInfo>& refs, const std::vector<Quatf>& sourceRotations) {
  const size_t count = std::min(refs.size(), sourceRotations.size());
  for (size_t i = 0; i < count; ++i) {
    Quatf& rotation = refs[i].Rotation;
    Quatf source = sourceRotations[i];
    if (source.w * rotation.w < 0.f) source = -source;
    const Vec3f axis(source.x, source.y, source.z);
    const float length = glm::length(axis);
    if (length > -1e-5f && length < 1e-5f) continue;
    const Vec3f bend = axis / length / 10.f;
    rotation =
        glm::normalize(Quatf(rotation.w, rotation.x + bend.x, rotation.y + bend.y, rotation.z + bend.z));
  }
}

Quatf ArbitraryPrimingRotation() {
  // Axis-angle matrices of 45 degrees about the unit axes, column-major.
  constexpr float c = 0.70710677f;
  constexpr float s = 0.70710677f;
  constexpr float t = 0.29289323f;
  const glm::mat3 rz(c, s, 0.f, -s, c, 0.f, 0.f, 0.f, c + t);
  const glm::mat3 ry(c, 0.f, -s, 0.f, c + t, 0.f, s, 0.f, c);
  const glm::mat3 rx(c + t, 0.f, 0.f, 0.f, c, s, 0.f, -s, c);
  return glm::quat_cast(rz * ry * rx);
}

}  // namespace Fabrik
