/*
 * Implements the property handle, a pointer to a record that lives in the owning object's property
 * store, so handles to one record see the same values. An empty handle reads as zero, empty or
 * null and ignores writes. Connections are entered in the record and in the connected object.
 * Animation hangs on them: a property leads to a curve node for a layer, the node's channels lead
 * to curves, and EvaluateNumbers passes the work to the scene's evaluator.
 */
#include "Kestrune/fbxsdk/FbxProperty.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Kestrune/fbxsdk/FbxAnimCurve.h"
#include "Kestrune/fbxsdk/FbxAnimCurveNode.h"
#include "Kestrune/fbxsdk/FbxAnimEvaluator.h"
#include "Kestrune/fbxsdk/FbxAnimLayer.h"
#include "Kestrune/fbxsdk/FbxObject.h"
#include "Kestrune/fbxsdk/FbxScene.h"
#include "Kestrune/fbxsdk/internal/PropertyData.h"

namespace fbxsdk {
namespace {
// GetText returns a reference, so an empty handle needs a string that outlives the call.
const std::string kEmptyText;
}

FbxProperty FbxProperty::Create(FbxObject* object, const FbxDataType& type, const char* name,
                                bool checkForDuplicate) {
  if (!object || !name) return FbxProperty();
  if (checkForDuplicate) {
    // An existing property is returned as it is, even if its type differs from the requested one.
    FbxProperty existing = object->FindProperty(name);
    if (existing.IsValid()) return existing;
  }
  FbxPropertyData& p = object->PropertyStore().emplace_back();
  p.name = name;
  p.type = type;
  p.owner = object;
  return FbxProperty(&p);
}

FbxString FbxProperty::GetName() const {
  return mData ? FbxString(mData->name) : FbxString();
}
const char* FbxProperty::GetNameAsCStr() const {
  return mData ? mData->name.c_str() : "";
}
FbxDataType FbxProperty::GetPropertyDataType() const {
  return mData ? mData->type : FbxUndefinedDT;
}
FbxObject* FbxProperty::GetFbxObject() const {
  return mData ? mData->owner : nullptr;
}

bool FbxProperty::GetFlag(FbxPropertyFlags::EFlags flag) const {
  return mData && (mData->flags & flag) != 0;
}

void FbxProperty::ModifyFlag(FbxPropertyFlags::EFlags flag, bool value) {
  if (!mData) return;
  if (value)
    mData->flags |= flag;
  else
    mData->flags &= ~flag;
}

// Limits act on later SetNumber calls; numbers already stored are not adjusted.
void FbxProperty::SetMinLimit(double value) {
  if (!mData) return;
  mData->hasMin = true;
  mData->minLimit = value;
}

void FbxProperty::SetMaxLimit(double value) {
  if (!mData) return;
  mData->hasMax = true;
  mData->maxLimit = value;
}

bool FbxProperty::HasMinLimit() const {
  return mData && mData->hasMin;
}
bool FbxProperty::HasMaxLimit() const {
  return mData && mData->hasMax;
}
double FbxProperty::GetMinLimit() const {
  return mData ? mData->minLimit : 0.0;
}
double FbxProperty::GetMaxLimit() const {
  return mData ? mData->maxLimit : 0.0;
}

bool FbxProperty::IsEnumValueInRange(double value) const {
  if (!(value == std::trunc(value))) return false;  // fractions, infinities and NaN
  // A missing limit falls back to the range of int, so 3e9 is refused even without limits.
  const double lowest = mData && mData->hasMin ? mData->minLimit : std::numeric_limits<int>::min();
  const double highest = mData && mData->hasMax ? mData->maxLimit : std::numeric_limits<int>::max();
  return value >= lowest && value <= highest;
}

// Takes the value itself, else the stored number, else the lower limit, else 0. With limits 0 to 2
// and 1 stored, 7 gives 1.
double FbxProperty::EnumNumber(double value) const {
  if (IsEnumValueInRange(value)) return value;
  if (IsEnumValueInRange(GetNumber(0))) return GetNumber(0);
  return mData && mData->hasMin && IsEnumValueInRange(mData->minLimit) ? mData->minLimit : 0.0;
}

double FbxProperty::GetNumber(int i) const {
  return mData && i >= 0 && i < 4 ? mData->numbers[i] : 0.0;
}

void FbxProperty::SetNumber(int i, double value) {
  if (!mData || i < 0 || i >= 4) return;
  // The upper limit is applied last, so it wins if the two cross. With limits 0 to 2, 5 is stored
  // as 2.
  if (mData->hasMin) value = std::max(value, mData->minLimit);
  if (mData->hasMax) value = std::min(value, mData->maxLimit);
  mData->numbers[i] = value;
}

long long FbxProperty::GetLongLong() const {
  return mData ? mData->integer : 0;
}

void FbxProperty::SetLongLong(long long value) {
  if (mData) mData->integer = value;
}

const std::string& FbxProperty::GetText() const {
  return mData ? mData->text : kEmptyText;
}

void FbxProperty::SetText(const std::string& value) {
  if (mData) mData->text = value;
}

int FbxProperty::GetComponentCount() const {
  return mData ? ComponentCountOf(mData->type.GetType()) : 0;
}

bool FbxProperty::ConnectSrcObject(FbxObject* object) {
  if (!mData || !object || IsConnectedSrcObject(object)) return false;
  // Both lists change together: when the object is destroyed, its CutConnections finds this record
  // through the object's own list.
  mData->sources.push_back(object);
  object->DstPropertyList().push_back(mData);
  return true;
}

bool FbxProperty::DisconnectSrcObject(FbxObject* object) {
  if (!mData || !object) return false;
  auto it = std::find(mData->sources.begin(), mData->sources.end(), object);
  if (it == mData->sources.end()) return false;
  mData->sources.erase(it);
  auto& list = object->DstPropertyList();
  // The result of the search is used unchecked; it relies on ConnectSrcObject having entered the
  // record here along with the object in sources.
  list.erase(std::find(list.begin(), list.end(), mData));
  return true;
}

bool FbxProperty::IsConnectedSrcObject(const FbxObject* object) const {
  return mData && std::find(mData->sources.begin(), mData->sources.end(), object) != mData->sources.end();
}

int FbxProperty::GetSrcObjectCount() const {
  return mData ? static_cast<int>(mData->sources.size()) : 0;
}

FbxObject* FbxProperty::GetSrcObject(int index) const {
  return mData && index >= 0 && index < GetSrcObjectCount() ? mData->sources[index] : nullptr;
}

int FbxProperty::GetSrcObjectCount(const FbxClassId& classId) const {
  if (!mData) return 0;
  return static_cast<int>(std::count_if(mData->sources.begin(), mData->sources.end(),
                                        [&](const FbxObject* o) { return o->GetClassId().Is(classId); }));
}

FbxObject* FbxProperty::GetSrcObject(const FbxClassId& classId, int index) const {
  if (!mData) return nullptr;
  // && skips the decrement for other classes, so the index counts matches alone: 1 returns the
  // second match.
  for (FbxObject* o : mData->sources)
    if (o->GetClassId().Is(classId) && index-- == 0) return o;
  return nullptr;
}

FbxAnimCurveNode* FbxProperty::GetCurveNode(FbxAnimLayer* layer, bool create) {
  if (!mData || !layer) return nullptr;
  for (FbxObject* o : mData->sources) {
    // A property can have curve nodes on several layers, so being a source is not enough; the node
    // must also be a member of this layer.
    if (o->GetClassId().Is(FbxAnimCurveNode::ClassId) && layer->IsMember(o))
      return static_cast<FbxAnimCurveNode*>(o);
  }
  if (!create) return nullptr;
  const int components = GetComponentCount();
  // Tested before anything is created, so a type without components leaves no stray node.
  if (components == 0) return nullptr;
  const char* nodeName = mData->name.c_str();
  if (mData->name == "Lcl Translation") nodeName = "T";
  if (mData->name == "Lcl Rotation") nodeName = "R";
  if (mData->name == "Lcl Scaling") nodeName = "S";
  // With a scene as container, the new node is registered there and shares the scene's lifetime;
  // otherwise it belongs to the manager alone.
  FbxObject* container = layer->GetScene() ? static_cast<FbxObject*>(layer->GetScene()) : nullptr;
  FbxAnimCurveNode* node = container ? FbxAnimCurveNode::Create(container, nodeName)
                                     : FbxAnimCurveNode::Create(layer->GetFbxManager(), nodeName);
  static const char* kComponents[] = {"X", "Y", "Z", "W"};
  // Channels start from the property's current numbers. A single channel is named after the
  // property, several are named X, Y, Z and W.
  if (components == 1) {
    node->AddChannel(mData->name.c_str(), mData->numbers[0]);
  } else {
    for (int c = 0; c < components; ++c) node->AddChannel(kComponents[c], mData->numbers[c]);
  }
  // Both links are needed: the search above wants a source of this property that is also a member
  // of the layer, and without either the next call with `create` would make another node.
  layer->AddMember(node);
  ConnectSrcObject(node);
  return node;
}

FbxAnimCurve* FbxProperty::GetCurve(FbxAnimLayer* layer, bool create) {
  return GetCurve(layer, nullptr, create);
}

// Goes from the property to its curve node, then to a channel, the first one if no component is
// named. `create` covers both the node and the curve.
FbxAnimCurve* FbxProperty::GetCurve(FbxAnimLayer* layer, const char* component, bool create) {
  FbxAnimCurveNode* node = GetCurveNode(layer, create);
  if (!node) return nullptr;
  const int channel = component ? node->GetChannelIndex(component) : 0;
  if (channel < 0 || channel >= static_cast<int>(node->GetChannelsCount())) return nullptr;
  FbxAnimCurve* curve = node->GetCurve(static_cast<unsigned int>(channel));
  if (curve || !create) return curve;
  curve = node->GetScene() ? FbxAnimCurve::Create(node->GetScene(), "")
                           : FbxAnimCurve::Create(node->GetFbxManager(), "");
  node->ConnectToChannel(curve, static_cast<unsigned int>(channel));
  return curve;
}

// A null layer asks about any layer. A connected curve node is enough; its curves and keys are not
// examined.
bool FbxProperty::IsAnimated(FbxAnimLayer* layer) const {
  if (!mData) return false;
  for (FbxObject* o : mData->sources) {
    if (!o->GetClassId().Is(FbxAnimCurveNode::ClassId)) continue;
    if (!layer || layer->IsMember(o)) return true;
  }
  return false;
}

int FbxProperty::EvaluateNumbers(const FbxTime& time, double out[4]) const {
  // Fills the four slots first, so `out` is set on the early returns too. Without a scene, or at
  // FBXSDK_TIME_INFINITE, these stored numbers are the result.
  for (int c = 0; c < 4; ++c) out[c] = GetNumber(c);
  if (!mData) return 0;
  FbxScene* scene = mData->owner ? mData->owner->GetScene() : nullptr;
  if (!scene || time == FBXSDK_TIME_INFINITE) return GetComponentCount();
  return scene->GetAnimationEvaluator()->EvaluateProperty(*this, time, out);
}

}  // namespace fbxsdk
