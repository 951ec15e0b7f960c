#include "Kestrune/fbxsdk/TransformMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fbxsdk {
namespace {

constexpr double kDegToRad = M_PI / 180.0;
constexpr double kRadToDeg = 180.0 / M_PI;

// Axis sequence of each order: first, second and third rotation axis.
void OrderAxes(EFbxRotationOrder order, int& i, int& j, int& k) {
  switch (order) {
    case eEulerXZY:
      i = 0, j = 2, k = 1;
      break;
    case eEulerYZX:
      i = 1, j = 2, k = 0;
      break;
    case eEulerYXZ:
      i = 1, j = 0, k = 2;
      break;
    case eEulerZXY:
      i = 2, j = 0, k = 1;
      break;
    case eEulerZYX:
      i = 2, j = 1, k = 0;
      break;
    default:
      i = 0, j = 1, k = 2;
      break;
  }
}

// Rotation about one axis in column-vector form, stored into an FbxAMatrix.
FbxAMatrix AxisRotation(int axis, double degrees) {
  const double a = degrees * kDegToRad;
  const double c = std::cos(a), s = std::sin(a);
  FbxAMatrix m;
  const int u = (axis + 1) % 3, v = (axis + 2) % 3;
  // Column-vector element R(u,u)=c, R(u,v)=-s, R(v,u)=s, R(v,v)=c; storage is transposed.
  m.mData[u][u] = c;
  m.mData[v][u] = -s;
  m.mData[u][v] = s;
  m.mData[v][v] = c;
  return m;
}

// Element (row, column) of the column-vector matrix that `m` stores transposed.
double At(const FbxAMatrix& m, int row, int column) {
  return m.mData[column][row];
}

FbxAMatrix Translation(const FbxVector4& t) {
  FbxAMatrix m;
  m.SetT(t);
  return m;
}

FbxAMatrix Scaling(const FbxVector4& s) {
  FbxAMatrix m;
  for (int i = 0; i < 3; ++i) m.mData[i][i] = s[i];
  return m;
}

// Whether `m` has no translation and a plain last row and column (0, 0, 0, 1): its products with
// other such matrices stay within the 3 x 3 part.
bool IsPureRotationPart(const FbxAMatrix& m) {
  for (int i = 0; i < 3; ++i)
    if (m.mData[3][i] != 0.0 || m.mData[i][3] != 0.0) return false;
  return m.mData[3][3] == 1.0;
}

void CopyRotationPart(const FbxAMatrix& m, double (&out)[3][3]) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out[r][c] = m.mData[r][c];
}

// The 3 x 3 part of a * b for matrices of the kind above, with FbxAMatrix::operator*'s sums in its
// order (its fourth terms are zeros).
void Multiply3(const double (&a)[3][3], const double (&b)[3][3], double (&out)[3][3]) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out[r][c] = (b[r][0] * a[0][c] + b[r][1] * a[1][c]) + b[r][2] * a[2][c];
}

// AxisRotation's 3 x 3 part.
void AxisRotation3(int axis, double degrees, double (&m)[3][3]) {
  const double a = degrees * kDegToRad;
  const double c = std::cos(a), s = std::sin(a);
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) m[r][k] = r == k ? 1.0 : 0.0;
  const int u = (axis + 1) % 3, v = (axis + 2) % 3;
  m[u][u] = c;
  m[v][u] = -s;
  m[u][v] = s;
  m[v][v] = c;
}

// ComposeEulerRotation's 3 x 3 part, with the same products.
void ComposeEuler3(const FbxVector4& degrees, EFbxRotationOrder order, double (&out)[3][3]) {
  int i, j, k;
  OrderAxes(order, i, j, k);
  double ri[3][3], rj[3][3], rk[3][3], kj[3][3];
  AxisRotation3(i, degrees[i], ri);
  AxisRotation3(j, degrees[j], rj);
  AxisRotation3(k, degrees[k], rk);
  Multiply3(rk, rj, kj);
  Multiply3(kj, ri, out);
}

}  // namespace

FbxAMatrix ComposeEulerRotation(const FbxVector4& degrees, EFbxRotationOrder order) {
  int i, j, k;
  OrderAxes(order, i, j, k);
  return AxisRotation(k, degrees[k]) * AxisRotation(j, degrees[j]) * AxisRotation(i, degrees[i]);
}

FbxVector4 DecomposeEulerRotation(const FbxAMatrix& r, EFbxRotationOrder order) {
  int i, j, k;
  OrderAxes(order, i, j, k);
  // Even permutations of (x, y, z) keep the signs of the XYZ formulas; odd ones flip them.
  const double sign = ((j - i + 3) % 3 == 1) ? 1.0 : -1.0;
  double a, b, c;
  const double sb = std::clamp(-sign * At(r, k, i), -1.0, 1.0);
  b = std::asin(sb);
  if (std::abs(sb) < 1.0 - 1e-12) {
    a = std::atan2(sign * At(r, k, j), At(r, k, k));
    c = std::atan2(sign * At(r, j, i), At(r, i, i));
  } else {
    // Gimbal lock: the first and last axes coincide, put the whole turn on the first.
    a = std::atan2(-sign * At(r, j, k), At(r, j, j));
    c = 0.0;
  }
  FbxVector4 out(0, 0, 0, 1);
  out[i] = a * kRadToDeg;
  out[j] = b * kRadToDeg;
  out[k] = c * kRadToDeg;
  for (int n = 0; n < 3; ++n) {
    if (out[n] == 0.0) out[n] = 0.0;  // no negative zeros
  }
  return out;
}

FbxAMatrix ExtractRotation(const FbxAMatrix& m) {
  // Gram-Schmidt on the axis rows, X first; a mirroring transform gives its rotation part after
  // negating every axis (the scaling then carries the mirror, see FbxAMatrix::GetS).
  const double sign = m.Determinant() < 0.0 ? -1.0 : 1.0;
  FbxVector4 x = m.mData[0] * sign;
  FbxVector4 y = m.mData[1] * sign;
  x[3] = y[3] = 0.0;
  FbxAMatrix r;
  if (x.Normalize() == 0.0) return r;
  y = y - x * x.DotProduct(y);
  if (y.Normalize() == 0.0) return r;
  FbxVector4 z = x.CrossProduct(y);
  r.mData[0] = x;
  r.mData[1] = y;
  r.mData[2] = z;
  for (int n = 0; n < 3; ++n) r.mData[n][3] = 0.0;
  return r;
}

FbxAMatrix ComputeLocalRotation(const FbxLocalTransformInput& in, const FbxAMatrix& pre,
                                const FbxAMatrix& postInverse) {
  if (!in.rotationActive) return ComposeEulerRotation(in.rotation, eEulerXYZ);
  return pre * ComposeEulerRotation(in.rotation, in.rotationOrder) * postInverse;
}

FbxAMatrix ComputeLocalRotation(const FbxLocalTransformInput& in) {
  if (!in.rotationActive) return ComposeEulerRotation(in.rotation, eEulerXYZ);
  return ComputeLocalRotation(in, ComposeEulerRotation(in.preRotation, eEulerXYZ),
                              ComposeEulerRotation(in.postRotation, eEulerXYZ).Inverse());
}

FbxAMatrix ComputeLocalTransform(const FbxLocalTransformInput& in) {
  if (!in.rotationActive) return ComputeLocalTransform(in, FbxAMatrix(), FbxAMatrix());
  return ComputeLocalTransform(in, ComposeEulerRotation(in.preRotation, eEulerXYZ),
                               ComposeEulerRotation(in.postRotation, eEulerXYZ).Inverse());
}

FbxAMatrix ComputeLocalTransform(const FbxLocalTransformInput& in, const FbxAMatrix& pre,
                                 const FbxAMatrix& postInverse) {
  return FbxLocalTransformComposer(in, pre, postInverse).Compose(in.translation, in.rotation, in.scaling);
}

FbxLocalTransformComposer::FbxLocalTransformComposer(const FbxLocalTransformInput& fixed, const FbxAMatrix& pre,
                                                     const FbxAMatrix& postInverse)
    : mFixed(fixed), mPre(pre), mPostInverse(postInverse) {
  const auto zero = [](const FbxVector4& v) { return v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0; };
  const auto finite = [](const FbxVector4& v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
  };
  mRotationOffset = !zero(fixed.rotationOffset);
  mRotationPivot = !zero(fixed.rotationPivot);
  mScalingOffset = !zero(fixed.scalingOffset);
  mScalingPivot = !zero(fixed.scalingPivot);
  mShortcut = finite(fixed.rotationOffset) && finite(fixed.rotationPivot) && finite(fixed.scalingOffset) &&
              finite(fixed.scalingPivot);
  if (fixed.rotationActive) {
    mShortcut = mShortcut && IsPureRotationPart(pre) && IsPureRotationPart(postInverse);
    mPreIdentity = pre == FbxAMatrix();
    mPostIdentity = postInverse == FbxAMatrix();
  }
  CopyRotationPart(pre, mPre3);
  CopyRotationPart(postInverse, mPost3);
}

FbxAMatrix FbxLocalTransformComposer::Compose(const FbxVector4& translation, const FbxVector4& rotation,
                                              const FbxVector4& scaling) const {
  if (mShortcut) {
    // The product T * Roff * Rp * Q * Rp^-1 * Soff * Sp * S * Sp^-1, taken left to right, keeps Q's
    // 3 x 3 part until S scales its rows, and its translation row is T + Roff + Rp followed by each
    // later translation u carried through the rows: ((u0 * q0 + u1 * q1) + u2 * q2) + p. These are
    // the product's own operations in its order; the left-out factors only add zeros.
    double q[3][3];
    if (!mFixed.rotationActive) {
      ComposeEuler3(rotation, eEulerXYZ, q);
    } else {
      double e[3][3];
      ComposeEuler3(rotation, mFixed.rotationOrder, e);
      if (mPreIdentity)
        std::memcpy(q, e, sizeof q);
      else
        Multiply3(mPre3, e, q);
      if (!mPostIdentity) {
        std::memcpy(e, q, sizeof q);
        Multiply3(e, mPost3, q);
      }
    }
    double p[3] = {translation[0], translation[1], translation[2]};
    const auto add = [&p](const FbxVector4& u) {
      for (int c = 0; c < 3; ++c) p[c] = u[c] + p[c];
    };
    const auto carry = [&p](const FbxVector4& u, const double (&m)[3][3]) {
      for (int c = 0; c < 3; ++c) p[c] = ((u[0] * m[0][c] + u[1] * m[1][c]) + u[2] * m[2][c]) + p[c];
    };
    if (mRotationOffset) add(mFixed.rotationOffset);
    if (mRotationPivot) add(mFixed.rotationPivot);
    if (mRotationPivot) carry(-mFixed.rotationPivot, q);
    if (mScalingOffset) carry(mFixed.scalingOffset, q);
    if (mScalingPivot) carry(mFixed.scalingPivot, q);
    if (scaling[0] != 1.0 || scaling[1] != 1.0 || scaling[2] != 1.0)
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) q[r][c] = scaling[r] * q[r][c];
    if (mScalingPivot) carry(-mFixed.scalingPivot, q);

    // A product's sums start from +0, so its zeros are never negative: neither are these.
    FbxAMatrix out;
    bool finite = true;
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) {
        out.mData[r][c] = q[r][c] + 0.0;
        finite = finite && std::isfinite(q[r][c]);
      }
      out.mData[3][r] = p[r] + 0.0;
      finite = finite && std::isfinite(p[r]);
    }
    // A value beyond the doubles, or a NaN, spreads through the whole product (0 * inf): that
    // product is the answer.
    if (finite) return out;
  }
  FbxLocalTransformInput in = mFixed;
  in.translation = translation;
  in.rotation = rotation;
  in.scaling = scaling;
  const FbxAMatrix q = ComputeLocalRotation(in, mPre, mPostInverse);
  return Translation(in.translation) * Translation(in.rotationOffset) * Translation(in.rotationPivot) * q *
         Translation(-in.rotationPivot) * Translation(in.scalingOffset) * Translation(in.scalingPivot) *
         Scaling(in.scaling) * Translation(-in.scalingPivot);
}

FbxAMatrix ComputeGlobalTransform(const FbxAMatrix& parentGlobal, const FbxVector4& parentLocalScaling,
                                  const FbxLocalTransformInput& local, FbxTransform::EInheritType inherit) {
  if (inherit == FbxTransform::eInheritRSrs) return parentGlobal * ComputeLocalTransform(local);

  if (inherit == FbxTransform::eInheritRrs) {
    // Segment scale compensation: the position is placed by the whole parent transform, then the
    // parent's own scaling is undone before the child's rotation and scaling.
    FbxVector4 inverse(1, 1, 1, 1);
    for (int c = 0; c < 3; ++c) inverse[c] = parentLocalScaling[c] != 0.0 ? 1.0 / parentLocalScaling[c] : 0.0;
    const FbxVector4 origin(0, 0, 0, 1);
    FbxLocalTransformInput rest = local;
    rest.translation = origin;
    return parentGlobal * Translation(local.translation) * Scaling(inverse) * ComputeLocalTransform(rest);
  }

  // RrSs: the child's position follows the whole parent transform; its orientation and size
  // combine the parent's rotation with the parent's scaling along the child's axes.
  const FbxAMatrix parentRotation = ExtractRotation(parentGlobal);
  const FbxVector4 scaling = local.scaling * parentGlobal.GetS();
  FbxAMatrix global = parentRotation * ComputeLocalRotation(local) * Scaling(scaling);
  global.SetT(parentGlobal.MultT(ComputeLocalTransform(local).GetT()));
  return global;
}

FbxAMatrix ComputeGlobalTransform(const FbxAMatrix& parentGlobal, const FbxLocalTransformInput& local,
                                  FbxTransform::EInheritType inherit) {
  return ComputeGlobalTransform(parentGlobal, parentGlobal.GetS(), local, inherit);
}

FbxAMatrix ComputeGeometricTransform(const FbxVector4& t, const FbxVector4& r, const FbxVector4& s) {
  return FbxAMatrix(t, r, s);
}

}  // namespace fbxsdk
