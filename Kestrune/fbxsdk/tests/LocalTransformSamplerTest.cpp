// The local transform sampler against the node's own evaluation: the same matrices, bit for bit,
// whatever the layers, pivots, rotation settings and order of the times.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "Kestrune/fbxsdk/FbxAnimCurve.h"
#include "Kestrune/fbxsdk/FbxAnimCurveNode.h"
#include "Kestrune/fbxsdk/FbxAnimLayer.h"
#include "Kestrune/fbxsdk/FbxAnimStack.h"
#include "Kestrune/fbxsdk/FbxLocalTransformSampler.h"
#include "Kestrune/fbxsdk/FbxManager.h"
#include "Kestrune/fbxsdk/FbxNode.h"
#include "Kestrune/fbxsdk/FbxScene.h"

using namespace fbxsdk;

namespace {

// Test times are written in seconds; the curve keys and the sampled times both pass through this
// one conversion, so a key at 0.5 and a sample at 0.5 land on exactly the same time value.
FbxTime Sec(double s) {
  FbxTime t;
  t.SetSecondDouble(s);
  return t;
}

// Keys at the given seconds with values start, start + step, ..., all of one interpolation.
void Keys(FbxAnimCurve* curve, std::vector<double> seconds, float start, float step,
          FbxAnimCurveDef::EInterpolationType interpolation) {
  // The value is accumulated rather than computed from the index: seconds {0, 0.5, 1, 2} with
  // start 1 and step 0.75 give 1, 1.75, 2.5 and 3.25, however far apart the times are.
  float value = start;
  for (double s : seconds) {
    // KeyAdd yields the index of the key at that time, and KeySet then fills that key, repeating
    // the time so that it stays where it was inserted.
    curve->KeySet(curve->KeyAdd(Sec(s)), Sec(s), value, interpolation);
    value += step;
  }
}

// Appends the new layer to the stack, so the order of the calls in a case is the order in which
// its layers are stacked. The weight is in percent: 100 applies a layer fully, 50 by half.
FbxAnimLayer* AddLayer(FbxScene* scene, FbxAnimStack* stack, FbxAnimLayer::EBlendMode mode, double weight,
                       bool mute) {
  FbxAnimLayer* layer = FbxAnimLayer::Create(scene, "layer");
  layer->BlendMode.Set(mode);
  layer->Weight.Set(weight);
  layer->Mute.Set(mute);
  stack->AddMember(layer);
  return layer;
}

// Every way a node's animation and transform settings reach its local transform.
struct Case {
  const char* name;
  // Runs once the node hangs below the scene root and before the sampler is made. A build that
  // adds a stack also has to make one current itself.
  std::function<void(FbxScene*, FbxNode*)> build;
};

const Case kCases[] = {
    {"no stack: static values",
     [](FbxScene*, FbxNode* node) {
       node->LclTranslation.Set(FbxDouble3(1, 2, 3));
       node->LclRotation.Set(FbxDouble3(10, 20, 30));
     }},
    {"three layers over pivots, offsets and pre- and post-rotations",
     [](FbxScene* scene, FbxNode* node) {
       // These static values stay in force for channels without a curve: translation Z, for
       // example, has none on any layer and starts from 0.5.
       node->LclTranslation.Set(FbxDouble3(1, -2, 0.5));
       node->LclScaling.Set(FbxDouble3(2, 1, 0.5));
       node->RotationOffset.Set(FbxDouble3(0.1, 0.2, 0.3));
       node->RotationPivot.Set(FbxDouble3(-1, 0.5, 2));
       node->ScalingOffset.Set(FbxDouble3(0.3, -0.1, 0));
       node->ScalingPivot.Set(FbxDouble3(1, 1, -1));
       node->PreRotation.Set(FbxDouble3(15, -30, 45));
       node->PostRotation.Set(FbxDouble3(-5, 10, 80));
       node->RotationOrder.Set(eEulerZXY);
       // Needed for the rotation order and the pre- and post-rotations above to count; the
       // inactive case below covers the other setting.
       node->RotationActive.Set(true);
       FbxAnimStack* stack = FbxAnimStack::Create(scene, "take");
       FbxAnimLayer* base = AddLayer(scene, stack, FbxAnimLayer::eBlendOverride, 100, false);
       FbxAnimLayer* add = AddLayer(scene, stack, FbxAnimLayer::eBlendAdditive, 50, false);
       FbxAnimLayer* muted = AddLayer(scene, stack, FbxAnimLayer::eBlendOverride, 100, true);
       // The two live layers above the base have partial weights, 50 and 30, so their results are
       // real mixtures and a slip in the blend arithmetic changes the bits.
       FbxAnimLayer* over = AddLayer(scene, stack, FbxAnimLayer::eBlendOverridePassthrough, 30, false);
       Keys(node->LclTranslation.GetCurve(base, "X", true), {0, 0.5, 1, 2}, 1, 0.75f,
            FbxAnimCurveDef::eInterpolationCubic);
       Keys(node->LclTranslation.GetCurve(add, "Y", true), {0.25, 1.5}, -1, 3,
            FbxAnimCurveDef::eInterpolationLinear);
       // Keys 0, 170 and 340 degrees: the angle runs well past 180 without wrapping.
       Keys(node->LclRotation.GetCurve(base, "X", true), {0, 1, 2}, 0, 170,
            FbxAnimCurveDef::eInterpolationLinear);
       Keys(node->LclRotation.GetCurve(base, "Y", true), {0, 1, 2}, 90, -45,
            FbxAnimCurveDef::eInterpolationConstant);
       Keys(node->LclRotation.GetCurve(over, "Z", true), {0.1, 0.9, 1.7}, 30, 100,
            FbxAnimCurveDef::eInterpolationCubic);
       // 500 and 501 degrees on the muted layer: if only one of the two evaluations honoured the
       // mute, the rotations would differ plainly.
       Keys(node->LclRotation.GetCurve(muted, "Z", true), {0, 2}, 500, 1,
            FbxAnimCurveDef::eInterpolationLinear);
       Keys(node->LclScaling.GetCurve(add, "X", true), {0, 2}, 1.5f, 1,
            FbxAnimCurveDef::eInterpolationLinear);
       // A curve node without a curve on Y and a curve without keys on Z: their channel values
       // take part in the blend.
       node->LclScaling.GetCurveNode(over, true)->SetChannelValue(1, 3.0);
       node->LclScaling.GetCurve(over, "Z", true);
       scene->SetCurrentAnimationStack(stack);
     }},
    {"rotation inactive: order and pre- and post-rotations ignored",
     [](FbxScene* scene, FbxNode* node) {
       node->PreRotation.Set(FbxDouble3(15, -30, 45));
       node->RotationOrder.Set(eEulerYXZ);
       node->RotationActive.Set(false);
       FbxAnimStack* stack = FbxAnimStack::Create(scene, "take");
       FbxAnimLayer* base = AddLayer(scene, stack, FbxAnimLayer::eBlendAdditive, 100, false);
       // From -90 to 180 degrees over two seconds, on a stack whose only layer is additive, so
       // there is no override layer beneath it.
       Keys(node->LclRotation.GetCurve(base, "X", true), {0, 2}, -90, 270,
            FbxAnimCurveDef::eInterpolationLinear);
       Keys(node->LclRotation.GetCurve(base, "Y", true), {0, 2}, 0, 90, FbxAnimCurveDef::eInterpolationCubic);
       scene->SetCurrentAnimationStack(stack);
     }},
    {"curves only in a stack that is not the current one",
     [](FbxScene* scene, FbxNode* node) {
       FbxAnimStack* current = FbxAnimStack::Create(scene, "current");
       // The current stack gets a layer without curves, so it has something to evaluate but
       // nothing that animates the node.
       AddLayer(scene, current, FbxAnimLayer::eBlendOverride, 100, false);
       FbxAnimStack* other = FbxAnimStack::Create(scene, "other");
       FbxAnimLayer* layer = AddLayer(scene, other, FbxAnimLayer::eBlendOverride, 100, false);
       Keys(node->LclTranslation.GetCurve(layer, "Z", true), {0, 1}, 5, 5,
            FbxAnimCurveDef::eInterpolationLinear);
       // The static Z of 4 lies outside the 5 to 10 of the other stack's curve, so a value leaking
       // in from that stack could not pass for the static one.
       node->LclTranslation.Set(FbxDouble3(4, 4, 4));
       scene->SetCurrentAnimationStack(current);
     }},
    {"collapsed scaling and a rotation through gimbal lock",
     [](FbxScene* scene, FbxNode* node) {
       FbxAnimStack* stack = FbxAnimStack::Create(scene, "take");
       FbxAnimLayer* base = AddLayer(scene, stack, FbxAnimLayer::eBlendOverride, 100, false);
       // Scaling Y runs 1, 0, -1: at one second the matrix is singular, and afterwards it mirrors.
       Keys(node->LclScaling.GetCurve(base, "Y", true), {0, 1, 2}, 1, -1,
            FbxAnimCurveDef::eInterpolationLinear);
       // 0 to 180 degrees in two seconds puts Y at 90, the gimbal lock, at one second, the same
       // moment at which the scaling collapses.
       Keys(node->LclRotation.GetCurve(base, "Y", true), {0, 2}, 0, 180,
            FbxAnimCurveDef::eInterpolationLinear);
       scene->SetCurrentAnimationStack(stack);
     }},
};

TEST(LocalTransformSampler, GivesTheNodesOwnEvaluationBitForBit) {
  // Forward at frame steps, then backward, then jumps, with times before, on and after the keys.
  std::vector<FbxTime> times;
  for (int f = -5; f <= 70; ++f) times.push_back(Sec(f / 30.0));
  // Steps of three frames from 70 end exactly on -5, so the way back covers the same range as the
  // way out.
  for (int f = 70; f >= -5; f -= 3) times.push_back(Sec(f / 30.0));
  for (double s : {1.0, 0.0, 2.0, 0.25, 1.7, 0.1, 1.5, 0.9, 0.5, 3.0}) times.push_back(Sec(s));
  // The sentinel time comes last, after finite times have been sampled, and has to agree as well.
  times.push_back(FBXSDK_TIME_INFINITE);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FbxManager* manager = FbxManager::Create();
    FbxScene* scene = FbxScene::Create(manager, "scene");
    FbxNode* node = FbxNode::Create(scene, "node");
    scene->GetRootNode()->AddChild(node);
    c.build(scene, node);
    // Made after the build, when curves and settings are final, and kept for all times of the
    // case, so anything it carries from one time to the next is exercised by the backward steps
    // and jumps.
    FbxLocalTransformSampler sampler(node);
    for (const FbxTime& t : times) {
      const FbxAMatrix expected = node->EvaluateLocalTransform(t);
      const FbxAMatrix sampled = sampler.Evaluate(t);
      // Compares the raw 128 bytes, so even 0.0 against -0.0 fails. The message prints only row 3,
      // the translation; if those numbers agree, the difference is in the other rows or below the
      // printed precision.
      EXPECT_EQ(0, std::memcmp(expected.Buffer(), sampled.Buffer(), sizeof(double) * 16))
          << "at " << t.GetSecondDouble() << " s: row 3 " << sampled[3][0] << " " << sampled[3][1] << " "
          << sampled[3][2] << ", expected " << expected[3][0] << " " << expected[3][1] << " "
          << expected[3][2];
    }
    // Takes the scene, node and curves with it. The sampler goes out of scope only after this, so
    // its destructor must not touch the node.
    manager->Destroy();
  }
}

}  // namespace
