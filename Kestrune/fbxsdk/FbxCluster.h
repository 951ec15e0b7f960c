#pragma once

#include <vector>

#include "Kestrune/fbxsdk/FbxAMatrix.h"
#include "Kestrune/fbxsdk/FbxDeformer.h"

namespace fbxsdk {

class FbxNode;

// The influence of one joint (the link) on control points of a skinned geometry, with the bind
// matrices: the transform matrix is the geometry's global transform at bind time, the transform
// link matrix the joint's.
class FbxCluster : public FbxSubDeformer {
  FBXSDK_LAYER_OBJECT(FbxCluster)
 public:
  enum ELinkMode { eNormalize, eAdditive, eTotalOne };
  EType GetSubDeformerType() const override { return eCluster; }

  void SetLink(const FbxNode* node);
  FbxNode* GetLink() const;
  void SetLinkMode(ELinkMode mode) { mLinkMode = mode; }
  ELinkMode GetLinkMode() const { return mLinkMode; }

  void AddControlPointIndex(int index, double weight);
  int GetControlPointIndicesCount() const { return static_cast<int>(mIndices.size()); }
  // Null when the cluster influences no point.
  int* GetControlPointIndices() { return mIndices.empty() ? nullptr : mIndices.data(); }
  double* GetControlPointWeights() { return mWeights.empty() ? nullptr : mWeights.data(); }
  std::vector<int>& Indices() { return mIndices; }
  std::vector<double>& Weights() { return mWeights; }

  void SetTransformMatrix(const FbxAMatrix& matrix) { mTransform = matrix; }
  FbxAMatrix& GetTransformMatrix(FbxAMatrix& matrix) const { return matrix = mTransform; }
  void SetTransformLinkMatrix(const FbxAMatrix& matrix) { mTransformLink = matrix; }
  FbxAMatrix& GetTransformLinkMatrix(FbxAMatrix& matrix) const { return matrix = mTransformLink; }
  void SetTransformAssociateModelMatrix(const FbxAMatrix& matrix) {
    mAssociate = matrix;
    mHasAssociate = true;
  }
  FbxAMatrix& GetTransformAssociateModelMatrix(FbxAMatrix& matrix) const { return matrix = mAssociate; }
  bool HasTransformAssociateModelMatrix() const { return mHasAssociate; }

 protected:
  FbxCluster(FbxManager* manager, const char* name) : FbxSubDeformer(manager, name) {}

 private:
  ELinkMode mLinkMode = eNormalize;
  std::vector<int> mIndices;
  std::vector<double> mWeights;
  FbxAMatrix mTransform;
  FbxAMatrix mTransformLink;
  FbxAMatrix mAssociate;
  bool mHasAssociate = false;
};

}  // namespace fbxsdk
