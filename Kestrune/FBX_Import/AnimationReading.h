#pragma once

// Look-ups and sampling shared by the two animation readers, free of any importer state.
#include <vector>

#include "Kestrune/Kestrune/internal/TRS.h"
#include "Kestrune/fbxsdk/FbxTime.h"

namespace fbxsdk {
class FbxAMatrix;
class FbxAnimCurve;
class FbxAnimEvaluator;
class FbxAnimLayer;
class FbxNode;
}  // namespace fbxsdk

// Times in increasing order, each once.
using TimeList = std::vector<fbxsdk::FbxTime>;

// Adds the key times of `curve`, when it exists, to `times`.
void UpdateTimeSet(fbxsdk::FbxAnimCurve* curve, TimeList& times);
// Adds the times of `more` to `times`.
void MergeTimes(const TimeList& more, TimeList& times);

// The curves of the node's local translation, rotation and scaling on X, Y and Z in `layer`, in
// that order, looked up without creating any; null where there is none.
void GetTransformCurves(fbxsdk::FbxNode* node, fbxsdk::FbxAnimLayer* layer, fbxsdk::FbxAnimCurve* curves[9]);

// Adds to `times` the key times of the node's translation, rotation and scaling curves in
// `layer` and, for a camera, of its field-of-view curve (no curve is created).
void AddNodeKeyTimes(fbxsdk::FbxNode* node, fbxsdk::FbxAnimLayer* layer, TimeList& times);

// The translation, Euler rotation (degrees) and scaling of a local transform. The rotation stays
// (0, 0, 0) when the scaling vector is shorter than 0.001: a collapsed matrix has no rotation to
// recover.
TRS DecomposeLocalTransform(const fbxsdk::FbxAMatrix& local);

// The node's local transform at `time` as the evaluator blends the current stack's layers
// (source pivot set, no target applied), decomposed as above.
TRS GetTRS(fbxsdk::FbxAnimEvaluator* evaluator, fbxsdk::FbxNode* node, const fbxsdk::FbxTime& time);
