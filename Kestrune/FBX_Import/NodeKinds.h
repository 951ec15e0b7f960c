#pragma once

// Node classification and transform helpers of the hierarchy walk, free of any importer state.
struct Vector4;
namespace fbxsdk {
class FbxNode;
class FbxAMatrix;
class FbxVector4;
}  // namespace fbxsdk

// The four float64 components as float32.
Vector4 ToVector4(const fbxsdk::FbxVector4& v);

// What the walk builds from a node.
enum class NodeAction { Null, Joint, Mesh, Camera, OtherDummy, Nothing };

// The action for the type of the node's first attribute (a null node when it has none).
NodeAction ActionOfNode(const fbxsdk::FbxNode* node);
// 1 when the node does not inherit its parent's scaling, else 0.
int NoScaleInheritance(const fbxsdk::FbxNode* node);
// Whether the node is another node's look-at target.
bool IsLookAtTarget(const fbxsdk::FbxNode* node);
// Whether a translation, rotation or scaling channel of the node, or its camera's field of view,
// has a curve in some layer of some animation stack of its scene.
bool IsAnimatedDummy(fbxsdk::FbxNode* node);
// Walking up from the parent: true at the first null or skeleton node, false at the root.
bool RecHasDummyOrSkeletonAsAncestor(const fbxsdk::FbxNode* node);
// Whether some node below is a skeleton or a mesh with a blend shape deformer.
bool RecHasSkeletonAsDescendant(const fbxsdk::FbxNode* node);
// The node's geometric offset of the source pivot set as a matrix.
fbxsdk::FbxAMatrix GeometricTransform(const fbxsdk::FbxNode* node);
// Translation, rotation (Euler degrees) and scaling of an affine matrix, each converted component
// by component to Vector4.
void DecomposeToVectors(const fbxsdk::FbxAMatrix& matrix, Vector4& translation, Vector4& rotation,
                        Vector4& scaling);
