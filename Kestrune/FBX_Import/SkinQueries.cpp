// The exported skin and blendshape queries: thin readers over the deformers of an imported mesh.
#include "Kestrune/Kestrune/Kestrune.h"

#include <QString>

#include "Kestrune/FBX_Import/NodeKinds.h"
#include "Kestrune/fbxsdk/FbxBlendShape.h"
#include "Kestrune/fbxsdk/FbxBlendShapeChannel.h"
#include "Kestrune/fbxsdk/FbxCluster.h"
#include "Kestrune/fbxsdk/FbxMesh.h"
#include "Kestrune/fbxsdk/FbxNode.h"
#include "Kestrune/fbxsdk/FbxShape.h"
#include "Kestrune/fbxsdk/FbxSkin.h"

using namespace fbxsdk;

namespace {

// The cast from `void*` checks nothing and adjusts nothing, so the pointer must be the mesh that
// the walk passed to AddMesh.
FbxGeometry* AsGeometry(void* mesh) {
  return static_cast<FbxGeometry*>(mesh);
}

// Null means no mesh, or an index out of range. The counts are compared as unsigned, so a caller's
// -1 becomes a huge number and is rejected too. The cast to FbxSkin holds because only deformers
// of the skin type are asked for.
FbxCluster* ClusterOf(void* mesh, unsigned int skin, unsigned int cluster) {
  if (!mesh) return nullptr;
  FbxGeometry* geometry = AsGeometry(mesh);
  if (skin >= static_cast<unsigned int>(geometry->GetDeformerCount(FbxDeformer::eSkin))) return nullptr;
  auto* deformer = static_cast<FbxSkin*>(geometry->GetDeformer(static_cast<int>(skin), FbxDeformer::eSkin));
  if (!deformer || cluster >= static_cast<unsigned int>(deformer->GetClusterCount())) return nullptr;
  return deformer->GetCluster(static_cast<int>(cluster));
}

// `rows` must have room for four vectors. The SDK keeps the translation in the last row, so it
// ends up in `rows[3]`.
void WriteRows(const FbxAMatrix& matrix, Vector4* rows) {
  for (int r = 0; r < 4; ++r)
    rows[r] = Vector4(static_cast<float>(matrix[r][0]), static_cast<float>(matrix[r][1]),
                      static_cast<float>(matrix[r][2]), static_cast<float>(matrix[r][3]));
}

FbxBlendShape* BlendShapeOf(void* blendshape) {
  return static_cast<FbxBlendShape*>(blendshape);
}
FbxBlendShapeChannel* ChannelOf(void* channel) {
  return static_cast<FbxBlendShapeChannel*>(channel);
}
FbxShape* ShapeOf(void* shape) {
  return static_cast<FbxShape*>(shape);
}

}  // namespace

int GetSkinDeformerCount(void* mesh) {
  return mesh ? AsGeometry(mesh)->GetDeformerCount(FbxDeformer::eSkin) : 0;
}

// A skin index out of range gives 0, so a loop over the clusters simply does not run.
int GetClusterCount(void* mesh, unsigned int skin) {
  if (!mesh || skin >= static_cast<unsigned int>(GetSkinDeformerCount(mesh))) return 0;
  auto* deformer =
      static_cast<FbxSkin*>(AsGeometry(mesh)->GetDeformer(static_cast<int>(skin), FbxDeformer::eSkin));
  return deformer ? deformer->GetClusterCount() : 0;
}

void GetClusterInfoAndLinkedJointBindGTM(void* mesh, unsigned int skin, unsigned int cluster,
                                         ClusterInfo& info, Vector4* rows) {
  FbxCluster* c = ClusterOf(mesh, skin, cluster);
  // Nothing is written when the cluster is not found; a caller who needs to notice that must
  // preset `info`.
  if (!c) return;
  info.link = c->GetLink();
  info.count = c->GetControlPointIndicesCount();
  // The index and weight arrays are passed on as the pointers the cluster returns. They hold
  // `count` entries each and must not be freed by the caller.
  info.indices = c->GetControlPointIndices();
  info.weights = c->GetControlPointWeights();
  FbxAMatrix link;
  // This is the joint's global matrix at bind time. `rows` may be null when only the cluster's
  // data is wanted.
  c->GetTransformLinkMatrix(link);
  if (rows) WriteRows(link, rows);
}

// Gives the mesh's own matrix at bind time, the counterpart of the joint's matrix above. `rows`
// stays unchanged if the cluster is not found.
void GetMeshBindGTM(void* mesh, unsigned int skin, unsigned int cluster, Vector4* rows) {
  FbxCluster* c = ClusterOf(mesh, skin, cluster);
  if (!c || !rows) return;
  FbxAMatrix transform;
  c->GetTransformMatrix(transform);
  // The walk reported the mesh with its geometric offset; the bind matrix must match it.
  if (FbxNode* node = AsGeometry(mesh)->GetNode(0))
    if (node->GetNodeAttribute()) transform = transform * GeometricTransform(node);
  WriteRows(transform, rows);
}

int GetBlendshapeCount(void* mesh) {
  return mesh ? AsGeometry(mesh)->GetDeformerCount(FbxDeformer::eBlendShape) : 0;
}

// The returned pointer is the handle that the channel functions take as `blendshape`. On null,
// `name` keeps its old value.
void* GetBlendshape(void* mesh, unsigned int index, QString& name) {
  if (!mesh || index >= static_cast<unsigned int>(GetBlendshapeCount(mesh))) return nullptr;
  FbxDeformer* deformer = AsGeometry(mesh)->GetDeformer(static_cast<int>(index), FbxDeformer::eBlendShape);
  if (!deformer) return nullptr;
  name = QString::fromUtf8(deformer->GetName());
  return deformer;
}

int GetBlendShapeChannelCount(void* blendshape) {
  return blendshape ? BlendShapeOf(blendshape)->GetBlendShapeChannelCount() : 0;
}

void* GetBlendShapeChannel(void* blendshape, unsigned int index, QString& name) {
  if (!blendshape || index >= static_cast<unsigned int>(GetBlendShapeChannelCount(blendshape)))
    return nullptr;
  FbxBlendShapeChannel* channel = BlendShapeOf(blendshape)->GetBlendShapeChannel(static_cast<int>(index));
  if (!channel) return nullptr;
  // A channel stored as " .smile" is returned as "smile", while one stored as " ." is left alone
  // by the size test.
  name = QString::fromUtf8(channel->GetName());
  // Some exporters put " ." before channel names; a name that is nothing else keeps it.
  if (name.size() > 2 && name.startsWith(QLatin1String(" ."))) name.remove(0, 2);
  return channel;
}

int GetTargetShapeCount(void* channel) {
  return channel ? ChannelOf(channel)->GetTargetShapeCount() : 0;
}

// The result is the handle for the shape functions below. `index` runs from 0 to
// GetTargetShapeCount - 1.
void* GetTargetShape(void* channel, unsigned int index, QString& name, float& fullWeight) {
  if (!channel || index >= static_cast<unsigned int>(GetTargetShapeCount(channel))) return nullptr;
  FbxBlendShapeChannel* c = ChannelOf(channel);
  FbxShape* shape = c->GetTargetShape(static_cast<int>(index));
  if (!shape) return nullptr;
  name = QString::fromUtf8(shape->GetName());
  // The weight list can be shorter than the list of shapes; then `fullWeight` keeps the caller's
  // value, which should therefore be set beforehand.
  if (index < c->FullWeights().size()) fullWeight = static_cast<float>(c->FullWeights()[index]);
  return shape;
}

// This is the number of entries GetShapeVerticesAndNormals writes to `points`, so it gives the
// size of that buffer.
int GetShapeVertexCount(void* shape) {
  return shape ? ShapeOf(shape)->GetControlPointsCount() : 0;
}

int GetShapeVertexIndexCount(void* shape) {
  return shape ? ShapeOf(shape)->GetControlPointIndicesCount() : 0;
}

// Counts the direct array of the first normal layer, which is exactly what
// GetShapeVerticesAndNormals copies. It can differ from the number of control points.
int GetShapeNormalCount(void* shape) {
  if (!shape) return 0;
  const FbxGeometryElementNormal* normals = ShapeOf(shape)->GetElementNormal(0);
  return normals ? normals->GetDirectArray().GetCount() : 0;
}

// The caller provides both buffers, sized by GetShapeVertexCount and GetShapeNormalCount. Either
// may be null and is then skipped.
void GetShapeVerticesAndNormals(void* shape, Vector4*& points, Vector4*& normals) {
  if (!shape) return;
  FbxShape* s = ShapeOf(shape);
  if (points)
    for (int i = 0; i < s->GetControlPointsCount(); ++i) points[i] = ToVector4(s->ControlPoints()[i]);
  // Normals are copied in the order of the direct array; the layer's mapping and index array are
  // not applied.
  const FbxGeometryElementNormal* element = s->GetElementNormal(0);
  if (element && normals)
    for (int i = 0; i < element->GetDirectArray().GetCount(); ++i)
      normals[i] = ToVector4(element->GetDirectArray().GetAt(i));
}
