/*
 * Declares the node attribute that marks a node as a joint, with its kind in a plain field and its
 * two sizes in properties.
 */
#pragma once

#include "Kestrune/fbxsdk/FbxNodeAttribute.h"

namespace fbxsdk {

// A joint of a skeleton.
class FbxSkeleton : public FbxNodeAttribute {
  FBXSDK_LAYER_OBJECT(FbxSkeleton)
 public:
  enum EType { eRoot, eLimb, eLimbNode, eEffector };

  // The qualification is needed: the EType declared in this class hides the inherited one.
  FbxNodeAttribute::EType GetAttributeType() const override { return FbxNodeAttribute::eSkeleton; }
  void SetSkeletonType(EType type) { mSkeletonType = type; }
  EType GetSkeletonType() const { return mSkeletonType; }
  bool IsSkeletonRoot() const { return mSkeletonType == eRoot; }

  FbxPropertyT<FbxDouble> Size;        // display size, default 100
  FbxPropertyT<FbxDouble> LimbLength;  // default 1

 protected:
  FbxSkeleton(FbxManager* manager, const char* name);

 private:
  EType mSkeletonType = eLimbNode;
};

}  // namespace fbxsdk
