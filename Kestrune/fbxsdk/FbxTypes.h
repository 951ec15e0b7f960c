#pragma once

#include <cstdint>

// Small value types of the object layer: fixed-size tuples of doubles, a UV pair and a colour.
namespace fbxsdk {

using FbxLongLong = int64_t;
using FbxULongLong = uint64_t;
using FbxDouble = double;
using FbxFloat = float;
using FbxBool = bool;
using FbxInt = int;

class FbxVector4;

// Two doubles (UV coordinates, 2D offsets).
class FbxDouble2 {
 public:
  FbxDouble2() : mData{0.0, 0.0} {}
  FbxDouble2(double x, double y) : mData{x, y} {}
  double& operator[](int i) { return mData[i]; }
  double operator[](int i) const { return mData[i]; }
  bool operator==(const FbxDouble2& o) const { return mData[0] == o.mData[0] && mData[1] == o.mData[1]; }
  bool operator!=(const FbxDouble2& o) const { return !(*this == o); }
  double mData[2];
};

// Three doubles: translations, Euler angles, scalings and RGB colours of properties.
class FbxDouble3 {
 public:
  FbxDouble3() : mData{0.0, 0.0, 0.0} {}
  FbxDouble3(double x, double y, double z) : mData{x, y, z} {}
  // Drops w.
  FbxDouble3(const FbxVector4& v);  // NOLINT(google-explicit-constructor): used like the vector itself
  double& operator[](int i) { return mData[i]; }
  double operator[](int i) const { return mData[i]; }
  bool operator==(const FbxDouble3& o) const {
    return mData[0] == o.mData[0] && mData[1] == o.mData[1] && mData[2] == o.mData[2];
  }
  bool operator!=(const FbxDouble3& o) const { return !(*this == o); }
  double mData[3];
};

// Four doubles (RGBA colours of properties).
class FbxDouble4 {
 public:
  FbxDouble4() : mData{0.0, 0.0, 0.0, 0.0} {}
  FbxDouble4(double x, double y, double z, double w) : mData{x, y, z, w} {}
  double& operator[](int i) { return mData[i]; }
  double operator[](int i) const { return mData[i]; }
  bool operator==(const FbxDouble4& o) const {
    return mData[0] == o.mData[0] && mData[1] == o.mData[1] && mData[2] == o.mData[2] &&
           mData[3] == o.mData[3];
  }
  double mData[4];
};

// A UV coordinate pair.
class FbxVector2 {
 public:
  FbxVector2() : mData{0.0, 0.0} {}
  FbxVector2(double u, double v) : mData{u, v} {}
  double& operator[](int i) { return mData[i]; }
  double operator[](int i) const { return mData[i]; }
  bool operator==(const FbxVector2& o) const { return mData[0] == o.mData[0] && mData[1] == o.mData[1]; }
  bool operator!=(const FbxVector2& o) const { return !(*this == o); }
  double mData[2];
};

// An RGBA colour of a vertex-colour layer; alpha defaults to opaque.
class FbxColor {
 public:
  FbxColor() = default;
  FbxColor(double r, double g, double b, double a = 1.0) : mRed(r), mGreen(g), mBlue(b), mAlpha(a) {}
  bool operator==(const FbxColor& o) const {
    return mRed == o.mRed && mGreen == o.mGreen && mBlue == o.mBlue && mAlpha == o.mAlpha;
  }
  bool operator!=(const FbxColor& o) const { return !(*this == o); }
  double mRed = 0.0;
  double mGreen = 0.0;
  double mBlue = 0.0;
  double mAlpha = 1.0;
};

}  // namespace fbxsdk
