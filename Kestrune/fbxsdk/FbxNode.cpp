/*
 * Implements the scene tree node on top of object connections: children, attributes and materials
 * are all source objects of the node, told apart by class, and the parent is a destination object.
 * Transform evaluation gathers the animated translation, rotation and scaling with the pivots of
 * one set into an FbxLocalTransformInput, which the functions of TransformMath turn into a matrix.
 * Global evaluation climbs the parents and combines downwards. Results are held in the node, so
 * the returned references last only until the next evaluation.
 */
#include "Kestrune/fbxsdk/FbxNode.h"

#include <cstring>

#include "Kestrune/fbxsdk/FbxCamera.h"
#include "Kestrune/fbxsdk/FbxGeometry.h"
#include "Kestrune/fbxsdk/FbxMarker.h"
#include "Kestrune/fbxsdk/FbxMesh.h"
#include "Kestrune/fbxsdk/FbxNull.h"
#include "Kestrune/fbxsdk/FbxPose.h"
#include "Kestrune/fbxsdk/FbxScene.h"
#include "Kestrune/fbxsdk/FbxSkeleton.h"
#include "Kestrune/fbxsdk/FbxSurfaceMaterial.h"

namespace fbxsdk {

FBXSDK_LAYER_OBJECT_IMPLEMENT(FbxNode, FbxObject)

FbxNode::FbxNode(FbxManager* manager, const char* name) : FbxObject(manager, name) {
  LclTranslation = AddStaticProperty(FbxLocalTranslationDT, "Lcl Translation", true);
  LclRotation = AddStaticProperty(FbxLocalRotationDT, "Lcl Rotation", true);
  LclScaling = AddStaticProperty(FbxLocalScalingDT, "Lcl Scaling", true);
  // Scaling needs a neutral value of one on each axis; the geometric scaling below gets the same.
  LclScaling.Set(FbxDouble3(1, 1, 1));
  Visibility = AddStaticProperty(FbxVisibilityDT, "Visibility", true);
  Visibility.Set(1.0);
  VisibilityInheritance = AddStaticProperty(FbxVisibilityInheritanceDT, "Visibility Inheritance");
  VisibilityInheritance.Set(true);
  Show = AddStaticProperty(FbxBoolDT, "Show");
  Show.Set(true);
  RotationOffset = AddStaticProperty(FbxDouble3DT, "RotationOffset");
  RotationPivot = AddStaticProperty(FbxDouble3DT, "RotationPivot");
  ScalingOffset = AddStaticProperty(FbxDouble3DT, "ScalingOffset");
  ScalingPivot = AddStaticProperty(FbxDouble3DT, "ScalingPivot");
  RotationOrder = AddStaticEnumProperty("RotationOrder", 7);
  RotationActive = AddStaticProperty(FbxBoolDT, "RotationActive");
  PreRotation = AddStaticProperty(FbxDouble3DT, "PreRotation");
  PostRotation = AddStaticProperty(FbxDouble3DT, "PostRotation");
  InheritType = AddStaticEnumProperty("InheritType", 3);
  GeometricTranslation = AddStaticProperty(FbxDouble3DT, "GeometricTranslation");
  GeometricRotation = AddStaticProperty(FbxDouble3DT, "GeometricRotation");
  GeometricScaling = AddStaticProperty(FbxDouble3DT, "GeometricScaling");
  GeometricScaling.Set(FbxDouble3(1, 1, 1));
  DefaultAttributeIndex = AddStaticProperty(FbxIntDT, "DefaultAttributeIndex");
  DefaultAttributeIndex.Set(-1);
  LookAtProperty = AddStaticProperty(FbxReferenceDT, "LookAtProperty");
}

void FbxNode::Destroy(bool recursive) {
  // Poses are told first, while the node is still whole and connected to its scene; a node without
  // a scene skips this.
  if (FbxScene* scene = GetScene()) {
    for (int i = 0; i < scene->GetSrcObjectCount<FbxPose>(); ++i)
      scene->GetSrcObject<FbxPose>(i)->ForgetNode(this);
  }
  FbxObject::Destroy(recursive);
}

// Takes the first destination node as the parent, which relies on a node having one parent at a
// time; AddChild keeps to that by disconnecting the old one.
FbxNode* FbxNode::GetParent() const {
  return GetDstObject<FbxNode>(0);
}

bool FbxNode::AddChild(FbxNode* child) {
  if (!child || child == this) return false;
  // Climbs from this node to the root; meeting the child on the way means the link would close a
  // loop, and the recursive walks over children or parents would then never end.
  for (const FbxNode* a = this; a; a = a->GetParent())
    if (a == child) return false;
  // Runs only after the checks, so a refused child keeps its former parent.
  if (FbxNode* old = child->GetParent()) old->DisconnectSrcObject(child);
  return ConnectSrcObject(child);
}

FbxNode* FbxNode::RemoveChild(FbxNode* child) {
  return DisconnectSrcObject(child) ? child : nullptr;
}

// The recursive count adds each child's own subtree to the direct children: a node with two
// children, one of which has three leaves, gives 2 + 3 + 0 = 5. The node itself is not counted.
int FbxNode::GetChildCount(bool recursive) const {
  const int direct = GetSrcObjectCount<FbxNode>();
  if (!recursive) return direct;
  int total = direct;
  for (int i = 0; i < direct; ++i) total += GetChild(i)->GetChildCount(true);
  return total;
}

FbxNode* FbxNode::GetChild(int index) const {
  return GetSrcObject<FbxNode>(index);
}

// All direct children are compared before any of them is searched, so a direct child wins over a
// deeper node of the same name. Below that, the subtrees are searched one after another: a deep
// match under the first child comes before a shallower one under the second.
FbxNode* FbxNode::FindChild(const char* name, bool recursive) const {
  if (!name) return nullptr;
  const int count = GetChildCount();
  for (int i = 0; i < count; ++i)
    if (GetChild(i)->Name() == name) return GetChild(i);
  if (recursive) {
    for (int i = 0; i < count; ++i)
      if (FbxNode* n = GetChild(i)->FindChild(name, true)) return n;
  }
  return nullptr;
}

// The former attributes are disconnected, not deleted, and only the first is returned. Null just
// clears them.
FbxNodeAttribute* FbxNode::SetNodeAttribute(FbxNodeAttribute* attribute) {
  FbxNodeAttribute* former = GetNodeAttribute();
  while (FbxNodeAttribute* a = GetSrcObject<FbxNodeAttribute>(0)) DisconnectSrcObject(a);
  if (attribute) ConnectSrcObject(attribute);
  return former;
}

bool FbxNode::AddNodeAttribute(FbxNodeAttribute* attribute) {
  return ConnectSrcObject(attribute);
}

FbxNodeAttribute* FbxNode::GetNodeAttribute() const {
  return GetSrcObject<FbxNodeAttribute>(0);
}

int FbxNode::GetNodeAttributeCount() const {
  return GetSrcObjectCount<FbxNodeAttribute>();
}

FbxNodeAttribute* FbxNode::GetNodeAttributeByIndex(int index) const {
  return GetSrcObject<FbxNodeAttribute>(index);
}

namespace {
// Looks only at the first attribute, so a mesh added behind a skeleton is not found by GetMesh.
// Both the type value and the class must match before the static_cast, which checks nothing
// itself.
template <class T>
T* AttributeOf(const FbxNode* node, FbxNodeAttribute::EType type) {
  FbxNodeAttribute* a = node->GetNodeAttribute();
  return a && a->GetAttributeType() == type && a->GetClassId().Is(T::ClassId) ? static_cast<T*>(a) : nullptr;
}
}  // namespace

FbxSkeleton* FbxNode::GetSkeleton() const {
  return AttributeOf<FbxSkeleton>(this, FbxNodeAttribute::eSkeleton);
}
FbxMesh* FbxNode::GetMesh() const {
  return AttributeOf<FbxMesh>(this, FbxNodeAttribute::eMesh);
}
FbxCamera* FbxNode::GetCamera() const {
  return AttributeOf<FbxCamera>(this, FbxNodeAttribute::eCamera);
}
FbxNull* FbxNode::GetNull() const {
  return AttributeOf<FbxNull>(this, FbxNodeAttribute::eNull);
}
FbxMarker* FbxNode::GetMarker() const {
  return AttributeOf<FbxMarker>(this, FbxNodeAttribute::eMarker);
}

// Tests the class alone, so any kind derived from FbxGeometry is accepted, FbxMesh among them.
FbxGeometry* FbxNode::GetGeometry() const {
  FbxNodeAttribute* a = GetNodeAttribute();
  return a && a->GetClassId().Is(FbxGeometry::ClassId) ? static_cast<FbxGeometry*>(a) : nullptr;
}

// Adding a material that is already connected makes no second link and returns its present index.
// The index counts materials only, not the children and attributes that share the source list.
int FbxNode::AddMaterial(FbxSurfaceMaterial* material) {
  if (!material) return -1;
  if (!IsConnectedSrcObject(material)) ConnectSrcObject(material);
  for (int i = 0; i < GetMaterialCount(); ++i)
    if (GetMaterial(i) == material) return i;
  return -1;
}

bool FbxNode::RemoveMaterial(FbxSurfaceMaterial* material) {
  return DisconnectSrcObject(material);
}

int FbxNode::GetMaterialCount() const {
  return GetSrcObjectCount<FbxSurfaceMaterial>();
}

FbxSurfaceMaterial* FbxNode::GetMaterial(int index) const {
  return GetSrcObject<FbxSurfaceMaterial>(index);
}

// With several materials of one name the lowest index wins; a null name or no match gives -1.
int FbxNode::GetMaterialIndex(const char* name) const {
  for (int i = 0; i < GetMaterialCount(); ++i)
    if (name && GetMaterial(i)->Name() == name) return i;
  return -1;
}

// Drops every earlier target first, so GetTarget can rely on index 0. Null, or the node itself,
// leaves it with no target.
void FbxNode::SetTarget(FbxNode* node) {
  FbxProperty p = LookAtProperty;
  while (p.GetSrcObjectCount() > 0) p.DisconnectSrcObject(p.GetSrcObject(0));
  if (node && node != this) p.ConnectSrcObject(node);
}

FbxNode* FbxNode::GetTarget() const {
  return LookAtProperty.GetSrcObject<FbxNode>(0);
}

namespace {
FbxVector4 V(const FbxPropertyT<FbxDouble3>& p) {
  return FbxVector4(p.Get());
}
}  // namespace

// Defines the setter and getter of one pivot value. The source set reads and writes the node's
// property; the other goes to mDestination and leaves the property alone. The destination setter
// keeps three numbers and forces the fourth to one: (1, 2, 3, 9) is stored as (1, 2, 3, 1).
#define FBX_PIVOT_ACCESSORS(Name, member)                       \
  void FbxNode::Set##Name(EPivotSet set, const FbxVector4& v) { \
    if (set == eSourcePivot)                                    \
      Name.Set(FbxDouble3(v));                                  \
    else                                                        \
      mDestination.member = FbxVector4(v[0], v[1], v[2], 1.0);  \
  }                                                             \
  FbxVector4 FbxNode::Get##Name(EPivotSet set) const {          \
    return set == eSourcePivot ? V(Name) : mDestination.member; \
  }

FBX_PIVOT_ACCESSORS(RotationOffset, rotationOffset)
FBX_PIVOT_ACCESSORS(RotationPivot, rotationPivot)
FBX_PIVOT_ACCESSORS(ScalingOffset, scalingOffset)
FBX_PIVOT_ACCESSORS(ScalingPivot, scalingPivot)
FBX_PIVOT_ACCESSORS(PreRotation, preRotation)
FBX_PIVOT_ACCESSORS(PostRotation, postRotation)
FBX_PIVOT_ACCESSORS(GeometricTranslation, geometricTranslation)
FBX_PIVOT_ACCESSORS(GeometricRotation, geometricRotation)
FBX_PIVOT_ACCESSORS(GeometricScaling, geometricScaling)
#undef FBX_PIVOT_ACCESSORS

void FbxNode::SetRotationOrder(EPivotSet set, EFbxRotationOrder order) {
  if (set == eSourcePivot)
    RotationOrder.Set(order);
  else
    mDestination.rotationOrder = order;
}

void FbxNode::GetRotationOrder(EPivotSet set, EFbxRotationOrder& order) const {
  order = set == eSourcePivot ? RotationOrder.Get() : mDestination.rotationOrder;
}

// Only the offsets, pivots, pre- and post-rotation and rotation order depend on the set.
// Translation, rotation, scaling and the rotation-active flag come from the node's properties for
// both sets. The geometric transform is not part of this input.
FbxLocalTransformInput FbxNode::GetLocalTransformInput(const FbxTime& time, EPivotSet set) const {
  FbxLocalTransformInput in;
  in.translation = FbxVector4(LclTranslation.EvaluateValue(time));
  in.rotation = FbxVector4(LclRotation.EvaluateValue(time));
  in.scaling = FbxVector4(LclScaling.EvaluateValue(time));
  in.rotationActive = RotationActive.Get();
  in.rotationOffset = GetRotationOffset(set);
  in.rotationPivot = GetRotationPivot(set);
  in.scalingOffset = GetScalingOffset(set);
  in.scalingPivot = GetScalingPivot(set);
  in.preRotation = GetPreRotation(set);
  in.postRotation = GetPostRotation(set);
  GetRotationOrder(set, in.rotationOrder);
  return in;
}

// The reference points to a member that the next call on this node overwrites; copy the matrix to
// compare two times.
FbxAMatrix& FbxNode::EvaluateLocalTransform(const FbxTime& time, EPivotSet set, bool, bool) {
  mLocalResult = ComputeLocalTransform(GetLocalTransformInput(time, set));
  return mLocalResult;
}

// Evaluating a node recomputes every ancestor at the same time and overwrites each one's
// mGlobalResult too, so a reference kept from a parent changes when a child is evaluated at
// another time. The cost grows with depth: the third node of a chain takes three evaluations.
FbxAMatrix& FbxNode::EvaluateGlobalTransform(const FbxTime& time, EPivotSet set, bool, bool) {
  FbxNode* parent = GetParent();
  const FbxAMatrix parentGlobal = parent ? parent->EvaluateGlobalTransform(time, set) : FbxAMatrix();
  // The parent's own local scaling is passed beside its global matrix, for use with the inherit
  // type; a root gets neutral scaling.
  const FbxVector4 parentScaling =
      parent ? FbxVector4(parent->LclScaling.EvaluateValue(time)) : FbxVector4(1, 1, 1);
  mGlobalResult = ComputeGlobalTransform(parentGlobal, parentScaling, GetLocalTransformInput(time, set),
                                         InheritType.Get());
  return mGlobalResult;
}

}  // namespace fbxsdk
