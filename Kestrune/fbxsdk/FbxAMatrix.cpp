/*
 * Implements the affine and the general 4x4 matrix, both stored as four rows, with points
 * multiplied as row vectors. Translation, rotation and scaling are not kept separately: the
 * getters derive them from the rows, and SetR and SetS read the other two back before rebuilding
 * everything through SetTRS. Inversion and comparison go through Buffer(), which views the rows as
 * sixteen consecutive doubles, so FbxVector4 must hold exactly four doubles and nothing else.
 */
#include "Kestrune/fbxsdk/FbxAMatrix.h"

#include <cmath>
#include <cstring>

#include "Kestrune/fbxsdk/TransformMath.h"

namespace fbxsdk {
namespace {

// Inverse of a 4x4 row-stored matrix by cofactors; a singular matrix gives the identity.
void Invert4(const double* m, double* out) {
  // Receives the adjugate (transposed cofactors). m is fully read before out is written, so both
  // may be the same buffer.
  double inv[16];
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
  // Expansion along the first row reuses cofactors already computed. For the diagonal 2, 2, 2, 1,
  // inv[0] is 4 and det is 2 * 4 = 8, so out[0] becomes 4 / 8 = 0.5.
  const double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  // Only an exact zero counts as singular; a tiny determinant is still divided by. The finite test
  // catches NaN and overflow.
  if (det == 0.0 || !std::isfinite(det)) {
    for (int i = 0; i < 16; ++i) out[i] = (i % 5 == 0) ? 1.0 : 0.0;
    return;
  }
  for (int i = 0; i < 16; ++i) out[i] = inv[i] / det;
}

}  // namespace

FbxAMatrix::FbxAMatrix() {
  SetIdentity();
}

FbxAMatrix::FbxAMatrix(const FbxVector4& t, const FbxVector4& r, const FbxVector4& s) {
  SetTRS(t, r, s);
}

void FbxAMatrix::SetIdentity() {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) mData[r][c] = (r == c) ? 1.0 : 0.0;
}

// The arguments must not refer to rows of this matrix: the first assignment overwrites them before
// s and t are read.
void FbxAMatrix::SetTRS(const FbxVector4& t, const FbxVector4& r, const FbxVector4& s) {
  *this = ComposeEulerRotation(r, eEulerXYZ);
  // Scaling whole rows makes the scaling act before the rotation: with s[0] = 2, the image of the
  // X axis doubles in length and keeps its direction.
  for (int row = 0; row < 3; ++row) {
    for (int c = 0; c < 3; ++c) mData[row][c] *= s[row];
  }
  // The fourth element is forced to 1, whatever t[3] holds.
  mData[3] = FbxVector4(t[0], t[1], t[2], 1.0);
}

void FbxAMatrix::SetT(const FbxVector4& t) {
  mData[3] = FbxVector4(t[0], t[1], t[2], 1.0);
}
// The getters return copies, taken before SetTRS overwrites the rows. Rebuilding from three
// components drops any shear, which SetT leaves in place.
void FbxAMatrix::SetR(const FbxVector4& r) {
  SetTRS(GetT(), r, GetS());
}
void FbxAMatrix::SetS(const FbxVector4& s) {
  SetTRS(GetT(), GetR(), s);
}

FbxVector4 FbxAMatrix::GetT() const {
  return {mData[3][0], mData[3][1], mData[3][2], 1.0};
}

FbxVector4 FbxAMatrix::GetR() const {
  return DecomposeEulerRotation(ExtractRotation(*this), eEulerXYZ);
}

// Row lengths cannot tell which axis was mirrored, so the sign goes on all three: a scaling of
// (-1, 1, 1) reads back as (-1, -1, -1).
FbxVector4 FbxAMatrix::GetS() const {
  const double sign = Determinant() < 0.0 ? -1.0 : 1.0;
  FbxVector4 s(mData[0].Length(), mData[1].Length(), mData[2].Length(), 1.0);
  return s * sign;
}

// Neither p[3] nor the fourth column takes part, so the input counts as a point with w = 1.
FbxVector4 FbxAMatrix::MultT(const FbxVector4& p) const {
  FbxVector4 r(0, 0, 0, 1);
  for (int c = 0; c < 3; ++c)
    r[c] = p[0] * mData[0][c] + p[1] * mData[1][c] + p[2] * mData[2][c] + mData[3][c];
  return r;
}

FbxVector4 FbxAMatrix::MultR(const FbxVector4& d) const {
  FbxVector4 r(0, 0, 0, d[3]);
  for (int c = 0; c < 3; ++c) r[c] = d[0] * mData[0][c] + d[1] * mData[1][c] + d[2] * mData[2][c];
  return r;
}

// Inverts all sixteen values, so shear and uneven scaling are handled. A zero scale on one axis
// has no inverse and gives the identity.
FbxAMatrix FbxAMatrix::Inverse() const {
  FbxAMatrix out;
  Invert4(Buffer(), out.Buffer());
  return out;
}

// Triple product of the axis rows; translation has no influence. A negative result means the
// transform mirrors, which GetS relies on.
double FbxAMatrix::Determinant() const {
  const FbxVector4& x = mData[0];
  const FbxVector4& y = mData[1];
  const FbxVector4& z = mData[2];
  return x.DotProduct(y.CrossProduct(z));
}

FbxAMatrix FbxAMatrix::operator*(const FbxAMatrix& o) const {
  // Row-vector storage: applying o first and then this is the stored product o * this. Each
  // element is 0 + o[r][0] * m[0][c] + ... + o[r][3] * m[3][c], added in that order; a row's four
  // elements are summed side by side, which the compiler turns into vector instructions.
  FbxAMatrix out;
  for (int r = 0; r < 4; ++r) {
    double sum[4] = {0.0, 0.0, 0.0, 0.0};
    for (int k = 0; k < 4; ++k) {
      const double a = o.mData[r][k];
      for (int c = 0; c < 4; ++c) sum[c] += a * mData[k][c];
    }
    for (int c = 0; c < 4; ++c) out.mData[r][c] = sum[c];
  }
  // Since the product is built in its own matrix, m *= m reads unchanged operands throughout.
  return out;
}

// Compares bits, not numbers: 0.0 and -0.0 differ, while a NaN equals the same NaN. Rounding
// differences make matrices unequal.
bool FbxAMatrix::operator==(const FbxAMatrix& o) const {
  return std::memcmp(Buffer(), o.Buffer(), 16 * sizeof(double)) == 0;
}

FbxMatrix::FbxMatrix() {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) mData[r][c] = (r == c) ? 1.0 : 0.0;
}

FbxMatrix::FbxMatrix(const FbxAMatrix& m) {
  for (int r = 0; r < 4; ++r) mData[r] = m.mData[r];
}

bool FbxMatrix::operator==(const FbxMatrix& o) const {
  return std::memcmp(Buffer(), o.Buffer(), 16 * sizeof(double)) == 0;
}

// The fourth column is copied unchecked. MultT and MultR ignore it, but Inverse and the product
// use it.
FbxAMatrix FbxMatrix::ToAffine() const {
  FbxAMatrix m;
  for (int r = 0; r < 4; ++r) m.mData[r] = mData[r];
  return m;
}

}  // namespace fbxsdk
