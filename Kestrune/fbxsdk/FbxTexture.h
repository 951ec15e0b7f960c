/*
 * Declares textures whose mapping, wrapping, blending and placement live in properties, so the
 * typed accessors and code that looks properties up by name work on the same values. The accessors
 * hold no state of their own and pass straight through to the handles, which the constructor
 * fills. The file texture adds its two names and its material use as plain fields outside the
 * property system.
 */
#pragma once

#include "Kestrune/fbxsdk/FbxObject.h"

namespace fbxsdk {

// How a texture is laid on a surface.
class FbxTexture : public FbxObject {
  FBXSDK_LAYER_OBJECT(FbxTexture)
 public:
  // The order is part of the data: properties store an enumerator as its number, so inserting or
  // reordering entries changes the meaning of stored values. This holds for the three enums below
  // as well.
  enum ETextureUse {
    eStandard,
    eShadowMap,
    eLightMap,
    eSphericalReflectionMap,
    eSphereReflectionMap,
    eBumpNormalMap
  };
  enum EMappingType { eNull, ePlanar, eSpherical, eCylindrical, eBox, eFace, eUV, eEnvironment };
  enum EWrapMode { eRepeat, eClamp };
  enum EBlendMode { eTranslucent, eAdditive, eModulate, eModulate2, eOver };

  void SetTextureUse(ETextureUse use) { TextureTypeUse.Set(use); }
  // Get brings the stored number into the property's range before the cast to the enum; a value
  // that does not fit gives the lowest one instead.
  ETextureUse GetTextureUse() const { return TextureTypeUse.Get(); }
  void SetMappingType(EMappingType type) { CurrentMappingType.Set(type); }
  EMappingType GetMappingType() const { return CurrentMappingType.Get(); }
  void SetSwapUV(bool swap) { UVSwap.Set(swap); }
  bool GetSwapUV() const { return UVSwap.Get(); }
  // The property has three components, of which a texture uses two here; the third is reset to 0,
  // so SetTranslation(0.5, 0.25) stores (0.5, 0.25, 0).
  void SetTranslation(double u, double v) { Translation.Set(FbxDouble3(u, v, 0.0)); }
  void SetRotation(double u, double v, double w = 0.0) { Rotation.Set(FbxDouble3(u, v, w)); }
  // The third component is 1 rather than 0, the neutral value for a scale and the same as the
  // constructor's default.
  void SetScale(double u, double v) { Scaling.Set(FbxDouble3(u, v, 1.0)); }
  void SetWrapMode(EWrapMode u, EWrapMode v) {
    WrapModeU.Set(u);
    WrapModeV.Set(v);
  }
  EWrapMode GetWrapModeU() const { return WrapModeU.Get(); }
  EWrapMode GetWrapModeV() const { return WrapModeV.Get(); }

  FbxPropertyT<ETextureUse> TextureTypeUse;
  FbxPropertyT<EBlendMode> CurrentTextureBlendMode;
  FbxPropertyT<FbxString> UVSet;
  FbxPropertyT<EWrapMode> WrapModeU;
  FbxPropertyT<EWrapMode> WrapModeV;
  FbxPropertyT<FbxBool> UVSwap;
  FbxPropertyT<FbxDouble3> Translation;
  FbxPropertyT<FbxDouble3> Rotation;
  FbxPropertyT<FbxDouble3> Scaling;
  FbxPropertyT<EMappingType> CurrentMappingType;

 protected:
  FbxTexture(FbxManager* manager, const char* name);
};

// A texture read from an image file. On import, an image embedded in the FBX file is extracted
// to the folder "<file stem>.fbm" beside it and the texture's file name points there.
class FbxFileTexture : public FbxTexture {
  FBXSDK_LAYER_OBJECT(FbxFileTexture)
 public:
  enum EMaterialUse { eModelMaterial, eDefaultMaterial };

  bool SetFileName(const char* name);
  // Points into the member, so the next SetFileName call can invalidate it; copy the text to keep
  // it.
  const char* GetFileName() const { return mFileName.Buffer(); }
  bool SetRelativeFileName(const char* name);
  const char* GetRelativeFileName() const { return mRelativeFileName.Buffer(); }
  // Changes only the field; the UseMaterial property is separate and keeps its value.
  void SetMaterialUse(EMaterialUse use) { mMaterialUse = use; }
  EMaterialUse GetMaterialUse() const { return mMaterialUse; }

  FbxPropertyT<FbxBool> UseMaterial;
  FbxPropertyT<FbxBool> UseMipMap;

 protected:
  FbxFileTexture(FbxManager* manager, const char* name);

 private:
  FbxString mFileName;
  FbxString mRelativeFileName;
  EMaterialUse mMaterialUse = eModelMaterial;
};

}  // namespace fbxsdk
