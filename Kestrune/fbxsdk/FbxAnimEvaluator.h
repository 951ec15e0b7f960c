#pragma once

#include "Kestrune/fbxsdk/FbxAMatrix.h"
#include "Kestrune/fbxsdk/FbxNode.h"

namespace fbxsdk {

class FbxScene;
class FbxProperty;

// Evaluates properties and node transforms of one scene at a time, blending the layers of the
// scene's current animation stack (see LayerBlend.h). Scaling properties blend additive layers
// multiplicatively. The infinite time gives the static values.
class FbxAnimEvaluator {
 public:
  explicit FbxAnimEvaluator(FbxScene* scene) : mScene(scene) {}

  // Blended numbers of a property into out[0..3]; returns the component count.
  int EvaluateProperty(const FbxProperty& property, const FbxTime& time, double out[4]) const;
  template <class T>
  T GetPropertyValue(const FbxProperty& property, const FbxTime& time) const {
    return property.EvaluateValue<T>(time);
  }

  FbxAMatrix& GetNodeLocalTransform(FbxNode* node, const FbxTime& time = FBXSDK_TIME_INFINITE,
                                    FbxNode::EPivotSet set = FbxNode::eSourcePivot, bool applyTarget = false,
                                    bool forceEval = false);
  FbxAMatrix& GetNodeGlobalTransform(FbxNode* node, const FbxTime& time = FBXSDK_TIME_INFINITE,
                                     FbxNode::EPivotSet set = FbxNode::eSourcePivot, bool applyTarget = false,
                                     bool forceEval = false);
  FbxVector4& GetNodeLocalTranslation(FbxNode* node, const FbxTime& time = FBXSDK_TIME_INFINITE);
  FbxVector4& GetNodeLocalRotation(FbxNode* node, const FbxTime& time = FBXSDK_TIME_INFINITE);
  FbxVector4& GetNodeLocalScaling(FbxNode* node, const FbxTime& time = FBXSDK_TIME_INFINITE);

 private:
  FbxScene* mScene;
  FbxAMatrix mMatrix;
  FbxVector4 mVector;
};

}  // namespace fbxsdk
