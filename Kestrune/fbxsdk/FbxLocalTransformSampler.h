#pragma once

#include <optional>
#include <vector>

#include "Kestrune/fbxsdk/FbxAMatrix.h"
#include "Kestrune/fbxsdk/FbxNode.h"
#include "Kestrune/fbxsdk/LayerBlend.h"
#include "Kestrune/fbxsdk/TransformMath.h"

namespace fbxsdk {

class FbxAnimCurve;

// One node's local transform at many times, identical to the node's EvaluateLocalTransform (and so
// to the scene evaluator's GetNodeLocalTransform) with the scene's current animation stack, for
// readers that sample every key of every node. Everything that does not change with time is
// looked up once: the curves of the translation, rotation and scaling in each layer, the layers'
// weights, modes and mutes, the static values, offsets and pivots, and the pre- and post-rotation
// matrices. Each curve starts its key search where the previous time left it, so times in
// increasing order cost the least; any order gives the same values.
//
// The node, its properties and curves, the layers and the scene's current stack must not change
// while the sampler is in use.
class FbxLocalTransformSampler {
 public:
  explicit FbxLocalTransformSampler(FbxNode* node, FbxNode::EPivotSet set = FbxNode::eSourcePivot);

  // The local transform at `time`; the infinite time gives the static transform.
  FbxAMatrix Evaluate(const FbxTime& time);

 private:
  // What one layer gives to one number: a fixed contribution, or one whose value comes from a
  // curve with keys.
  struct Source {
    FbxLayerContribution contribution;
    const FbxAnimCurve* curve = nullptr;
    int hint = 0;
  };
  // One of the translation, rotation and scaling vectors.
  struct Animated {
    bool animated = false;
    bool multiplicative = false;
    int components = 0;              // numbers blended, at most 3
    double base[3] = {};             // the property's static numbers
    std::vector<Source> sources[3];  // per number, one per layer of the stack
  };

  void Prepare(const FbxProperty& property, Animated& out);
  static void Blend(Animated& vector, const FbxTime& time, FbxVector4& out);

  FbxLocalTransformInput mStatic;
  std::optional<FbxLocalTransformComposer> mComposer;  // made in the constructor
  Animated mVectors[3];  // translation, rotation, scaling
};

}  // namespace fbxsdk
