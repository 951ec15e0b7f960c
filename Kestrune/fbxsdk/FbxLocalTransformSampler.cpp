/*
 * Evaluates a node's local transform at many times while doing the property, stack and layer
 * look-ups just once. The constructor stores the static input, builds the composer and lets
 * Prepare record, per component, one source for each animation layer. Evaluate then blends the
 * animated vectors at the given time and composes them with the fixed parts. Layer weights, modes
 * and mutes are copied at construction, so later changes to them are not seen, whereas curves are
 * read through pointers and must outlive the sampler.
 */
#include "Kestrune/fbxsdk/FbxLocalTransformSampler.h"

#include <algorithm>
#include <cstring>

#include "Kestrune/fbxsdk/FbxAnimCurve.h"
#include "Kestrune/fbxsdk/FbxAnimCurveNode.h"
#include "Kestrune/fbxsdk/FbxAnimLayer.h"
#include "Kestrune/fbxsdk/FbxAnimStack.h"
#include "Kestrune/fbxsdk/FbxScene.h"

namespace fbxsdk {

FbxLocalTransformSampler::FbxLocalTransformSampler(FbxNode* node, FbxNode::EPivotSet set) {
  // The static input carries everything that does not change with time; the animated vectors
  // replace its translation, rotation and scaling at each time.
  if (node) mStatic = node->GetLocalTransformInput(FBXSDK_TIME_INFINITE, set);
  // Pre- and post-rotation do not vary with time, so their matrices, the latter inverted, are
  // computed once here.
  mComposer.emplace(mStatic, ComposeEulerRotation(mStatic.preRotation, eEulerXYZ),
                    ComposeEulerRotation(mStatic.postRotation, eEulerXYZ).Inverse());
  if (!node) return;
  Prepare(node->LclTranslation, mVectors[0]);
  Prepare(node->LclRotation, mVectors[1]);
  Prepare(node->LclScaling, mVectors[2]);
}

// The same look-ups as FbxAnimEvaluator::EvaluateProperty, made once.
void FbxLocalTransformSampler::Prepare(const FbxProperty& property, Animated& out) {
  const int components = property.GetComponentCount();
  FbxObject* owner = property.GetFbxObject();
  FbxScene* scene = owner ? owner->GetScene() : nullptr;
  // Returning early leaves the vector unmarked as animated, so Evaluate keeps its static value.
  if (!scene || components == 0 || property.GetSrcObjectCount<FbxAnimCurveNode>() == 0) return;
  FbxAnimStack* stack = scene->GetCurrentAnimationStack();
  const int layerCount = stack ? stack->GetMemberCount<FbxAnimLayer>() : 0;
  if (layerCount == 0) return;
  out.animated = true;
  out.multiplicative = std::strcmp(property.GetPropertyDataType().GetName(), "Lcl Scaling") == 0;
  out.components = std::min(components, 3);
  for (int c = 0; c < out.components; ++c) out.base[c] = property.GetNumber(c);
  FbxProperty p = property;
  for (int l = 0; l < layerCount; ++l) {
    FbxAnimLayer* layer = stack->GetMember<FbxAnimLayer>(l);
    FbxAnimCurveNode* curveNode = p.GetCurveNode(layer, false);
    for (int c = 0; c < out.components; ++c) {
      Source source;
      if (curveNode) {
        // A curve node with too few channels falls back to channel 0, so a single channel can
        // drive all three components.
        const int channel = static_cast<int>(curveNode->GetChannelsCount()) > c ? c : 0;
        const FbxAnimCurve* curve = curveNode->GetCurve(static_cast<unsigned int>(channel));
        FbxLayerContribution& contribution = source.contribution;
        contribution.present = true;
        // A curve without keys says nothing: the channel's value stands, as without a curve.
        if (curve && curve->KeyGetCount() > 0)
          source.curve = curve;
        else
          contribution.value = curveNode->GetChannelValue(channel, out.base[c]);
        // Layer weights are percentages: 50 becomes 0.5.
        contribution.weight = layer->Weight.Get() / 100.0;
        contribution.blendMode = layer->BlendMode.Get();
        contribution.muted = layer->Mute.Get();
      }
      // Added even when the layer has no curve node, so entry l always belongs to layer l and the
      // layer order is kept for blending.
      out.sources[c].push_back(source);
    }
  }
}

void FbxLocalTransformSampler::Blend(Animated& vector, const FbxTime& time, FbxVector4& out) {
  // Starts from the incoming values, so a component the property lacks keeps its static number.
  double numbers[3] = {out[0], out[1], out[2]};
  // Up to eight layers fit on the stack; more use the heap vector below.
  FbxLayerContribution contributions[8];
  for (int c = 0; c < vector.components; ++c) {
    std::vector<Source>& sources = vector.sources[c];
    const int count = static_cast<int>(sources.size());
    if (count == 1) {
      // One layer: BlendLayerValues' first step, base + w * (value - base), taken here.
      Source& source = sources[0];
      const FbxLayerContribution& layer = source.contribution;
      double result = vector.base[c];
      if (layer.present && !layer.muted) {
        const double value = source.curve ? source.curve->Evaluate(time, &source.hint) : layer.value;
        // With base 10, value 20 and weight 0.5 the result is 15. The weight is clamped, so the
        // result stays between base and value.
        result += std::clamp(layer.weight, 0.0, 1.0) * (value - result);
      }
      numbers[c] = result;
      continue;
    }
    std::vector<FbxLayerContribution> heap;
    FbxLayerContribution* layers = contributions;
    if (count > 8) {
      heap.resize(count);
      layers = heap.data();
    }
    for (int l = 0; l < count; ++l) {
      Source& source = sources[l];
      layers[l] = source.contribution;
      // The hint lives in the source and is kept between calls, which is why the source is taken
      // by reference and one sampler should not be evaluated from two threads at once.
      if (source.curve) layers[l].value = source.curve->Evaluate(time, &source.hint);
    }
    numbers[c] = BlendLayerValues(vector.base[c], layers, count, vector.multiplicative);
  }
  out = FbxVector4(numbers[0], numbers[1], numbers[2], 1.0);
}

FbxAMatrix FbxLocalTransformSampler::Evaluate(const FbxTime& time) {
  FbxVector4 values[3] = {mStatic.translation, mStatic.rotation, mStatic.scaling};
  // Infinite time skips the curves and gives the static pose.
  if (time != FBXSDK_TIME_INFINITE)
    for (int v = 0; v < 3; ++v)
      if (mVectors[v].animated) Blend(mVectors[v], time, values[v]);
  return mComposer->Compose(values[0], values[1], values[2]);
}

}  // namespace fbxsdk
