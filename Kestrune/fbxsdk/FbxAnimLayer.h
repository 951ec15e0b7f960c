#pragma once

#include "Kestrune/fbxsdk/FbxObject.h"

namespace fbxsdk {

// One layer of an animation stack; its members are the curve nodes it animates with. The weight
// is a percentage. Override layers move the value below them toward their own by their weight,
// additive layers add their weighted value; muted layers count for nothing.
class FbxAnimLayer : public FbxCollection {
  FBXSDK_LAYER_OBJECT(FbxAnimLayer)
 public:
  enum EBlendMode { eBlendAdditive, eBlendOverride, eBlendOverridePassthrough };
  enum ERotationAccumulationMode { eRotationByLayer, eRotationByChannel };
  enum EScaleAccumulationMode { eScaleMultiply, eScaleAdditive };

  FbxPropertyT<FbxDouble> Weight;  // percent, default 100
  FbxPropertyT<FbxBool> Mute;
  FbxPropertyT<FbxBool> Solo;
  FbxPropertyT<FbxBool> Lock;
  FbxPropertyT<FbxDouble3> Color;
  FbxPropertyT<EBlendMode> BlendMode;
  FbxPropertyT<ERotationAccumulationMode> RotationAccumulationMode;
  FbxPropertyT<EScaleAccumulationMode> ScaleAccumulationMode;

 protected:
  FbxAnimLayer(FbxManager* manager, const char* name);
};

}  // namespace fbxsdk
