#include "Kestrune/FBX_Import/AnimationReading.h"

#include <cmath>

#include "Kestrune/FBX_Import/CameraFieldOfView.h"
#include "Kestrune/fbxsdk/FbxAnimCurve.h"
#include "Kestrune/fbxsdk/FbxAnimCurveNode.h"
#include "Kestrune/fbxsdk/FbxAnimEvaluator.h"
#include "Kestrune/fbxsdk/FbxCamera.h"
#include "Kestrune/fbxsdk/FbxNode.h"

using namespace fbxsdk;

void UpdateTimeSet(FbxAnimCurve* curve, std::set<FbxTime>& times) {
  if (!curve) return;
  for (const FbxAnimCurveKey& key : curve->Keys()) times.insert(times.end(), key.GetTime());
}

void GetTransformCurves(FbxNode* node, FbxAnimLayer* layer, FbxAnimCurve* curves[9]) {
  static const char* const kComponents[3] = {FBXSDK_CURVENODE_COMPONENT_X, FBXSDK_CURVENODE_COMPONENT_Y,
                                             FBXSDK_CURVENODE_COMPONENT_Z};
  FbxPropertyT<FbxDouble3>* properties[3] = {&node->LclTranslation, &node->LclRotation, &node->LclScaling};
  for (int kind = 0; kind < 3; ++kind)
    for (int c = 0; c < 3; ++c)
      curves[3 * kind + c] = properties[kind]->GetCurve(layer, kComponents[c], false);
}

void AddNodeKeyTimes(FbxNode* node, FbxAnimLayer* layer, std::set<FbxTime>& times) {
  FbxAnimCurve* curves[9];
  GetTransformCurves(node, layer, curves);
  for (FbxAnimCurve* curve : curves) UpdateTimeSet(curve, times);
  if (FbxCamera* camera = node->GetCamera()) UpdateTimeSet(GetFOVAnimationCurve(camera, layer), times);
}

TRS GetTRS(FbxAnimEvaluator* evaluator, FbxNode* node, const FbxTime& time) {
  const FbxAMatrix& local = evaluator->GetNodeLocalTransform(node, time, FbxNode::eSourcePivot, false, false);
  TRS sample;
  sample.translation = local.GetT();
  sample.scaling = local.GetS();
  const FbxVector4& s = sample.scaling;
  if (std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]) > 0.001f) sample.rotation = local.GetR();
  return sample;
}
