// The merged reading of animation: every stack becomes one animation whose keys are the
// evaluator's blend of all its layers, placed only at the key times of the file.
#include "Kestrune/FBX_Import/MyFBXImporter.h"

#include <QString>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "Kestrune/FBX_Import/AnimationReading.h"
#include "Kestrune/FBX_Import/CameraFieldOfView.h"
#include "Kestrune/Kestrune/ExchangeCallbacks.h"
#include "Kestrune/Kestrune/internal/LibraryCall.h"
#include "Kestrune/fbxfile/WorkerPool.h"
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

// One node's local transforms at its key times, as the merged reading hands them out.
struct NodeSampling {
  FbxNode* node;
  const TimeList* times;
  std::unique_ptr<FbxLocalTransformSampler> sampler;  // made on the reading's thread
  // Per time: translation, rotation and scaling on X, Y and Z.
  std::vector<float> values;
};

// Samples in one batch at most (about 9 MB of values), and at least for the pool to take part.
constexpr size_t kSamplesPerBatch = size_t(1) << 18;
constexpr size_t kThreadedSamples = 2048;

// Fills each sampling's values, the nodes side by side on the file layer's shared pool (a small
// batch on this thread alone): every job touches only its own sampler and values, and reads curves.
void SampleNodes(std::vector<NodeSampling>& batch, size_t samples) {
  fbxfile::WorkerPool::Shared().Run(
      batch.size(),
      [&batch](size_t i) {
        NodeSampling& sampling = batch[i];
        sampling.values.resize(9 * sampling.times->size());
        float* v = sampling.values.data();
        for (const FbxTime& t : *sampling.times) {
          const TRS sample = DecomposeLocalTransform(sampling.sampler->Evaluate(t));
          for (int c = 0; c < 3; ++c) {
            v[c] = static_cast<float>(sample.translation[c]);
            v[3 + c] = static_cast<float>(sample.rotation[c]);
            v[6 + c] = static_cast<float>(sample.scaling[c]);
          }
          v += 9;
        }
      },
      samples >= kThreadedSamples);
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

    // Each (node, time) pair is sampled exactly once. The sampler gives what the evaluator gives,
    // with the node's curves and constants looked up once and each curve's key found from the
    // previous time. Nodes are sampled side by side on the worker pool in batches of bounded size,
    // so memory follows the keys of the file, not the product of nodes and distinct times; the
    // keys then go out one node after another in the order of the nodes, as one thread would give
    // them.
    std::vector<NodeSampling> batch;
    size_t batchSamples = 0;
    const auto deliver = [&]() {
      SampleNodes(batch, batchSamples);
      for (const NodeSampling& sampling : batch) {
        void* handle = HandleOf(sampling.node);
        FbxCamera* camera = sampling.node->GetCamera();
        const float* v = sampling.values.data();
        for (const FbxTime& t : *sampling.times) {
          const double seconds = t.GetSecondDouble();
          anim->AddTransKeyX(handle, seconds, v[0]);
          anim->AddTransKeyY(handle, seconds, v[1]);
          anim->AddTransKeyZ(handle, seconds, v[2]);
          anim->AddRotationKeyX(handle, seconds, v[3]);
          anim->AddRotationKeyY(handle, seconds, v[4]);
          anim->AddRotationKeyZ(handle, seconds, v[5]);
          anim->AddScaleKeyX(handle, seconds, v[6]);
          anim->AddScaleKeyY(handle, seconds, v[7]);
          anim->AddScaleKeyZ(handle, seconds, v[8]);
          v += 9;
          if (camera) {
            const double value = evaluator->GetPropertyValue<FbxDouble>(GetFOVProperty(camera), t);
            anim->AddFOVKey(handle, seconds, ConvertToPomeliaFOV(camera, static_cast<float>(value)));
          }
        }
      }
      batch.clear();
      batchSamples = 0;
    };
    for (FbxNode* node : skeletonNodes) {
      if (!HandleOf(node) || !anim) continue;
      const TimeList& nodeTimes = times.nodes[node];
      if (nodeTimes.empty()) continue;
      batch.push_back({node, &nodeTimes, std::make_unique<FbxLocalTransformSampler>(node, FbxNode::eSourcePivot), {}});
      batchSamples += nodeTimes.size();
      if (batchSamples >= kSamplesPerBatch) deliver();
    }
    if (!batch.empty()) deliver();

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
