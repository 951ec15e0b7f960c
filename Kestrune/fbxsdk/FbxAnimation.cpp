/*
 * Stores animation and evaluates it by blending the layers of a stack. A property leads to one
 * curve node per layer, the node's channels lead to curves, and a curve evaluates its keys at the
 * requested time. EvaluateProperty gathers a contribution from each layer for each component and
 * hands them to BlendLayerValues. Curves keep their keys sorted by time with no two at the same
 * time; the binary searches and the time interval depend on that order. The evaluator's node
 * getters return references to two shared members, so a result lasts only until a later call that
 * writes the same member.
 */
#include <algorithm>
#include <cstring>

#include "Kestrune/fbxsdk/CurveEvaluation.h"
#include "Kestrune/fbxsdk/FbxAnimCurve.h"
#include "Kestrune/fbxsdk/FbxAnimCurveNode.h"
#include "Kestrune/fbxsdk/FbxAnimEvaluator.h"
#include "Kestrune/fbxsdk/FbxAnimLayer.h"
#include "Kestrune/fbxsdk/FbxAnimStack.h"
#include "Kestrune/fbxsdk/FbxScene.h"
#include "Kestrune/fbxsdk/LayerBlend.h"
#include "Kestrune/fbxsdk/internal/PropertyData.h"

// Animation stacks, layers, curve nodes, curves and the evaluator that blends them.
namespace fbxsdk {

FBXSDK_LAYER_OBJECT_IMPLEMENT(FbxAnimStack, FbxCollection)
FBXSDK_LAYER_OBJECT_IMPLEMENT(FbxAnimLayer, FbxCollection)
FBXSDK_LAYER_OBJECT_IMPLEMENT(FbxAnimCurveNode, FbxObject)
FBXSDK_LAYER_OBJECT_IMPLEMENT(FbxAnimCurve, FbxObject)

FbxAnimStack::FbxAnimStack(FbxManager* manager, const char* name) : FbxCollection(manager, name) {
  Description = AddStaticProperty(FbxStringDT, "Description");
  LocalStart = AddStaticProperty(FbxTimeDT, "LocalStart");
  LocalStop = AddStaticProperty(FbxTimeDT, "LocalStop");
  ReferenceStart = AddStaticProperty(FbxTimeDT, "ReferenceStart");
  ReferenceStop = AddStaticProperty(FbxTimeDT, "ReferenceStop");
}

void FbxAnimStack::SetLocalTimeSpan(const FbxTimeSpan& span) {
  LocalStart.Set(span.GetStart());
  LocalStop.Set(span.GetStop());
}

FbxTimeSpan FbxAnimStack::GetLocalTimeSpan() const {
  return FbxTimeSpan(LocalStart.Get(), LocalStop.Get());
}

void FbxAnimStack::SetReferenceTimeSpan(const FbxTimeSpan& span) {
  ReferenceStart.Set(span.GetStart());
  ReferenceStop.Set(span.GetStop());
}

FbxTimeSpan FbxAnimStack::GetReferenceTimeSpan() const {
  return FbxTimeSpan(ReferenceStart.Get(), ReferenceStop.Get());
}

FbxAnimLayer::FbxAnimLayer(FbxManager* manager, const char* name) : FbxCollection(manager, name) {
  Weight = AddStaticProperty(FbxNumberDT, "Weight", true);
  // Weights are percentages here; EvaluateProperty divides by 100, so this default is a full
  // weight of 1.0.
  Weight.Set(100.0);
  Mute = AddStaticProperty(FbxBoolDT, "Mute");
  Solo = AddStaticProperty(FbxBoolDT, "Solo");
  Lock = AddStaticProperty(FbxBoolDT, "Lock");
  Color = AddStaticProperty(FbxColorRGBDT, "Color");
  Color.Set(FbxDouble3(0.8, 0.8, 0.8));
  // The count, 3, matches the number of EBlendMode values; keep both in step, and likewise the 2
  // of each accumulation mode below.
  BlendMode = AddStaticEnumProperty("BlendMode", 3);
  BlendMode.Set(eBlendAdditive);
  RotationAccumulationMode = AddStaticEnumProperty("RotationAccumulationMode", 2);
  ScaleAccumulationMode = AddStaticEnumProperty("ScaleAccumulationMode", 2);
}

FbxAnimCurveNode::FbxAnimCurveNode(FbxManager* manager, const char* name) : FbxObject(manager, name) {}

// A channel is simply a property of the curve node, so its index is its position among the node's
// properties. A null or already used name is refused, which keeps lookup by name unambiguous.
bool FbxAnimCurveNode::AddChannel(const char* name, double value) {
  if (!name || GetChannelIndex(name) >= 0) return false;
  FbxProperty p = FbxProperty::Create(this, FbxNumberDT, name, false);
  p.ModifyFlag(FbxPropertyFlags::eAnimatable, true);
  p.SetNumber(0, value);
  return true;
}

unsigned int FbxAnimCurveNode::GetChannelsCount() const {
  // Counts every property of the node, so a property added for another purpose would also count as
  // a channel.
  return static_cast<unsigned int>(GetPropertyCount());
}

int FbxAnimCurveNode::GetChannelIndex(const char* name) const {
  // A null name matches nothing and gives -1, as an unknown name does.
  for (int i = 0; i < GetPropertyCount(); ++i)
    if (name && GetPropertyAt(i).Data()->name == name) return i;
  return -1;
}

FbxString FbxAnimCurveNode::GetChannelName(int channel) const {
  return GetPropertyAt(channel).GetName();
}

double FbxAnimCurveNode::GetChannelValue(int channel, double fallback) const {
  FbxProperty p = GetPropertyAt(channel);
  return p.IsValid() ? p.GetNumber(0) : fallback;
}

bool FbxAnimCurveNode::SetChannelValue(int channel, double value) {
  FbxProperty p = GetPropertyAt(channel);
  if (!p.IsValid()) return false;
  p.SetNumber(0, value);
  return true;
}

FbxProperty FbxAnimCurveNode::GetChannel(int channel) const {
  return GetPropertyAt(channel);
}

bool FbxAnimCurveNode::ConnectToChannel(FbxAnimCurve* curve, unsigned int channel) {
  FbxProperty p = GetPropertyAt(static_cast<int>(channel));
  // The checks run left to right, so no connection is attempted with a null curve or an invalid
  // channel.
  return curve && p.IsValid() && p.ConnectSrcObject(curve);
}

int FbxAnimCurveNode::GetCurveCount(unsigned int channel) const {
  return GetPropertyAt(static_cast<int>(channel)).GetSrcObjectCount<FbxAnimCurve>();
}

FbxAnimCurve* FbxAnimCurveNode::GetCurve(unsigned int channel, unsigned int index) const {
  return GetPropertyAt(static_cast<int>(channel)).GetSrcObject<FbxAnimCurve>(static_cast<int>(index));
}

// A connected curve is enough, even one without keys, although such a curve does not affect the
// evaluated value.
bool FbxAnimCurveNode::IsAnimated() const {
  for (unsigned int c = 0; c < GetChannelsCount(); ++c)
    if (GetCurveCount(c) > 0) return true;
  return false;
}

FbxAnimCurve::FbxAnimCurve(FbxManager* manager, const char* name) : FbxObject(manager, name) {}

namespace {
// Compares a key with a bare time, the form std::lower_bound needs to search the keys without
// building a temporary key.
bool TimeLess(const FbxAnimCurveKey& k, FbxTime t) {
  return k.GetTime() < t;
}
}  // namespace

// Finds or creates the key at a time. An existing key is left as it is and its index returned, so
// adding twice at one time makes no duplicate. lastIndex is written only when a key is inserted;
// the return value is right in both cases.
int FbxAnimCurve::KeyAdd(FbxTime time, int* lastIndex) {
  auto it = std::lower_bound(mKeys.begin(), mKeys.end(), time, TimeLess);
  if (it != mKeys.end() && it->GetTime() == time) return static_cast<int>(it - mKeys.begin());
  // Evaluated before the insertion, so the new key takes the value the curve already had at this
  // time, or the curve's default value if it has no keys.
  FbxAnimCurveKey key(time, Evaluate(time));
  // The insertion may reallocate the vector, so the iterator is taken anew before the index is
  // computed. Keys behind it move up by one index.
  it = mKeys.insert(it, key);
  const int index = static_cast<int>(it - mKeys.begin());
  if (lastIndex) *lastIndex = index;
  return index;
}

int FbxAnimCurve::KeyAdd(FbxTime time, const FbxAnimCurveKey& key, int* lastIndex) {
  const int index = KeyAdd(time, lastIndex);
  mKeys[index] = key;
  // The given key may carry a different time; restoring the requested one keeps the keys sorted.
  mKeys[index].SetTime(time);
  return index;
}

bool FbxAnimCurve::KeyRemove(int index) {
  if (index < 0 || index >= KeyGetCount()) return false;
  mKeys.erase(mKeys.begin() + index);
  return true;
}

// Replaces a key and restores the time order if needed. With keys at 1, 2 and 3 s, setting key 0
// to 2.5 s removes it and inserts it between the others, at index 1. Setting it to 3 s instead
// overwrites the key already there, leaving two keys. After such a move, the caller's index may
// refer to another key or be past the end.
void FbxAnimCurve::KeySet(int index, FbxTime time, float value,
                          FbxAnimCurveDef::EInterpolationType interpolation,
                          FbxAnimCurveDef::ETangentMode tangentMode, float data0, float data1,
                          FbxAnimCurveDef::EWeightedMode weightedMode, float weight0, float weight1,
                          float velocity0, float velocity1) {
  if (index < 0 || index >= KeyGetCount()) return;
  mKeys[index].Set(time, value, interpolation, tangentMode, data0, data1, weightedMode, weight0, weight1,
                   velocity0, velocity1);
  // A time change that breaks the order moves the key to its place.
  const bool before = index > 0 && mKeys[index - 1].GetTime() >= time;
  // Equal times count as out of order as well, since two keys must not share a time.
  const bool after = index + 1 < KeyGetCount() && mKeys[index + 1].GetTime() <= time;
  if (before || after) {
    // Copied first, because the erase below shifts later keys over this slot or destroys it.
    FbxAnimCurveKey key = mKeys[index];
    mKeys.erase(mKeys.begin() + index);
    auto it = std::lower_bound(mKeys.begin(), mKeys.end(), time, TimeLess);
    if (it != mKeys.end() && it->GetTime() == time)
      *it = key;
    else
      mKeys.insert(it, key);
  }
}

// Returns a copy, so changes to it do not reach the curve. An index out of range gives a default
// key with value 0 and cubic interpolation, and the single getters built on this method inherit
// that behaviour.
FbxAnimCurveKey FbxAnimCurve::KeyGet(int index) const {
  return index >= 0 && index < KeyGetCount() ? mKeys[index] : FbxAnimCurveKey();
}

FbxTime FbxAnimCurve::KeyGetTime(int index) const {
  return KeyGet(index).GetTime();
}
float FbxAnimCurve::KeyGetValue(int index) const {
  return KeyGet(index).GetValue();
}

void FbxAnimCurve::KeySetValue(int index, float value) {
  if (index >= 0 && index < KeyGetCount()) mKeys[index].SetValue(value);
}

FbxAnimCurveDef::EInterpolationType FbxAnimCurve::KeyGetInterpolation(int index) const {
  return KeyGet(index).GetInterpolation();
}

void FbxAnimCurve::KeySetInterpolation(int index, FbxAnimCurveDef::EInterpolationType interpolation) {
  if (index >= 0 && index < KeyGetCount()) mKeys[index].SetInterpolation(interpolation);
}

FbxAnimCurveDef::ETangentMode FbxAnimCurve::KeyGetTangentMode(int index) const {
  return KeyGet(index).GetTangentMode();
}

void FbxAnimCurve::KeySetTangentMode(int index, FbxAnimCurveDef::ETangentMode mode) {
  if (index >= 0 && index < KeyGetCount()) mKeys[index].SetTangentMode(mode);
}

float FbxAnimCurve::KeyGetLeftDerivative(int index) const {
  return static_cast<float>(KeyLeftDerivative(mKeys.data(), KeyGetCount(), index));
}

float FbxAnimCurve::KeyGetRightDerivative(int index) const {
  return static_cast<float>(KeyRightDerivative(mKeys.data(), KeyGetCount(), index));
}

float FbxAnimCurve::Evaluate(FbxTime time, int* lastIndex) const {
  // An empty curve answers with its default value and leaves lastIndex untouched.
  if (mKeys.empty()) return static_cast<float>(mDefault);
  return static_cast<float>(EvaluateCurveKeys(mKeys.data(), KeyGetCount(), time, lastIndex));
}

bool FbxAnimCurve::GetTimeInterval(FbxTimeSpan& span) const {
  if (mKeys.empty()) return false;
  // First and last key bound the interval only because the keys are sorted. An empty curve returns
  // false above and leaves span as it was.
  span.Set(mKeys.front().GetTime(), mKeys.back().GetTime());
  return true;
}

// Starts from the static values, collects what each layer contributes, then blends component by
// component. The contributions are indexed by component first and layer second, so each
// component's layers lie next to each other as BlendLayerValues receives them.
int FbxAnimEvaluator::EvaluateProperty(const FbxProperty& property, const FbxTime& time,
                                       double out[4]) const {
  const int components = property.GetComponentCount();
  // All four slots are filled before any early return, so the caller gets the static values when
  // nothing animates the property.
  for (int c = 0; c < 4; ++c) out[c] = property.GetNumber(c);
  if (components == 0 || time == FBXSDK_TIME_INFINITE || property.GetSrcObjectCount<FbxAnimCurveNode>() == 0)
    return components;
  FbxAnimStack* stack = mScene ? mScene->GetCurrentAnimationStack() : nullptr;
  if (!stack) return components;
  const int layerCount = stack->GetMemberCount<FbxAnimLayer>();
  if (layerCount == 0) return components;
  // The choice rests on the name of the data type, not of the property, so a property created with
  // another type blends additively even if it holds a scale.
  const bool multiplicative = std::strcmp(property.GetPropertyDataType().GetName(), "Lcl Scaling") == 0;
  // Up to eight layers fit in these arrays and need no heap allocation; stacks with more use the
  // vectors, which must outlive the pointers in contributions.
  FbxLayerContribution stackLayers[4][8];
  std::vector<FbxLayerContribution> heap[4];
  FbxLayerContribution* contributions[4];
  for (int c = 0; c < components; ++c) {
    if (layerCount <= 8) {
      contributions[c] = stackLayers[c];
    } else {
      heap[c].resize(layerCount);
      contributions[c] = heap[c].data();
    }
  }
  FbxProperty p = property;
  for (int l = 0; l < layerCount; ++l) {
    FbxAnimLayer* layer = stack->GetMember<FbxAnimLayer>(l);
    FbxAnimCurveNode* node = p.GetCurveNode(layer, false);
    for (int c = 0; c < components; ++c) {
      FbxLayerContribution& contribution = contributions[c][l];
      // Resets the entry before the node is checked, so a layer that does not animate this
      // property leaves a default contribution and never sets present.
      contribution = FbxLayerContribution();
      if (!node) continue;
      // A node with too few channels drives the remaining components from its first one. With a
      // single channel, X, Y and Z all read channel 0; with three, each reads its own.
      const int channel = static_cast<int>(node->GetChannelsCount()) > c ? c : 0;
      FbxAnimCurve* curve = node->GetCurve(static_cast<unsigned int>(channel));
      contribution.present = true;
      // A curve without keys says nothing: the channel's value stands, as without a curve.
      contribution.value =
          curve && curve->KeyGetCount() > 0 ? curve->Evaluate(time) : node->GetChannelValue(channel, out[c]);
      // Turns the percentage into a fraction, for example 50 into 0.5.
      contribution.weight = layer->Weight.Get() / 100.0;
      contribution.blendMode = layer->BlendMode.Get();
      contribution.muted = layer->Mute.Get();
    }
  }
  // Blending waits until all layers are gathered, because out[c] still has to hold the static
  // value as the fallback above. Here it goes in as the starting value and is replaced by the
  // result.
  for (int c = 0; c < components; ++c)
    out[c] = BlendLayerValues(out[c], contributions[c], layerCount, multiplicative);
  return components;
}

// The returned reference points to mMatrix, which the global variant also writes. Copy a local
// matrix before asking for a global one, or both references will show the latter. A null node
// gives a default matrix.
FbxAMatrix& FbxAnimEvaluator::GetNodeLocalTransform(FbxNode* node, const FbxTime& time,
                                                    FbxNode::EPivotSet set, bool applyTarget,
                                                    bool forceEval) {
  mMatrix = node ? node->EvaluateLocalTransform(time, set, applyTarget, forceEval) : FbxAMatrix();
  return mMatrix;
}

FbxAMatrix& FbxAnimEvaluator::GetNodeGlobalTransform(FbxNode* node, const FbxTime& time,
                                                     FbxNode::EPivotSet set, bool applyTarget,
                                                     bool forceEval) {
  mMatrix = node ? node->EvaluateGlobalTransform(time, set, applyTarget, forceEval) : FbxAMatrix();
  return mMatrix;
}

// The translation, rotation and scaling getters share mVector, so a reference kept from one of
// them changes with the next call to another. Copy the value to keep it.
FbxVector4& FbxAnimEvaluator::GetNodeLocalTranslation(FbxNode* node, const FbxTime& time) {
  mVector = node ? FbxVector4(node->LclTranslation.EvaluateValue(time)) : FbxVector4();
  return mVector;
}

FbxVector4& FbxAnimEvaluator::GetNodeLocalRotation(FbxNode* node, const FbxTime& time) {
  mVector = node ? FbxVector4(node->LclRotation.EvaluateValue(time)) : FbxVector4();
  return mVector;
}

FbxVector4& FbxAnimEvaluator::GetNodeLocalScaling(FbxNode* node, const FbxTime& time) {
  mVector = node ? FbxVector4(node->LclScaling.EvaluateValue(time)) : FbxVector4();
  return mVector;
}

}  // namespace fbxsdk
