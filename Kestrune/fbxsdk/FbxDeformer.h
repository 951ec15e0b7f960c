#pragma once

#include "Kestrune/fbxsdk/FbxObject.h"

namespace fbxsdk {

class FbxGeometry;

// Something that changes a geometry's points: a skin or a blend shape. Deformers hang below the
// geometry they deform.
class FbxDeformer : public FbxObject {
  FBXSDK_LAYER_OBJECT(FbxDeformer)
 public:
  enum EDeformerType { eUnknown, eSkin, eBlendShape, eVertexCache };
  virtual EDeformerType GetDeformerType() const { return eUnknown; }
  // The geometry deformed (the first one, when shared), or null.
  FbxGeometry* GetGeometry() const;

 protected:
  FbxDeformer(FbxManager* manager, const char* name) : FbxObject(manager, name) {}
};

// A part of a deformer: a skin's cluster or a blend shape's channel.
class FbxSubDeformer : public FbxObject {
  FBXSDK_LAYER_OBJECT(FbxSubDeformer)
 public:
  enum EType { eUnknown, eCluster, eBlendShapeChannel };
  virtual EType GetSubDeformerType() const { return eUnknown; }

 protected:
  FbxSubDeformer(FbxManager* manager, const char* name) : FbxObject(manager, name) {}
};

}  // namespace fbxsdk
