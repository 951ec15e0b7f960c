/*
 * Defines the standard property names and the constructors that give materials and textures their
 * properties and defaults. Construction runs from base to derived class, so each level can rely on
 * the handles made above it and overwrite their values, as the shading model shows. In every
 * constructor a handle is assigned from its Add call before Set is used on it, because Set on an
 * invalid handle returns false and stores nothing. Properties without a Set call keep the value
 * they were created with.
 */
#include "Kestrune/fbxsdk/FbxSurfaceMaterial.h"

#include "Kestrune/fbxsdk/FbxTexture.h"

namespace fbxsdk {

FBXSDK_LAYER_OBJECT_IMPLEMENT(FbxSurfaceMaterial, FbxObject)
FBXSDK_LAYER_OBJECT_IMPLEMENT(FbxSurfaceLambert, FbxSurfaceMaterial)
FBXSDK_LAYER_OBJECT_IMPLEMENT(FbxSurfacePhong, FbxSurfaceLambert)
FBXSDK_LAYER_OBJECT_IMPLEMENT(FbxTexture, FbxObject)
FBXSDK_LAYER_OBJECT_IMPLEMENT(FbxFileTexture, FbxTexture)

const char* FbxSurfaceMaterial::sShadingModel = "ShadingModel";
const char* FbxSurfaceMaterial::sMultiLayer = "MultiLayer";
// The text is what identifies the property and can differ from the C++ name: the member Emissive
// is the property "EmissiveColor", and Shininess is "ShininessExponent".
const char* FbxSurfaceMaterial::sEmissive = "EmissiveColor";
const char* FbxSurfaceMaterial::sEmissiveFactor = "EmissiveFactor";
const char* FbxSurfaceMaterial::sAmbient = "AmbientColor";
const char* FbxSurfaceMaterial::sAmbientFactor = "AmbientFactor";
const char* FbxSurfaceMaterial::sDiffuse = "DiffuseColor";
const char* FbxSurfaceMaterial::sDiffuseFactor = "DiffuseFactor";
const char* FbxSurfaceMaterial::sSpecular = "SpecularColor";
const char* FbxSurfaceMaterial::sSpecularFactor = "SpecularFactor";
const char* FbxSurfaceMaterial::sShininess = "ShininessExponent";
const char* FbxSurfaceMaterial::sBump = "Bump";
const char* FbxSurfaceMaterial::sNormalMap = "NormalMap";
const char* FbxSurfaceMaterial::sBumpFactor = "BumpFactor";
const char* FbxSurfaceMaterial::sTransparentColor = "TransparentColor";
const char* FbxSurfaceMaterial::sTransparencyFactor = "TransparencyFactor";
const char* FbxSurfaceMaterial::sReflection = "ReflectionColor";
const char* FbxSurfaceMaterial::sReflectionFactor = "ReflectionFactor";
const char* FbxSurfaceMaterial::sDisplacementColor = "DisplacementColor";
const char* FbxSurfaceMaterial::sDisplacementFactor = "DisplacementFactor";
const char* FbxSurfaceMaterial::sVectorDisplacementColor = "VectorDisplacementColor";
const char* FbxSurfaceMaterial::sVectorDisplacementFactor = "VectorDisplacementFactor";

FbxSurfaceMaterial::FbxSurfaceMaterial(FbxManager* manager, const char* name) : FbxObject(manager, name) {
  ShadingModel = AddStaticProperty(FbxStringDT, sShadingModel);
  // Remains the value for plain materials; the Lambert and Phong constructors replace it once this
  // body has run.
  ShadingModel.Set(FbxString("Unknown"));
  MultiLayer = AddStaticProperty(FbxBoolDT, sMultiLayer);
}

FbxSurfaceLambert::FbxSurfaceLambert(FbxManager* manager, const char* name)
    : FbxSurfaceMaterial(manager, name) {
  // ShadingModel is already a valid handle here, since the base constructor has finished.
  ShadingModel.Set(FbxString("Lambert"));
  Emissive = AddStaticProperty(FbxColor3DT, sEmissive, true);
  EmissiveFactor = AddStaticProperty(FbxNumberDT, sEmissiveFactor, true);
  EmissiveFactor.Set(1.0);
  Ambient = AddStaticProperty(FbxColor3DT, sAmbient, true);
  // Writes components 0 to 2, one SetNumber call each.
  Ambient.Set(FbxDouble3(0.2, 0.2, 0.2));
  AmbientFactor = AddStaticProperty(FbxNumberDT, sAmbientFactor, true);
  AmbientFactor.Set(1.0);
  Diffuse = AddStaticProperty(FbxColor3DT, sDiffuse, true);
  Diffuse.Set(FbxDouble3(0.8, 0.8, 0.8));
  DiffuseFactor = AddStaticProperty(FbxNumberDT, sDiffuseFactor, true);
  DiffuseFactor.Set(1.0);
  NormalMap = AddStaticProperty(FbxVectorDT, sNormalMap, true);
  Bump = AddStaticProperty(FbxVectorDT, sBump, true);
  BumpFactor = AddStaticProperty(FbxNumberDT, sBumpFactor, true);
  BumpFactor.Set(1.0);
  TransparentColor = AddStaticProperty(FbxColor3DT, sTransparentColor, true);
  // Unlike the emissive, ambient, diffuse, bump and displacement factors, this one is not set to 1
  // here.
  TransparencyFactor = AddStaticProperty(FbxNumberDT, sTransparencyFactor, true);
  DisplacementColor = AddStaticProperty(FbxColor3DT, sDisplacementColor, true);
  DisplacementFactor = AddStaticProperty(FbxNumberDT, sDisplacementFactor, true);
  DisplacementFactor.Set(1.0);
  VectorDisplacementColor = AddStaticProperty(FbxColor3DT, sVectorDisplacementColor, true);
  VectorDisplacementFactor = AddStaticProperty(FbxNumberDT, sVectorDisplacementFactor, true);
  VectorDisplacementFactor.Set(1.0);
}

FbxSurfacePhong::FbxSurfacePhong(FbxManager* manager, const char* name) : FbxSurfaceLambert(manager, name) {
  // Third write to the same property: a new Phong material goes from "Unknown" to "Lambert" to
  // "Phong", and the last one stays.
  ShadingModel.Set(FbxString("Phong"));
  Specular = AddStaticProperty(FbxColor3DT, sSpecular, true);
  Specular.Set(FbxDouble3(0.2, 0.2, 0.2));
  SpecularFactor = AddStaticProperty(FbxNumberDT, sSpecularFactor, true);
  SpecularFactor.Set(1.0);
  Shininess = AddStaticProperty(FbxNumberDT, sShininess, true);
  // Shininess is an exponent rather than a factor, hence a default other than 1.
  Shininess.Set(20.0);
  Reflection = AddStaticProperty(FbxColor3DT, sReflection, true);
  ReflectionFactor = AddStaticProperty(FbxNumberDT, sReflectionFactor, true);
  ReflectionFactor.Set(1.0);
}

FbxTexture::FbxTexture(FbxManager* manager, const char* name) : FbxObject(manager, name) {
  // The second argument of each enumeration property equals the number of enumerators in its enum
  // in FbxTexture.h: 6 uses, 5 blend modes, 2 wrap modes and 8 mapping types. Adding an enumerator
  // there means changing the count here.
  TextureTypeUse = AddStaticEnumProperty("TextureTypeUse", 6);
  CurrentTextureBlendMode = AddStaticEnumProperty("CurrentTextureBlendMode", 5);
  // Stored as the enumerator's number: eModulate is the third of its enum, so the property holds
  // 2.
  CurrentTextureBlendMode.Set(eModulate);
  UVSet = AddStaticProperty(FbxStringDT, "UVSet");
  UVSet.Set(FbxString("default"));
  WrapModeU = AddStaticEnumProperty("WrapModeU", 2);
  WrapModeV = AddStaticEnumProperty("WrapModeV", 2);
  UVSwap = AddStaticProperty(FbxBoolDT, "UVSwap");
  Translation = AddStaticProperty(FbxVectorDT, "Translation", true);
  Rotation = AddStaticProperty(FbxVectorDT, "Rotation", true);
  Scaling = AddStaticProperty(FbxVectorDT, "Scaling", true);
  // Scaling needs an explicit 1 on each axis to leave the texture's size unchanged; Translation
  // and Rotation get no Set call.
  Scaling.Set(FbxDouble3(1, 1, 1));
  CurrentMappingType = AddStaticEnumProperty("CurrentMappingType", 8);
  // eUV is number 6 of the 8 mapping types, counted from 0.
  CurrentMappingType.Set(eUV);
}

FbxFileTexture::FbxFileTexture(FbxManager* manager, const char* name) : FbxTexture(manager, name) {
  UseMaterial = AddStaticProperty(FbxBoolDT, "UseMaterial");
  UseMipMap = AddStaticProperty(FbxBoolDT, "UseMipMap");
}

// Only records the text: the file is neither opened nor looked for, null becomes an empty name,
// and the result is true in each case.
bool FbxFileTexture::SetFileName(const char* name) {
  mFileName = name ? name : "";
  return true;
}

// Independent of SetFileName: neither name is derived from the other, so a caller that moves the
// image has to update both.
bool FbxFileTexture::SetRelativeFileName(const char* name) {
  mRelativeFileName = name ? name : "";
  return true;
}

}  // namespace fbxsdk
