#pragma once

#include "Kestrune/fbxsdk/FbxObject.h"

namespace fbxsdk {

class FbxNode;

// What a node is: a skeleton joint, a mesh, a camera, a null ... Attributes hang below the nodes
// that use them (one attribute may serve several nodes).
class FbxNodeAttribute : public FbxObject {
  FBXSDK_LAYER_OBJECT(FbxNodeAttribute)
 public:
  enum EType {
    eUnknown,
    eNull,
    eMarker,
    eSkeleton,
    eMesh,
    eNurbs,
    ePatch,
    eCamera,
    eCameraStereo,
    eCameraSwitcher,
    eLight,
    eOpticalReference,
    eOpticalMarker,
    eNurbsCurve,
    eTrimNurbsSurface,
    eBoundary,
    eNurbsSurface,
    eShape,
    eLODGroup,
    eSubDiv,
    eCachedEffect,
    eLine
  };

  // The kind of this attribute. Attributes of kinds without a class of their own (lights, NURBS,
  // LOD groups ... read from files) are plain FbxNodeAttribute objects that carry their kind.
  virtual EType GetAttributeType() const { return mType; }
  void SetAttributeType(EType type) { mType = type; }

  // Nodes that use this attribute.
  int GetNodeCount() const;
  FbxNode* GetNode(int index = 0) const;

  FbxPropertyT<FbxDouble3> Color;

 protected:
  FbxNodeAttribute(FbxManager* manager, const char* name);

 private:
  EType mType = eUnknown;
};

}  // namespace fbxsdk
