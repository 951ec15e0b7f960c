#pragma once

#include "Kestrune/fbxsdk/FbxAMatrix.h"
#include "Kestrune/fbxsdk/FbxObject.h"
#include "Kestrune/fbxsdk/TransformMath.h"

namespace fbxsdk {

class FbxNodeAttribute;
class FbxSkeleton;
class FbxMesh;
class FbxCamera;
class FbxNull;
class FbxMarker;
class FbxGeometry;
class FbxSurfaceMaterial;
class FbxAnimStack;

// A node of the scene tree: a local transform, an attribute saying what it is, materials for its
// geometry, and children. Its local transform is evaluated by the FBX formula (see
// ComputeLocalTransform) from the transform properties of the source pivot set; a destination
// pivot set holds the offsets, pivots and pre/post rotations that pivot conversion targets.
class FbxNode : public FbxObject {
  FBXSDK_LAYER_OBJECT(FbxNode)
 public:
  enum EPivotSet { eSourcePivot, eDestinationPivot };
  enum EPivotState { ePivotActive, ePivotReference };
  enum EShadingMode { eHardShading, eWireFrame, eFlatShading, eLightShading, eTextureShading, eFullShading };

  // Also drops the node from its scene's poses.
  void Destroy(bool recursive = false) override;

  // Hierarchy. AddChild moves a child that already has a parent; a node cannot become its own
  // ancestor (refused, false).
  FbxNode* GetParent() const;
  bool AddChild(FbxNode* child);
  FbxNode* RemoveChild(FbxNode* child);
  int GetChildCount(bool recursive = false) const;
  FbxNode* GetChild(int index) const;
  // First node named `name` below this one (children only unless `recursive`).
  FbxNode* FindChild(const char* name, bool recursive = true) const;

  // Attributes. SetNodeAttribute replaces every attribute and returns the first former one.
  FbxNodeAttribute* SetNodeAttribute(FbxNodeAttribute* attribute);
  bool AddNodeAttribute(FbxNodeAttribute* attribute);
  FbxNodeAttribute* GetNodeAttribute() const;
  int GetNodeAttributeCount() const;
  FbxNodeAttribute* GetNodeAttributeByIndex(int index) const;
  // The attribute when it is of that kind, else null.
  FbxSkeleton* GetSkeleton() const;
  FbxMesh* GetMesh() const;
  FbxCamera* GetCamera() const;
  FbxNull* GetNull() const;
  FbxMarker* GetMarker() const;
  FbxGeometry* GetGeometry() const;

  // Materials, in the order that mesh material indices refer to. AddMaterial returns the index.
  int AddMaterial(FbxSurfaceMaterial* material);
  bool RemoveMaterial(FbxSurfaceMaterial* material);
  int GetMaterialCount() const;
  FbxSurfaceMaterial* GetMaterial(int index) const;
  int GetMaterialIndex(const char* name) const;

  // Look-at target (connected to LookAtProperty).
  void SetTarget(FbxNode* node);
  FbxNode* GetTarget() const;

  void SetShadingMode(EShadingMode mode) { mShadingMode = mode; }
  EShadingMode GetShadingMode() const { return mShadingMode; }

  void SetTransformationInheritType(FbxTransform::EInheritType type) { InheritType.Set(type); }
  void GetTransformationInheritType(FbxTransform::EInheritType& type) const { type = InheritType.Get(); }
  FbxTransform::EInheritType GetTransformationInheritType() const { return InheritType.Get(); }
  void SetRotationActive(bool active) { RotationActive.Set(active); }
  bool GetRotationActive() const { return RotationActive.Get(); }

  // Pivot sets: the source set is the node's properties; the destination set is kept apart.
  void SetPivotState(EPivotSet set, EPivotState state) { mPivotState[set] = state; }
  void GetPivotState(EPivotSet set, EPivotState& state) const { state = mPivotState[set]; }
  void SetRotationOffset(EPivotSet set, const FbxVector4& v);
  FbxVector4 GetRotationOffset(EPivotSet set) const;
  void SetRotationPivot(EPivotSet set, const FbxVector4& v);
  FbxVector4 GetRotationPivot(EPivotSet set) const;
  void SetScalingOffset(EPivotSet set, const FbxVector4& v);
  FbxVector4 GetScalingOffset(EPivotSet set) const;
  void SetScalingPivot(EPivotSet set, const FbxVector4& v);
  FbxVector4 GetScalingPivot(EPivotSet set) const;
  void SetPreRotation(EPivotSet set, const FbxVector4& v);
  FbxVector4 GetPreRotation(EPivotSet set) const;
  void SetPostRotation(EPivotSet set, const FbxVector4& v);
  FbxVector4 GetPostRotation(EPivotSet set) const;
  void SetRotationOrder(EPivotSet set, EFbxRotationOrder order);
  void GetRotationOrder(EPivotSet set, EFbxRotationOrder& order) const;
  void SetGeometricTranslation(EPivotSet set, const FbxVector4& v);
  FbxVector4 GetGeometricTranslation(EPivotSet set) const;
  void SetGeometricRotation(EPivotSet set, const FbxVector4& v);
  FbxVector4 GetGeometricRotation(EPivotSet set) const;
  void SetGeometricScaling(EPivotSet set, const FbxVector4& v);
  FbxVector4 GetGeometricScaling(EPivotSet set) const;

  // The components of the local transform at `time` (layers of the scene's current stack
  // blended; static values at the infinite time) for one pivot set.
  FbxLocalTransformInput GetLocalTransformInput(const FbxTime& time, EPivotSet set = eSourcePivot) const;
  // Local and global transforms at `time`. The target is never applied (`applyTarget` is
  // accepted for callers that pass it) and nothing is cached (`forceEval` has no effect).
  FbxAMatrix& EvaluateLocalTransform(const FbxTime& time = FBXSDK_TIME_INFINITE, EPivotSet set = eSourcePivot,
                                     bool applyTarget = false, bool forceEval = false);
  FbxAMatrix& EvaluateGlobalTransform(const FbxTime& time = FBXSDK_TIME_INFINITE,
                                      EPivotSet set = eSourcePivot, bool applyTarget = false,
                                      bool forceEval = false);

  // Rewrites the translation, rotation and scaling animation of this node and every node below
  // it so that, evaluated with the `target` pivot set, the nodes move exactly as they did with
  // the source set; then the source set takes the target set's values. Every animation stack of
  // the scene is converted (the pivots are shared by all of them; `stack` names the one the caller
  // is interested in). Curves are sampled at `frameRate` frames per second between their first
  // and last keys, original key times included; `keyReduce` drops samples that linear
  // interpolation of their neighbours reproduces.
  void ConvertPivotAnimationRecursive(FbxAnimStack* stack, EPivotSet target, double frameRate,
                                      bool keyReduce = true);

  FbxPropertyT<FbxDouble3> LclTranslation;
  FbxPropertyT<FbxDouble3> LclRotation;
  FbxPropertyT<FbxDouble3> LclScaling;
  FbxPropertyT<FbxDouble> Visibility;
  FbxPropertyT<FbxBool> VisibilityInheritance;
  FbxPropertyT<FbxBool> Show;
  FbxPropertyT<FbxDouble3> RotationOffset;
  FbxPropertyT<FbxDouble3> RotationPivot;
  FbxPropertyT<FbxDouble3> ScalingOffset;
  FbxPropertyT<FbxDouble3> ScalingPivot;
  FbxPropertyT<EFbxRotationOrder> RotationOrder;
  FbxPropertyT<FbxBool> RotationActive;
  FbxPropertyT<FbxDouble3> PreRotation;
  FbxPropertyT<FbxDouble3> PostRotation;
  FbxPropertyT<FbxTransform::EInheritType> InheritType;
  FbxPropertyT<FbxDouble3> GeometricTranslation;
  FbxPropertyT<FbxDouble3> GeometricRotation;
  FbxPropertyT<FbxDouble3> GeometricScaling;
  FbxPropertyT<FbxInt> DefaultAttributeIndex;
  FbxPropertyT<FbxReference> LookAtProperty;

 protected:
  FbxNode(FbxManager* manager, const char* name);

 private:
  struct PivotSet {
    FbxVector4 rotationOffset{0, 0, 0}, rotationPivot{0, 0, 0}, scalingOffset{0, 0, 0}, scalingPivot{0, 0, 0};
    FbxVector4 preRotation{0, 0, 0}, postRotation{0, 0, 0};
    FbxVector4 geometricTranslation{0, 0, 0}, geometricRotation{0, 0, 0}, geometricScaling{1, 1, 1};
    EFbxRotationOrder rotationOrder = eEulerXYZ;
  };
  PivotSet mDestination;
  EPivotState mPivotState[2] = {ePivotReference, ePivotReference};
  EShadingMode mShadingMode = eHardShading;
  FbxAMatrix mLocalResult;
  FbxAMatrix mGlobalResult;
};

}  // namespace fbxsdk
