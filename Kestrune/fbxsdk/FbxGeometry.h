#pragma once

#include "Kestrune/fbxsdk/FbxDeformer.h"
#include "Kestrune/fbxsdk/FbxGeometryBase.h"

namespace fbxsdk {

class FbxAnimLayer;
class FbxAnimCurve;
class FbxNode;

// A geometry that nodes show and deformers deform.
class FbxGeometry : public FbxGeometryBase {
  FBXSDK_LAYER_OBJECT(FbxGeometry)
 public:
  // Returns the deformer's index among all deformers, or -1 when refused (null or present).
  int AddDeformer(FbxDeformer* deformer);
  FbxDeformer* RemoveDeformer(int index);
  int GetDeformerCount() const;
  int GetDeformerCount(FbxDeformer::EDeformerType type) const;
  // Deformer `index` among those of `type` (all deformers with eUnknown).
  FbxDeformer* GetDeformer(int index, FbxDeformer::EDeformerType type = FbxDeformer::eUnknown) const;

  // The weight curve of channel `channelIndex` of blend shape deformer `blendShapeIndex` in
  // `layer`; made when `create` is set. Null when the deformer or channel does not exist.
  FbxAnimCurve* GetShapeChannel(int blendShapeIndex, int channelIndex, FbxAnimLayer* layer,
                                bool create = false);

  // The first node showing this geometry, or null.
  FbxNode* GetNode(int index = 0) const { return FbxNodeAttribute::GetNode(index); }

 protected:
  FbxGeometry(FbxManager* manager, const char* name) : FbxGeometryBase(manager, name) {}
};

}  // namespace fbxsdk
