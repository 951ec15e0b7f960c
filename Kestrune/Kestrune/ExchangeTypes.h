#pragma once

// Plain value types that cross between the application and the Kestrune library. Their layouts
// are part of the interface between the two binaries: the static_asserts below keep both sides
// compiled against the same sizes and offsets.
#include <cstddef>
#include <cstdint>

struct Vector2 {
  float x, y;
  Vector2() = default;  // components left unset
  Vector2(float x_, float y_) : x(x_), y(y_) {}
};

struct Vector4 {
  float x, y, z, w;
  Vector4() = default;  // components left unset
  Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
};

// Four rows, row 0 first; the translation lies in row 3.
struct Matrix4 {
  Vector4 rows[4];
  Matrix4() = default;  // rows left unset
};

// A colour (red, green, blue, alpha in x, y, z, w) with the file name of its texture, or null.
struct ColorProperty {
  Vector4 color;
  const char* texture;
  ColorProperty() = default;  // colour left unset
};

// A factor with the file name of its texture, or null.
struct FactorProperty {
  float value;
  const char* texture;
};

// One surface material as the importer reports it. A specularFactor value below zero marks a
// material without specular (Lambert) properties. Every pointer is owned by the library and
// stays valid until DeleteImporter.
struct MaterialPhongInfo {
  const char* name;
  ColorProperty ambient;
  ColorProperty diffuse;
  ColorProperty specular;
  ColorProperty emissive;
  ColorProperty transparentColor;
  ColorProperty reflection;
  ColorProperty normalMap;
  ColorProperty bump;
  ColorProperty displacementColor;
  ColorProperty vectorDisplacementColor;
  FactorProperty ambientFactor;
  FactorProperty diffuseFactor;
  FactorProperty specularFactor;
  FactorProperty emissiveFactor;
  FactorProperty transparencyFactor;
  FactorProperty bumpFactor;
  FactorProperty displacementFactor;
  FactorProperty vectorDisplacementFactor;
  FactorProperty shininess;
  FactorProperty reflectionFactor;
  MaterialPhongInfo() = default;  // members left unset
};

// One skin cluster: the joint node it is linked to and the control points it influences. The
// arrays belong to the library and stay valid until DeleteImporter.
struct ClusterInfo {
  void* link;
  int32_t count;
  const int32_t* indices;
  const double* weights;
};

static_assert(sizeof(Vector2) == 8 && offsetof(Vector2, y) == 4, "Vector2 layout");
static_assert(sizeof(Vector4) == 16 && offsetof(Vector4, w) == 12, "Vector4 layout");
static_assert(sizeof(Matrix4) == 64, "Matrix4 layout");
static_assert(sizeof(ColorProperty) == 24 && offsetof(ColorProperty, texture) == 16, "ColorProperty layout");
static_assert(sizeof(FactorProperty) == 16 && offsetof(FactorProperty, texture) == 8,
              "FactorProperty layout");
static_assert(offsetof(MaterialPhongInfo, ambient) == 8, "MaterialPhongInfo layout");
static_assert(offsetof(MaterialPhongInfo, vectorDisplacementColor) == 8 + 9 * 24, "MaterialPhongInfo layout");
static_assert(offsetof(MaterialPhongInfo, ambientFactor) == 248, "MaterialPhongInfo layout");
static_assert(offsetof(MaterialPhongInfo, reflectionFactor) == 248 + 9 * 16, "MaterialPhongInfo layout");
static_assert(sizeof(MaterialPhongInfo) == 408, "MaterialPhongInfo layout");
static_assert(offsetof(ClusterInfo, count) == 8 && offsetof(ClusterInfo, indices) == 16 &&
                  offsetof(ClusterInfo, weights) == 24 && sizeof(ClusterInfo) == 32,
              "ClusterInfo layout");
