/*
 * Composes a child's global matrix from its parent and its local key, and solves the reverse. The
 * Compose template holds the forward rule for the three public variants, which differ in how they
 * supply the parent's rotation. Both DecomposeLocal overloads undo that rule, one of them from
 * inverses InvertParent took beforehand. InvertParent and DecomposeLocal need the same
 * compensateScale, since without it `oriented` and `finite` keep their defaults.
 */
#include "scene/TransformComposition.h"

#include "scene/MRSKey.h"
#include "scene/QuatMath.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

namespace TransformComposition {

Mat4f DivideColumnsByScale(const Mat4f& m, const Vec3f& scale) {
  Mat4f result = m;
  // Zero is not guarded against here: the division then yields infinities or NaNs, which callers
  // detect with IsFinite.
  result[0] /= scale.x;
  result[1] /= scale.y;
  result[2] /= scale.z;
  return result;
}

bool IsFinite(const Mat4f& m) {
  // x - x is 0 for every finite x and NaN for an infinity or a NaN; the sum of them is 0 exactly
  // when every element is finite (no square overflows for large finite values).
  float sum = 0.f;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) sum += m[c][r] - m[c][r];
  return sum == 0.f;
}

namespace {

// The one composition rule; `parentRotation` is asked only for a parent scaled to zero.
template <class Rotation>
Mat4f Compose(const Mat4f& parentMatrix, const Vec3f& parentScale, Rotation parentRotation,
              const CMRSKey& local, bool compensateScale) {
  const Mat4f k = local.Compose();
  if (!compensateScale) return parentMatrix * k;
  Mat4f oriented = DivideColumnsByScale(parentMatrix, parentScale);
  // One zero scale component is enough to replace the whole matrix, not just its column. The
  // translation lost with it does not matter, as the position is set separately below.
  if (!IsFinite(oriented)) oriented = glm::mat4_cast(parentRotation());
  Mat4f global = oriented * k;
  // With an unrotated parent at the origin scaled by 2 and a local x of 3, the child lands at x =
  // 6 while its axes stay unscaled by the parent.
  global[3] = parentMatrix * Vec4f(local.GetTranslation(), 1.f);
  return global;
}

}  // namespace

Transform ComposeGlobal(const Transform& parent, const CMRSKey& local, bool compensateScale) {
  return Transform(
      Compose(
          parent.matrix, parent.scale, [&parent] { return parent.rotation; }, local, compensateScale),
      local.GetScale());
}

Mat4f ComposeGlobalMatrix(const Mat4f& parentMatrix, const Vec3f& parentScale, const CMRSKey& local,
                          bool compensateScale) {
  return Compose(
      parentMatrix, parentScale, [&parentMatrix] { return GetQuatFromMatrix(parentMatrix); }, local,
      compensateScale);
}

Mat4f ComposeGlobalMatrix(const Transform& parent, const CMRSKey& local, bool compensateScale) {
  return Compose(
      parent.matrix, parent.scale, [&parent] { return parent.rotation; }, local, compensateScale);
}

CMRSKey DecomposeLocal(const Transform& parent, const Mat4f& wanted, bool compensateScale) {
  if (!compensateScale) return CMRSKey::Decompose(glm::inverse(parent.matrix) * wanted);
  const Mat4f oriented = DivideColumnsByScale(parent.matrix, parent.scale);
  if (!IsFinite(oriented)) return CMRSKey();
  Mat4f local = glm::inverse(oriented) * wanted;
  // The position is undone with the full parent matrix because Compose placed it with that one. In
  // the example there, a wanted x of 6 gives back 3; the divided matrix would give 6.
  local[3] = glm::inverse(parent.matrix) * wanted[3];
  return CMRSKey::Decompose(local);
}

ParentInverse InvertParent(const Mat4f& parentMatrix, const Vec3f& parentScale, bool compensateScale) {
  ParentInverse result;
  result.inverse = glm::inverse(parentMatrix);
  if (!compensateScale) return result;
  const Mat4f oriented = DivideColumnsByScale(parentMatrix, parentScale);
  result.finite = IsFinite(oriented);
  // When not finite, `oriented` stays the identity, and DecomposeLocal returns the default key
  // before reading it.
  if (result.finite) result.oriented = glm::inverse(oriented);
  return result;
}

CMRSKey DecomposeLocal(const ParentInverse& parent, const Mat4f& wanted, bool compensateScale) {
  if (!compensateScale) return CMRSKey::Decompose(parent.inverse * wanted);
  if (!parent.finite) return CMRSKey();
  Mat4f local = parent.oriented * wanted;
  local[3] = parent.inverse * wanted[3];
  return CMRSKey::Decompose(local);
}

}  // namespace TransformComposition
