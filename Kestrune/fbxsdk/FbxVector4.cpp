/*
 * Implements length, normalizing and cross product on x, y and z, plus the FbxDouble3 conversion,
 * which needs FbxVector4's full definition.
 */
#include "Kestrune/fbxsdk/FbxVector4.h"

#include <cmath>

namespace fbxsdk {

FbxDouble3::FbxDouble3(const FbxVector4& v) : mData{v[0], v[1], v[2]} {}

double FbxVector4::Length() const {
  return std::sqrt(SquareLength());
}

double FbxVector4::Normalize() {
  const double length = Length();
  // A zero or NaN length skips the division.
  if (length > 0.0) {
    mData[0] /= length;
    mData[1] /= length;
    mData[2] /= length;
  }
  return length;
}

FbxVector4 FbxVector4::CrossProduct(const FbxVector4& o) const {
  return {mData[1] * o[2] - mData[2] * o[1], mData[2] * o[0] - mData[0] * o[2],
          mData[0] * o[1] - mData[1] * o[0], 0.0};
}

}  // namespace fbxsdk
