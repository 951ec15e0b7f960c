/*
 * Declares a deformer that groups clusters and carries a skinning method and an accuracy figure,
 * both of which this class only stores and hands back.
 */
#pragma once

#include "Kestrune/fbxsdk/FbxDeformer.h"

namespace fbxsdk {

class FbxCluster;

// Skinning of a geometry: one cluster per influencing joint.
class FbxSkin : public FbxDeformer {
  FBXSDK_LAYER_OBJECT(FbxSkin)
 public:
  enum EType { eRigid, eLinear, eDualQuaternion, eBlend };
  EDeformerType GetDeformerType() const override { return eSkin; }

  bool AddCluster(FbxCluster* cluster);
  FbxCluster* RemoveCluster(FbxCluster* cluster);
  int GetClusterCount() const;
  FbxCluster* GetCluster(int index) const;

  void SetSkinningType(EType type) { mSkinningType = type; }
  EType GetSkinningType() const { return mSkinningType; }
  // Stored exactly as given, with no range check; a skin on which this was not called answers 50.
  void SetDeformAccuracy(double accuracy) { mAccuracy = accuracy; }
  double GetDeformAccuracy() const { return mAccuracy; }

 protected:
  FbxSkin(FbxManager* manager, const char* name) : FbxDeformer(manager, name) {}

 private:
  EType mSkinningType = eLinear;
  double mAccuracy = 50.0;
};

}  // namespace fbxsdk
