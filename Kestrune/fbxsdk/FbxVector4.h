#pragma once

#include "Kestrune/fbxsdk/FbxTypes.h"

namespace fbxsdk {

// Four doubles: a point (w = 1), a direction (w = 0), Euler angles in degrees or a scaling.
// Arithmetic works on x, y and z and keeps the left operand's w; lengths and products ignore w.
class FbxVector4 {
 public:
  // (0, 0, 0, 0).
  FbxVector4() : mData{0.0, 0.0, 0.0, 0.0} {}
  FbxVector4(double x, double y, double z, double w = 1.0) : mData{x, y, z, w} {}
  // (x, y, z, 1).
  FbxVector4(const FbxDouble3& v) : mData{v[0], v[1], v[2], 1.0} {}  // NOLINT(google-explicit-constructor)

  double& operator[](int i) { return mData[i]; }
  double operator[](int i) const { return mData[i]; }
  double* Buffer() { return mData; }
  const double* Buffer() const { return mData; }
  void Set(double x, double y, double z, double w = 1.0) {
    mData[0] = x;
    mData[1] = y;
    mData[2] = z;
    mData[3] = w;
  }

  FbxVector4 operator+(const FbxVector4& o) const {
    return {mData[0] + o[0], mData[1] + o[1], mData[2] + o[2], mData[3]};
  }
  FbxVector4 operator-(const FbxVector4& o) const {
    return {mData[0] - o[0], mData[1] - o[1], mData[2] - o[2], mData[3]};
  }
  FbxVector4 operator*(double f) const { return {mData[0] * f, mData[1] * f, mData[2] * f, mData[3]}; }
  FbxVector4 operator/(double f) const { return {mData[0] / f, mData[1] / f, mData[2] / f, mData[3]}; }
  FbxVector4 operator-() const { return {-mData[0], -mData[1], -mData[2], mData[3]}; }
  FbxVector4& operator+=(const FbxVector4& o) { return *this = *this + o; }
  FbxVector4& operator-=(const FbxVector4& o) { return *this = *this - o; }
  FbxVector4& operator*=(double f) { return *this = *this * f; }
  // Componentwise product of x, y, z.
  FbxVector4 operator*(const FbxVector4& o) const {
    return {mData[0] * o[0], mData[1] * o[1], mData[2] * o[2], mData[3]};
  }

  bool operator==(const FbxVector4& o) const {
    return mData[0] == o[0] && mData[1] == o[1] && mData[2] == o[2] && mData[3] == o[3];
  }
  bool operator!=(const FbxVector4& o) const { return !(*this == o); }

  double Length() const;
  double SquareLength() const { return DotProduct(*this); }
  // Scales x, y, z to unit length (a zero vector stays zero); returns the former length.
  double Normalize();
  double DotProduct(const FbxVector4& o) const { return mData[0] * o[0] + mData[1] * o[1] + mData[2] * o[2]; }
  // Cross product of x, y, z; w is 0.
  FbxVector4 CrossProduct(const FbxVector4& o) const;

  double mData[4];
};

}  // namespace fbxsdk
