#pragma once

#include "Kestrune/fbxsdk/FbxObject.h"

namespace fbxsdk {

// A surface material. Materials of unknown shading models read from files are plain
// FbxSurfaceMaterial objects carrying the file's properties; Lambert and Phong materials declare
// the standard ones. The s... constants are the standard property names.
class FbxSurfaceMaterial : public FbxObject {
  FBXSDK_LAYER_OBJECT(FbxSurfaceMaterial)
 public:
  static const char* sShadingModel;
  static const char* sMultiLayer;
  static const char* sEmissive;
  static const char* sEmissiveFactor;
  static const char* sAmbient;
  static const char* sAmbientFactor;
  static const char* sDiffuse;
  static const char* sDiffuseFactor;
  static const char* sSpecular;
  static const char* sSpecularFactor;
  static const char* sShininess;
  static const char* sBump;
  static const char* sNormalMap;
  static const char* sBumpFactor;
  static const char* sTransparentColor;
  static const char* sTransparencyFactor;
  static const char* sReflection;
  static const char* sReflectionFactor;
  static const char* sDisplacementColor;
  static const char* sDisplacementFactor;
  static const char* sVectorDisplacementColor;
  static const char* sVectorDisplacementFactor;

  FbxPropertyT<FbxString> ShadingModel;
  FbxPropertyT<FbxBool> MultiLayer;

 protected:
  FbxSurfaceMaterial(FbxManager* manager, const char* name);
};

// Lambert shading: emissive, ambient, diffuse, transparency, bump, normal and displacement maps.
class FbxSurfaceLambert : public FbxSurfaceMaterial {
  FBXSDK_LAYER_OBJECT(FbxSurfaceLambert)
 public:
  FbxPropertyT<FbxDouble3> Emissive;
  FbxPropertyT<FbxDouble> EmissiveFactor;
  FbxPropertyT<FbxDouble3> Ambient;
  FbxPropertyT<FbxDouble> AmbientFactor;
  FbxPropertyT<FbxDouble3> Diffuse;
  FbxPropertyT<FbxDouble> DiffuseFactor;
  FbxPropertyT<FbxDouble3> NormalMap;
  FbxPropertyT<FbxDouble3> Bump;
  FbxPropertyT<FbxDouble> BumpFactor;
  FbxPropertyT<FbxDouble3> TransparentColor;
  FbxPropertyT<FbxDouble> TransparencyFactor;
  FbxPropertyT<FbxDouble3> DisplacementColor;
  FbxPropertyT<FbxDouble> DisplacementFactor;
  FbxPropertyT<FbxDouble3> VectorDisplacementColor;
  FbxPropertyT<FbxDouble> VectorDisplacementFactor;

 protected:
  FbxSurfaceLambert(FbxManager* manager, const char* name);
};

// Phong shading: Lambert plus specular highlights and reflection.
class FbxSurfacePhong : public FbxSurfaceLambert {
  FBXSDK_LAYER_OBJECT(FbxSurfacePhong)
 public:
  FbxPropertyT<FbxDouble3> Specular;
  FbxPropertyT<FbxDouble> SpecularFactor;
  FbxPropertyT<FbxDouble> Shininess;
  FbxPropertyT<FbxDouble3> Reflection;
  FbxPropertyT<FbxDouble> ReflectionFactor;

 protected:
  FbxSurfacePhong(FbxManager* manager, const char* name);
};

}  // namespace fbxsdk
