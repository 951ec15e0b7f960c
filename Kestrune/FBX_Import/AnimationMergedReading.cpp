// The merged reading of animation: every stack becomes one animation whose keys are the
// evaluator's blend of all its layers, placed only at the key times of the file.
#include "Kestrune/FBX_Import/MyFBXImporter.h"

#include <QString>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "Kestrune/FBX_Import/AnimationReading.h"
#include "Kestrune/FBX_Import/CameraFieldOfView.h"
#include "Kestrune/Kestrune/ExchangeCallbacks.h"
#include "Kestrune/Kestrune/internal/LibraryCall.h"
#include "Kestrune/fbxsdk/FbxAnimEvaluator.h"
#include "Kestrune/fbxsdk/FbxAnimLayer.h"
#include "Kestrune/fbxsdk/FbxAnimStack.h"
#include "Kestrune/fbxsdk/FbxBlendShape.h"
#include "Kestrune/fbxsdk/FbxBlendShapeChannel.h"
#include "Kestrune/fbxsdk/FbxCamera.h"
#include "Kestrune/fbxsdk/FbxGeometry.h"
#include "Kestrune/fbxsdk/FbxLocalTransformSampler.h"
#include "Kestrune/fbxsdk/FbxNode.h"
#include "Kestrune/fbxsdk/FbxScene.h"

using namespace fbxsdk;

namespace {

// What one stack's reading collects before it hands out keys.
struct StackTimes {
  std::map<FbxNode*, TimeList> nodes;
  std::map<FbxBlendShapeChannel*, TimeList> channels;
  // Each camera with its look-at target: both are keyed at the union of their times.
  std::vector<std::pair<FbxNode*, FbxNode*>> linkedGroups;
};

// Calls `visit(channel)` for every blend shape channel of every blend shape deformer of the node's
// geometry.
template <class Visit>
void ForEachChannel(FbxNode* node, Visit visit) {
  FbxGeometry* geometry = node->GetGeometry();
  if (!geometry) return;
  for (int d = 0; d < geometry->GetDeformerCount(FbxDeformer::eBlendShape); ++d) {
    auto* blendShape = static_cast<FbxBlendShape*>(geometry->GetDeformer(d, FbxDeformer::eBlendShape));
    if (!blendShape) continue;
    for (int c = 0; c < blendShape->GetBlendShapeChannelCount(); ++c)
      if (FbxBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(c)) visit(channel);
  }
}

}  // namespace

void MyFBXImporter::EnumAnimationsMergeLayers() {
  CLibraryCall call("EnumAnimationsMergeLayers");
  if (call.Refused() || !scene) return;
  FBXImporterCallback* callback = _callback;
  const int stackCount = scene->GetSrcObjectCount<FbxAnimStack>();
  FbxAnimEvaluator* evaluator = scene->GetAnimationEvaluator();
  if (callback) callback->UpdateProgress(0.0f, QString());
  for (int i = 0; i < stackCount; ++i) {
    FbxAnimStack* stack = scene->GetSrcObject<FbxAnimStack>(i);
    const int layerCount = stack ? stack->GetMemberCount<FbxAnimLayer>() : 0;
    if (layerCount == 0) continue;
    scene->SetCurrentAnimationStack(stack);
    AnimImport* anim = callback ? callback->CreateAnim(QString::fromUtf8(stack->GetName())) : nullptr;

    StackTimes times;
    for (int l = 0; l < layerCount; ++l) {
      FbxAnimLayer* layer = stack->GetMember<FbxAnimLayer>(l);
      for (FbxNode* node : skeletonNodes) {
        TimeList& nodeTimes = times.nodes[node];
        if (!HandleOf(node)) continue;
        AddNodeKeyTimes(node, layer, nodeTimes);
        if (FbxNode* target = node->GetTarget()) {
          const std::pair<FbxNode*, FbxNode*> group(node, target);
          if (std::find(times.linkedGroups.begin(), times.linkedGroups.end(), group) ==
              times.linkedGroups.end())
            times.linkedGroups.push_back(group);
        }
      }
      for (const auto& [camera, target] : times.linkedGroups) {
        TimeList& cameraTimes = times.nodes[camera];
        TimeList& targetTimes = times.nodes[target];
        MergeTimes(targetTimes, cameraTimes);
        targetTimes = cameraTimes;
      }
      for (FbxNode* node : blendshapeNodes)
        ForEachChannel(node, [&](FbxBlendShapeChannel* channel) {
          UpdateTimeSet(channel->DeformPercent.GetCurve(layer, false), times.channels[channel]);
        });
    }

    // Each (node, time) pair is sampled exactly once, when its keys go out: no sample is kept,
    // so memory follows the keys of the file, not the product of nodes and distinct times. The
    // sampler gives what the evaluator gives, with the node's curves and constants looked up once
    // and each curve's key found from the previous time.
    for (FbxNode* node : skeletonNodes) {
      void* handle = HandleOf(node);
      if (!handle || !anim) continue;
      FbxCamera* camera = node->GetCamera();
      const TimeList& nodeTimes = times.nodes[node];
      if (nodeTimes.empty()) continue;
      FbxLocalTransformSampler sampler(node, FbxNode::eSourcePivot);
      for (const FbxTime& t : nodeTimes) {
        const TRS sample = DecomposeLocalTransform(sampler.Evaluate(t));
        const double seconds = t.GetSecondDouble();
        anim->AddTransKeyX(handle, seconds, static_cast<float>(sample.translation[0]));
        anim->AddTransKeyY(handle, seconds, static_cast<float>(sample.translation[1]));
        anim->AddTransKeyZ(handle, seconds, static_cast<float>(sample.translation[2]));
        anim->AddRotationKeyX(handle, seconds, static_cast<float>(sample.rotation[0]));
        anim->AddRotationKeyY(handle, seconds, static_cast<float>(sample.rotation[1]));
        anim->AddRotationKeyZ(handle, seconds, static_cast<float>(sample.rotation[2]));
        anim->AddScaleKeyX(handle, seconds, static_cast<float>(sample.scaling[0]));
        anim->AddScaleKeyY(handle, seconds, static_cast<float>(sample.scaling[1]));
        anim->AddScaleKeyZ(handle, seconds, static_cast<float>(sample.scaling[2]));
        if (camera) {
          const double value = evaluator->GetPropertyValue<FbxDouble>(GetFOVProperty(camera), t);
          anim->AddFOVKey(handle, seconds, ConvertToPomeliaFOV(camera, static_cast<float>(value)));
        }
      }
    }

    for (FbxNode* node : blendshapeNodes)
      ForEachChannel(node, [&](FbxBlendShapeChannel* channel) {
        const auto found = times.channels.find(channel);
        if (found == times.channels.end() || found->second.empty() || !anim) return;
        for (const FbxTime& t : found->second) {
          const double weight = evaluator->GetPropertyValue<FbxDouble>(channel->DeformPercent, t);
          anim->AddShapeWeightKey(callback->GetBlendshapeController(channel), t.GetSecondDouble(),
                                  static_cast<float>(weight));
        }
      });

    if (callback)
      callback->UpdateProgress(static_cast<float>(i + 1) * 100.0f / static_cast<float>(stackCount),
                               QString());
  }
}
