#pragma once

#include "Kestrune/fbxsdk/FbxDeformer.h"

namespace fbxsdk {

class FbxBlendShapeChannel;

// Blend shapes of a geometry: channels, each blending toward its target shapes.
class FbxBlendShape : public FbxDeformer {
  FBXSDK_LAYER_OBJECT(FbxBlendShape)
 public:
  EDeformerType GetDeformerType() const override { return eBlendShape; }
  bool AddBlendShapeChannel(FbxBlendShapeChannel* channel);
  FbxBlendShapeChannel* RemoveBlendShapeChannel(FbxBlendShapeChannel* channel);
  int GetBlendShapeChannelCount() const;
  FbxBlendShapeChannel* GetBlendShapeChannel(int index) const;

 protected:
  FbxBlendShape(FbxManager* manager, const char* name) : FbxDeformer(manager, name) {}
};

}  // namespace fbxsdk
