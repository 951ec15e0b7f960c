#pragma once

#include "Kestrune/fbxsdk/FbxVector4.h"

namespace fbxsdk {

// An affine transform of points. Rows 0 to 2 hold the images of the X, Y and Z axes and row 3 the
// translation, the memory layout of the 16 values in an FBX file (elements 12 to 14 are the
// translation). A product A * B is the transform that applies B first, then A, so a node's global
// transform is parentGlobal * local.
class FbxAMatrix {
 public:
  // Identity.
  FbxAMatrix();
  // Translation * rotation (Euler degrees, X applied first, then Y, then Z) * scaling.
  FbxAMatrix(const FbxVector4& t, const FbxVector4& r, const FbxVector4& s);

  void SetIdentity();
  void SetTRS(const FbxVector4& t, const FbxVector4& r, const FbxVector4& s);
  // Replace one component and keep the other two as GetT/GetR/GetS report them.
  void SetT(const FbxVector4& t);
  void SetR(const FbxVector4& r);
  void SetS(const FbxVector4& s);

  // Translation (w = 1).
  FbxVector4 GetT() const;
  // Rotation as Euler degrees in XYZ order (X applied first); scaling and shear removed.
  FbxVector4 GetR() const;
  // Scaling: the lengths of the three axis rows, all negated when the transform mirrors.
  FbxVector4 GetS() const;

  FbxVector4 GetRow(int row) const { return mData[row]; }
  void SetRow(int row, const FbxVector4& v) { mData[row] = v; }
  FbxVector4& operator[](int row) { return mData[row]; }
  const FbxVector4& operator[](int row) const { return mData[row]; }
  double Get(int row, int column) const { return mData[row][column]; }
  double* Buffer() { return mData[0].mData; }
  const double* Buffer() const { return mData[0].mData; }

  // Transforms a point (translation applied; w of the result is 1).
  FbxVector4 MultT(const FbxVector4& point) const;
  // Transforms a direction (no translation; w kept).
  FbxVector4 MultR(const FbxVector4& direction) const;
  FbxAMatrix Inverse() const;
  double Determinant() const;

  FbxAMatrix operator*(const FbxAMatrix& o) const;
  FbxAMatrix& operator*=(const FbxAMatrix& o) { return *this = *this * o; }
  bool operator==(const FbxAMatrix& o) const;
  bool operator!=(const FbxAMatrix& o) const { return !(*this == o); }

  FbxVector4 mData[4];
};

// A general 4x4 matrix with the same layout as FbxAMatrix (bind pose entries).
class FbxMatrix {
 public:
  FbxMatrix();                     // identity
  FbxMatrix(const FbxAMatrix& m);  // NOLINT(google-explicit-constructor)
  FbxVector4 GetRow(int row) const { return mData[row]; }
  void SetRow(int row, const FbxVector4& v) { mData[row] = v; }
  FbxVector4& operator[](int row) { return mData[row]; }
  const FbxVector4& operator[](int row) const { return mData[row]; }
  double Get(int row, int column) const { return mData[row][column]; }
  double* Buffer() { return mData[0].mData; }
  const double* Buffer() const { return mData[0].mData; }
  bool operator==(const FbxMatrix& o) const;
  // The same sixteen values read as an affine transform.
  FbxAMatrix ToAffine() const;

  FbxVector4 mData[4];
};

}  // namespace fbxsdk
