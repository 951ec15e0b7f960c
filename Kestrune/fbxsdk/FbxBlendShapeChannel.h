#pragma once

#include <vector>

#include "Kestrune/fbxsdk/FbxDeformer.h"

namespace fbxsdk {

class FbxShape;
class FbxBlendShape;

// One blend shape channel: its weight (DeformPercent, 0 to 100) moves the geometry through its
// target shapes; target i is fully applied at full weight i (percent).
class FbxBlendShapeChannel : public FbxSubDeformer {
  FBXSDK_LAYER_OBJECT(FbxBlendShapeChannel)
 public:
  EType GetSubDeformerType() const override { return eBlendShapeChannel; }

  // False for null or for a shape already targeted by this channel.
  bool AddTargetShape(FbxShape* shape, double fullWeight = 100.0);
  FbxShape* RemoveTargetShape(FbxShape* shape);
  int GetTargetShapeCount() const;
  FbxShape* GetTargetShape(int index) const;
  // One full weight per target shape, in target order (null when there is no target).
  double* GetTargetShapeFullWeights() { return mFullWeights.empty() ? nullptr : mFullWeights.data(); }
  std::vector<double>& FullWeights() { return mFullWeights; }
  FbxBlendShape* GetBlendShapeDeformer() const;

  FbxPropertyT<FbxDouble> DeformPercent;

 protected:
  FbxBlendShapeChannel(FbxManager* manager, const char* name);

 private:
  std::vector<double> mFullWeights;
};

}  // namespace fbxsdk
