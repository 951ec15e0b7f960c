/*
 * Decides what the hierarchy walk builds from a node and computes the transforms it reports. The
 * decision rests on the node's attribute type, refined for null nodes by tests for look-at
 * connections, animation curves and skeletons above or below. The functions only query the scene
 * and keep no state, so they can be called in any order.
 */
#include "Kestrune/FBX_Import/NodeKinds.h"

#include <cstring>

#include "Kestrune/FBX_Import/CameraFieldOfView.h"
#include "Kestrune/Kestrune/ExchangeTypes.h"
#include "Kestrune/fbxsdk/FbxAnimCurveNode.h"
#include "Kestrune/fbxsdk/FbxAnimLayer.h"
#include "Kestrune/fbxsdk/FbxAnimStack.h"
#include "Kestrune/fbxsdk/FbxCamera.h"
#include "Kestrune/fbxsdk/FbxGeometry.h"
#include "Kestrune/fbxsdk/FbxNode.h"
#include "Kestrune/fbxsdk/FbxScene.h"

using namespace fbxsdk;

namespace {

// A node without an attribute is treated as a null node. The result is an int so that a value
// outside the enumeration can reach the default case of ActionOfNode.
int AttributeType(const FbxNode* node) {
  const FbxNodeAttribute* attribute = node->GetNodeAttribute();
  return attribute ? static_cast<int>(attribute->GetAttributeType())
                   : static_cast<int>(FbxNodeAttribute::eNull);
}

bool HasBlendShape(const FbxNode* node) {
  const FbxGeometry* geometry = node->GetGeometry();
  return geometry && geometry->GetDeformerCount(FbxDeformer::eBlendShape) > 0;
}

}  // namespace

NodeAction ActionOfNode(const FbxNode* node) {
  switch (AttributeType(node)) {
    case FbxNodeAttribute::eNull:
      return NodeAction::Null;
    case FbxNodeAttribute::eSkeleton:
      return NodeAction::Joint;
    case FbxNodeAttribute::eMesh:
      return NodeAction::Mesh;
    case FbxNodeAttribute::eCamera:
      return NodeAction::Camera;
    // These kinds become plain dummies: their shape is not imported, but the node keeps its place
    // in the hierarchy as a parent.
    case FbxNodeAttribute::eNurbs:
    case FbxNodeAttribute::ePatch:
    case FbxNodeAttribute::eNurbsCurve:
    case FbxNodeAttribute::eTrimNurbsSurface:
    case FbxNodeAttribute::eNurbsSurface:
    case FbxNodeAttribute::eShape:
    case FbxNodeAttribute::eLODGroup:
    case FbxNodeAttribute::eSubDiv:
    case FbxNodeAttribute::eLine:
      return NodeAction::OtherDummy;
    default:  // markers, lights, stereo cameras, camera switchers, optical and cached kinds, 0, unknown
              // values
      return NodeAction::Nothing;
  }
}

int NoScaleInheritance(const FbxNode* node) {
  // Read as the stored number: a file may hold a value outside the enumeration.
  return node->InheritType.GetNumber(0) == static_cast<double>(FbxTransform::eInheritRrs) ? 1 : 0;
}

// Looks at the properties this node is connected into. A node that points a camera at something
// owns such a property, and the thing it points at is the source found here. The name must match
// exactly, including case.
bool IsLookAtTarget(const FbxNode* node) {
  for (int i = 0; i < node->GetDstPropertyCount(); ++i) {
    const FbxProperty property = node->GetDstProperty(i);
    if (property.IsValid() && std::strcmp(property.GetNameAsCStr(), "LookAtProperty") == 0) return true;
  }
  return false;
}

// The existence of a curve is enough; its keys are not examined, so a constant curve also makes
// the node animated. All stacks and layers are searched, not just the current ones.
bool IsAnimatedDummy(FbxNode* node) {
  FbxScene* scene = node->GetScene();
  if (!scene) return false;
  FbxCamera* camera = node->GetCamera();
  FbxPropertyT<FbxDouble3>* channels[] = {&node->LclTranslation, &node->LclRotation, &node->LclScaling};
  const char* components[] = {FBXSDK_CURVENODE_COMPONENT_X, FBXSDK_CURVENODE_COMPONENT_Y,
                              FBXSDK_CURVENODE_COMPONENT_Z};
  for (int s = 0; s < scene->GetSrcObjectCount<FbxAnimStack>(); ++s) {
    FbxAnimStack* stack = scene->GetSrcObject<FbxAnimStack>(s);
    for (int l = 0; l < stack->GetMemberCount<FbxAnimLayer>(); ++l) {
      FbxAnimLayer* layer = stack->GetMember<FbxAnimLayer>(l);
      // The false argument keeps GetCurve from creating a missing curve, which would make the test
      // true by its own doing.
      for (FbxPropertyT<FbxDouble3>* channel : channels)
        for (const char* component : components)
          if (channel->GetCurve(layer, component, false)) return true;
      if (camera && GetFOVAnimationCurve(camera, layer)) return true;
    }
  }
  return false;
}

bool RecHasDummyOrSkeletonAsAncestor(const FbxNode* node) {
  // The loop stops before the root, the one node without a parent. The root usually has no
  // attribute and would count as a null node, making the answer true everywhere. In root > A > B
  // with null nodes, B gets true from A, while A gets false.
  for (const FbxNode* p = node->GetParent(); p && p->GetParent(); p = p->GetParent()) {
    const int type = AttributeType(p);
    if (type == FbxNodeAttribute::eNull || type == FbxNodeAttribute::eSkeleton) return true;
  }
  return false;
}

// The node itself is not tested, only those below it, at any depth. A mesh counts only if it has a
// blend shape deformer.
bool RecHasSkeletonAsDescendant(const FbxNode* node) {
  for (int i = 0; i < node->GetChildCount(); ++i) {
    const FbxNode* child = node->GetChild(i);
    const int type = AttributeType(child);
    if (type == FbxNodeAttribute::eSkeleton || (type == FbxNodeAttribute::eMesh && HasBlendShape(child)) ||
        RecHasSkeletonAsDescendant(child))
      return true;
  }
  return false;
}

// The result is relative to the node, so callers multiply it on the right of the node's own
// matrix.
FbxAMatrix GeometricTransform(const FbxNode* node) {
  return ComputeGeometricTransform(node->GetGeometricTranslation(FbxNode::eSourcePivot),
                                   node->GetGeometricRotation(FbxNode::eSourcePivot),
                                   node->GetGeometricScaling(FbxNode::eSourcePivot));
}

Vector4 ToVector4(const FbxVector4& v) {
  return Vector4(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
                 static_cast<float>(v[3]));
}

// The outputs are separate float32 vectors, so precision beyond that of a float is lost.
void DecomposeToVectors(const FbxAMatrix& matrix, Vector4& translation, Vector4& rotation, Vector4& scaling) {
  translation = ToVector4(matrix.GetT());
  rotation = ToVector4(matrix.GetR());
  scaling = ToVector4(matrix.GetS());
}
