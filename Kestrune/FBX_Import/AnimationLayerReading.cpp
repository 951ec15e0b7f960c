// The layered reading of animation: pivots are baked into the curves first, then every layer of
// every stack is handed over on its own, with its weight and blend mode and the raw values of its
// curves.
#include "Kestrune/FBX_Import/MyFBXImporter.h"

#include <QString>

#include <cmath>
#include <cstring>

#include "Kestrune/FBX_Import/AnimationReading.h"
#include "Kestrune/FBX_Import/CameraFieldOfView.h"
#include "Kestrune/Kestrune/ExchangeCallbacks.h"
#include "Kestrune/Kestrune/internal/LibraryCall.h"
#include "Kestrune/fbxsdk/FbxAnimCurve.h"
#include "Kestrune/fbxsdk/FbxAnimLayer.h"
#include "Kestrune/fbxsdk/FbxAnimStack.h"
#include "Kestrune/fbxsdk/FbxCamera.h"
#include "Kestrune/fbxsdk/FbxNode.h"
#include "Kestrune/fbxsdk/FbxScene.h"

using namespace fbxsdk;

namespace {

// The layer that the library writes to hold the reference pose on export; it is not animation.
constexpr const char* kRefPoseLayer = "Pomelia Ref Pose";

// The scene's frame rate as the pivot baking samples at it; 0 (keys only) when the file's rate is
// not a positive number.
double BakingFrameRate(const FbxScene* scene) {
  const FbxGlobalSettings& settings = scene->GetGlobalSettings();
  const FbxTime::EMode mode = settings.GetTimeMode();
  const float rate = static_cast<float>(mode == FbxTime::eCustom ? settings.GetCustomFrameRate()
                                                                 : FbxTime::GetFrameRate(mode));
  return std::isfinite(rate) && rate > 0.0f ? rate : 0.0;
}

// Adds a key to the collector for each of the nine transform channels.
void (AnimImport::*const kAddKey[9])(void*, double, float) = {
    &AnimImport::AddTransKeyX,    &AnimImport::AddTransKeyY,    &AnimImport::AddTransKeyZ,
    &AnimImport::AddRotationKeyX, &AnimImport::AddRotationKeyY, &AnimImport::AddRotationKeyZ,
    &AnimImport::AddScaleKeyX,    &AnimImport::AddScaleKeyY,    &AnimImport::AddScaleKeyZ};

}  // namespace

void MyFBXImporter::ConvertPivotAnimationRec(FbxNode* node, bool isRoot) {
  if (!node) return;
  if (!isRoot) {
    node->SetRotationActive(true);
    node->SetPivotState(FbxNode::eSourcePivot, FbxNode::ePivotActive);
    node->SetPivotState(FbxNode::eDestinationPivot, FbxNode::ePivotActive);
    const FbxVector4 zero(0, 0, 0, 1);
    node->SetPostRotation(FbxNode::eDestinationPivot, zero);
    node->SetPreRotation(FbxNode::eDestinationPivot, zero);
    node->SetRotationOffset(FbxNode::eDestinationPivot, zero);
    node->SetScalingOffset(FbxNode::eDestinationPivot, zero);
    node->SetRotationPivot(FbxNode::eDestinationPivot, zero);
    node->SetScalingPivot(FbxNode::eDestinationPivot, zero);
  }
  for (int i = 0; i < node->GetChildCount(); ++i) ConvertPivotAnimationRec(node->GetChild(i), false);
}

void MyFBXImporter::EnumAnimationsWithLayers() {
  CLibraryCall call("EnumAnimationsWithLayers");
  if (call.Refused() || !scene || !scene->GetRootNode()) return;
  FBXImporterCallback* callback = _callback;

  // Baking changes the scene for good: the curves then describe each node's motion without
  // pivots, offsets or pre- and post-rotations, as the application's transforms hold it.
  FbxNode* root = scene->GetRootNode();
  ConvertPivotAnimationRec(root, true);
  root->ConvertPivotAnimationRecursive(scene->GetCurrentAnimationStack(), FbxNode::eDestinationPivot,
                                       BakingFrameRate(scene), true);

  const int stackCount = scene->GetSrcObjectCount<FbxAnimStack>();
  if (callback) callback->UpdateProgress(0.0f, QString());
  for (int i = 0; i < stackCount; ++i) {
    FbxAnimStack* stack = scene->GetSrcObject<FbxAnimStack>(i);
    const int layerCount = stack ? stack->GetMemberCount<FbxAnimLayer>() : 0;
    if (layerCount != 0 && callback) {
      int animation = 0;
      callback->CreateLayeredAnim(QString::fromUtf8(stack->GetName()), animation);
      for (int j = 0; j < layerCount; ++j) {
        FbxAnimLayer* layer = stack->GetMember<FbxAnimLayer>(j);
        if (std::strcmp(layer->GetName(), kRefPoseLayer) == 0) continue;
        AnimImport* anim = callback->AddLayerToAnim(animation, QString::fromUtf8(layer->GetName()));
        if (!anim) continue;
        // A muted layer keeps its keys but counts for nothing, as it does in the file.
        anim->SetOpacity(layer->Mute.Get() ? 0.0f : static_cast<float>(layer->Weight.Get() / 100.0));
        // The mode as its stored number: a file may hold a value outside the enumeration.
        if (layer->BlendMode.GetNumber(0) == 0.0) anim->SetAdditive();

        TimeList times;
        for (FbxNode* node : skeletonNodes)
          if (HandleOf(node)) AddNodeKeyTimes(node, layer, times);

        for (FbxNode* node : skeletonNodes) {
          void* handle = HandleOf(node);
          if (!handle) continue;
          FbxAnimCurve* curves[9];
          GetTransformCurves(node, layer, curves);
          FbxCamera* camera = node->GetCamera();
          FbxAnimCurve* fov = camera ? GetFOVAnimationCurve(camera, layer) : nullptr;
          // Each curve's key search starts where the previous time left it.
          int hints[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0}, fovHint = 0;
          for (const FbxTime& t : times) {
            const double seconds = t.GetSecondDouble();
            for (int c = 0; c < 9; ++c)
              if (curves[c]) (anim->*kAddKey[c])(handle, seconds, curves[c]->Evaluate(t, &hints[c]));
            if (fov)
              anim->AddFOVKey(handle, seconds, ConvertToPomeliaFOV(camera, fov->Evaluate(t, &fovHint)));
          }
        }
      }
    }
    if (callback)
      callback->UpdateProgress(static_cast<float>(i + 1) * 100.0f / static_cast<float>(stackCount),
                               QString());
  }
}
