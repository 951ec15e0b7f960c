/*
 * Gathers the times at which a node's animation has keys and samples its local transform at a
 * given time. AddNodeKeyTimes fetches the node's curves and passes each through UpdateTimeSet,
 * which merges its key times into one caller-owned list. That list must already be strictly
 * increasing, because the merge walks it once and never sorts it. GetTRS works apart from the
 * list.
 */
#include "Kestrune/FBX_Import/AnimationReading.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "Kestrune/FBX_Import/CameraFieldOfView.h"
#include "Kestrune/fbxsdk/FbxAnimCurve.h"
#include "Kestrune/fbxsdk/FbxAnimCurveNode.h"
#include "Kestrune/fbxsdk/FbxAnimEvaluator.h"
#include "Kestrune/fbxsdk/FbxCamera.h"
#include "Kestrune/fbxsdk/FbxNode.h"

using namespace fbxsdk;

namespace {

// Adds the strictly increasing times first .. last to `times`, keeping each time once. The curves
// of one node mostly share their times, so the common case of no new time costs one comparison
// each.
template <class Iterator, class TimeOf>
void MergeSorted(Iterator first, Iterator last, TimeOf timeOf, TimeList& times) {
  if (first == last) return;
  if (times.empty()) {
    for (; first != last; ++first) times.push_back(timeOf(*first));
    return;
  }
  TimeList merged;
  merged.reserve(times.size() + static_cast<size_t>(std::distance(first, last)));
  // With times 0, 10, 20 and new times 10, 15, the loop writes 0, 10, 15 and the tail insert adds
  // 20.
  auto known = times.begin();
  for (; first != last; ++first) {
    const FbxTime t = timeOf(*first);
    while (known != times.end() && *known < t) merged.push_back(*known++);
    if (known != times.end() && *known == t) ++known;
    merged.push_back(t);
  }
  merged.insert(merged.end(), known, times.end());
  // The merged list holds every old time, so equal sizes mean nothing new and the old list can
  // stay.
  if (merged.size() != times.size()) times.swap(merged);
}

}  // namespace

void UpdateTimeSet(FbxAnimCurve* curve, TimeList& times) {
  if (!curve) return;
  const std::vector<FbxAnimCurveKey>& keys = curve->Keys();
  const auto timeOf = [](const FbxAnimCurveKey& key) { return key.GetTime(); };
  // Keys go forward in time, each time once, as the reader and the curve's own edits keep them;
  // keys put out of order through Keys() are sorted first.
  const bool increasing = std::adjacent_find(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
                            // Negating the comparison also catches equal neighbours, which would
                            // otherwise enter the list twice.
                            return !(a.GetTime() < b.GetTime());
                          }) == keys.end();
  if (increasing) return MergeSorted(keys.begin(), keys.end(), timeOf, times);
  TimeList sorted;
  sorted.reserve(keys.size());
  for (const FbxAnimCurveKey& key : keys) sorted.push_back(key.GetTime());
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  MergeTimes(sorted, times);
}

void MergeTimes(const TimeList& more, TimeList& times) {
  MergeSorted(
      more.begin(), more.end(), [](FbxTime t) { return t; }, times);
}

void GetTransformCurves(FbxNode* node, FbxAnimLayer* layer, FbxAnimCurve* curves[9]) {
  static const char* const kComponents[3] = {FBXSDK_CURVENODE_COMPONENT_X, FBXSDK_CURVENODE_COMPONENT_Y,
                                             FBXSDK_CURVENODE_COMPONENT_Z};
  // This order fixes the slots: rotation on Y is kind 1, component 1, so curves[4].
  FbxPropertyT<FbxDouble3>* properties[3] = {&node->LclTranslation, &node->LclRotation, &node->LclScaling};
  for (int kind = 0; kind < 3; ++kind)
    for (int c = 0; c < 3; ++c)
      curves[3 * kind + c] = properties[kind]->GetCurve(layer, kComponents[c], false);
}

void AddNodeKeyTimes(FbxNode* node, FbxAnimLayer* layer, TimeList& times) {
  FbxAnimCurve* curves[9];
  GetTransformCurves(node, layer, curves);
  for (FbxAnimCurve* curve : curves) UpdateTimeSet(curve, times);
  // A camera without such a curve yields null, which UpdateTimeSet skips.
  if (FbxCamera* camera = node->GetCamera()) UpdateTimeSet(GetFOVAnimationCurve(camera, layer), times);
}

TRS DecomposeLocalTransform(const FbxAMatrix& local) {
  TRS sample;
  sample.translation = local.GetT();
  sample.scaling = local.GetS();
  const FbxVector4& s = sample.scaling;
  // The test is on the length of the whole vector, so scaling (0, 0, 1) still reads a rotation,
  // while 0.0005 on each axis (length about 0.00087) does not.
  if (std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]) > 0.001f) sample.rotation = local.GetR();
  return sample;
}

TRS GetTRS(FbxAnimEvaluator* evaluator, FbxNode* node, const FbxTime& time) {
  return DecomposeLocalTransform(
      evaluator->GetNodeLocalTransform(node, time, FbxNode::eSourcePivot, false, false));
}
