// Mesh, blendshape and skin writing of the exporter.
#include "Kestrune/FBX_Export/MyFBXExporter.h"

#include <QString>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Kestrune/FBX_Export/ExportConversions.h"
#include "Kestrune/fbxsdk/FbxAMatrix.h"
#include "Kestrune/fbxsdk/FbxBlendShape.h"
#include "Kestrune/fbxsdk/FbxBlendShapeChannel.h"
#include "Kestrune/fbxsdk/FbxCluster.h"
#include "Kestrune/fbxsdk/FbxMesh.h"
#include "Kestrune/fbxsdk/FbxNode.h"
#include "Kestrune/fbxsdk/FbxPose.h"
#include "Kestrune/fbxsdk/FbxScene.h"
#include "Kestrune/fbxsdk/FbxShape.h"
#include "Kestrune/fbxsdk/FbxSkin.h"
#include "Kestrune/fbxsdk/FbxSurfaceMaterial.h"

using namespace fbxsdk;

namespace {

// One layer of an indexed element (UVs, normals, colours): each distinct value index of the
// table is converted and stored once, at the position where it was first met; the index array
// has one entry per table entry. Positions restart at 0 in every layer.
template <class Element, class Convert>
void FillIndexedLayer(Element* element, unsigned int first, unsigned int count,
                      unsigned int (MeshInfoClassI::*index)(unsigned int) const, const MeshInfoClassI& mesh,
                      Convert convert) {
  // Value indices 7, 3, 7 store two values and the index array 0, 1, 0. The caller passes the
  // range of one layer, and the map lives only for this call, which is what restarts the
  // positions.
  element->SetMappingMode(FbxLayerElement::eByPolygonVertex);
  element->SetReferenceMode(FbxLayerElement::eIndexToDirect);
  std::unordered_map<unsigned int, int> positions;
  auto& direct = element->GetDirectArray().Values();
  auto& indices = element->GetIndexArray().Values();
  indices.reserve(count);
  for (unsigned int e = first; e < first + count; ++e) {
    const unsigned int g = (mesh.*index)(e);
    // The candidate position is the current size of the direct array, the slot that the next
    // stored value will take. For an index already met, emplace changes nothing and returns the
    // earlier position.
    auto [it, added] = positions.emplace(g, static_cast<int>(direct.size()));
    // The converter receives the entry number e, not the value index g, since the mesh's value
    // queries are made per entry.
    if (added) direct.push_back(convert(e));
    indices.push_back(it->second);
  }
}

// Reads the four rows as 16 consecutive floats and keeps their order, so it relies on Matrix4
// having no gaps between its rows.
FbxAMatrix ToFbxAMatrix(const Matrix4& m) {
  FbxAMatrix out;
  double* d = out.Buffer();
  const float* f = &m.rows[0].x;
  for (int i = 0; i < 16; ++i) d[i] = FloatToDoubleRounded(f[i]);
  return out;
}

}  // namespace

// Builds the geometry on the node, then records it for later steps: meshes for the weight curves
// of CreateAnim and, if skinned, skinnedMeshes for UpdateSkinnings. CreateMaterials has to come
// first, or no material can be attached.
bool MyFBXExporter::CreateMesh(FbxNode* node, const NodeInfoClassI& info, const MeshInfoClassI& mesh) {
  FbxMesh* fbxMesh = FbxMesh::Create(scene, info.GetName());
  node->SetNodeAttribute(fbxMesh);
  node->SetShadingMode(FbxNode::eTextureShading);

  const unsigned int polygons = mesh.GetPolygonCount();
  for (unsigned int p = 0; p < polygons; ++p) {
    fbxMesh->BeginPolygon(-1, -1, -1, false);
    const unsigned int size = mesh.GetPolygonSize(p);
    for (unsigned int c = 0; c < size; ++c) {
      // Two lookups: the polygon's corner gives a polygon vertex index, and that gives the control
      // point. A missing entry falls back on control point 0, so the polygon keeps its number of
      // corners.
      const unsigned int* point = mesh.GetVertexIndex(mesh.GetPolygonVertexIndex(p, c));
      fbxMesh->AddPolygon(point ? static_cast<int>(*point) : 0, -1);
    }
    fbxMesh->EndPolygon();
  }

  // Materials: the node lists the mesh's materials; each polygon names one of them. The node's
  // list holds each material once, so mesh numbers are mapped to the node's positions.
  FbxGeometryElementMaterial* materialElement = fbxMesh->CreateElementMaterial();
  materialElement->SetMappingMode(FbxLayerElement::eByPolygon);
  materialElement->SetReferenceMode(FbxLayerElement::eIndexToDirect);
  const unsigned int materialCount = mesh.GetMaterialCount();
  std::vector<int> nodeMaterial(materialCount, 0);
  for (unsigned int i = 0; i < materialCount; ++i) {
    const unsigned int* number = mesh.GetMaterial(i);
    // A number outside the exported materials falls back on the first one.
    const size_t n = number && *number < materials.size() ? *number : 0;
    // AddMaterial returns the position on the node, and a negative result is raised to 0. Mesh
    // materials 4, 4, 2 therefore map to positions 0, 0, 1.
    if (n < materials.size() && materials[n]) nodeMaterial[i] = std::max(0, node->AddMaterial(materials[n]));
  }

  if (mesh.GetUVIArrayCount() != 0) {
    const unsigned int layers = mesh.GetUVLayersCount();
    const QString* names = mesh.GetUVLayersNameArray();
    // The layers lie one after another in a single table with equal shares: 24 entries in 2 layers
    // give 12 each, and the second starts at entry 12. Zero layers are tested for to avoid a
    // division by zero.
    const unsigned int perLayer = layers ? mesh.GetUVIArrayCount() / layers : 0;
    for (unsigned int k = 0; k < layers; ++k) {
      const std::string name = names ? ConvertQStringToString(names[k]) : std::string();
      FbxGeometryElementUV* uv = fbxMesh->CreateElementUV(name.c_str(), FbxLayerElement::eTextureDiffuse);
      FillIndexedLayer(uv, k * perLayer, perLayer, &MeshInfoClassI::GetUVI, mesh, [&](unsigned int e) {
        const Vector2* value = mesh.GetUV(e);
        const float u = value ? value->x : 0.0f, v = value ? value->y : 0.0f;
        // V is flipped because the two sides count it from opposite edges: 0.25 is written as
        // 0.75. The flip comes before the rounding.
        return FbxVector2(FloatToDoubleRounded(u), FloatToDoubleRounded(1.0f - v));
      });
    }
  }

  // One entry per polygon, so that every polygon keeps its own material; a number outside the
  // mesh's materials gives the first material. A mesh without materials has no entries.
  if (materialCount > 0) {
    auto& indices = materialElement->GetIndexArray().Values();
    indices.reserve(polygons);
    for (unsigned int p = 0; p < polygons; ++p) {
      const unsigned int m = mesh.GetPolygonMaterial(p);
      indices.push_back(m < materialCount ? nodeMaterial[m] : 0);
    }
  }

  const unsigned int points = mesh.GetVertexCount();
  fbxMesh->InitControlPoints(static_cast<int>(points));
  FbxVector4* controlPoints = fbxMesh->GetControlPoints();
  for (unsigned int i = 0; i < points; ++i) {
    const Vector4* v = mesh.GetVertex(i);
    controlPoints[i] = v ? FbxVector4(VectorFloatToFbxDouble3(*v)) : FbxVector4(0, 0, 0, 1);
    // Points carry a w of 1 whatever the source held; the conversion drops the source's w.
    controlPoints[i][3] = 1.0;
  }

  if (mesh.GetNormalIArrayCount() != 0) {
    const unsigned int layers = mesh.GetNormalLayersCount();
    const unsigned int perLayer = layers ? mesh.GetNormalIArrayCount() / layers : 0;
    for (unsigned int k = 0; k < layers; ++k) {
      FbxGeometryElementNormal* normal = fbxMesh->CreateElementNormal();
      FillIndexedLayer(normal, k * perLayer, perLayer, &MeshInfoClassI::GetNormalI, mesh,
                       [&](unsigned int e) {
                         const Vector4* n = mesh.GetNormal(e);
                         FbxVector4 out = n ? FbxVector4(VectorFloatToFbxDouble3(*n)) : FbxVector4(0, 0, 0);
                         // Normals are directions, so w is 0.
                         out[3] = 0.0;
                         return out;
                       });
    }
  }

  if (mesh.GetSmoothingCount() != 0) {
    const unsigned int layers = mesh.GetSmoothingLayersCount();
    const unsigned int perLayer = layers ? mesh.GetSmoothingCount() / layers : 0;
    for (unsigned int k = 0; k < layers; ++k) {
      FbxGeometryElementSmoothing* smoothing = fbxMesh->CreateElementSmoothing();
      smoothing->SetMappingMode(FbxLayerElement::eByEdge);
      smoothing->SetReferenceMode(FbxLayerElement::eDirect);
      auto& values = smoothing->GetDirectArray().Values();
      values.reserve(perLayer);
      // Smoothing is stored directly, one value per edge, with no index array, so equal values are
      // not merged.
      for (unsigned int e = k * perLayer; e < (k + 1) * perLayer; ++e) values.push_back(mesh.GetSmoothing(e));
    }
  }

  if (mesh.GetColorIArrayCount() != 0) {
    const unsigned int layers = mesh.GetColorLayersCount();
    const unsigned int perLayer = layers ? mesh.GetColorIArrayCount() / layers : 0;
    for (unsigned int k = 0; k < layers; ++k) {
      FbxGeometryElementVertexColor* color = fbxMesh->CreateElementVertexColor();
      FillIndexedLayer(color, k * perLayer, perLayer, &MeshInfoClassI::GetColorI, mesh, [&](unsigned int e) {
        const Vector4* c = mesh.GetColor(e);
        if (!c) return FbxColor(0, 0, 0, 1.0);
        // The source's fourth component is not used; every color is written as opaque.
        return FbxColor(FloatToDoubleRounded(c->x), FloatToDoubleRounded(c->y), FloatToDoubleRounded(c->z),
                        1.0);
      });
    }
  }

  ExportBlendshapes(fbxMesh, mesh);

  meshes.emplace_back(mesh, fbxMesh);
  // Skinning is put off because clusters link to joint nodes, which must be in nodes by the time
  // UpdateSkinnings runs.
  if (mesh.HasVertexWeight() && mesh.IsMeshExportedSkinned()) skinnedMeshes.emplace_back(node, mesh);
  return true;
}

// Writes one deformer with a channel for each source channel that has a target. The first query
// allocates temporary arrays that the later ones use, and the clearing at the end is reached even
// with no channels.
void MyFBXExporter::ExportBlendshapes(FbxMesh* fbxMesh, const MeshInfoClassI& mesh) {
  const unsigned int channels = mesh.GetBlendshapeChannelsCountAndAllocateExportTempArrays();
  if (channels != 0) {
    FbxBlendShape* deformer = FbxBlendShape::Create(scene, " ");
    fbxMesh->AddDeformer(deformer);
    for (unsigned int c = 0; c < channels; ++c) {
      QString channelName;
      const unsigned int shapes = mesh.GetBlendshapeChannelNameAndShapesCount(c, channelName);
      FbxBlendShapeChannel* channel = nullptr;
      // The channel is created with its first target, so one whose shapes all turn out to be
      // missing leaves nothing in the scene.
      auto addTarget = [&](FbxShape* shape, float weight) {
        if (!channel) {
          channel = FbxBlendShapeChannel::Create(scene, ConvertQStringToString(channelName).c_str());
          deformer->AddBlendShapeChannel(channel);
        }
        channel->AddTargetShape(shape, static_cast<double>(weight));
      };
      for (unsigned int s = 0; s < shapes; ++s) {
        QString shapeName;
        const unsigned int count = mesh.GetShapeNameAndPointsCount(c, s, shapeName);
        float weight = 0.0f;
        if (count == 0) {
          // A shape already written for an earlier channel (or none at all).
          if (void* shape = mesh.GetCorrespondingFbxShapeAndWeight(c, s, weight))
            addTarget(static_cast<FbxShape*>(shape), weight);
          continue;
        }
        FbxShape* shape = FbxShape::Create(scene, ConvertQStringToString(shapeName).c_str());
        std::unique_ptr<Vector4[]> values(new Vector4[count]);
        // The new shape is handed over along with the request, so that a later channel using the
        // same shape can get this pointer back instead of a second copy. It goes in as an FbxShape
        // pointer, which the cast from void above depends on.
        mesh.GetShapePointsAndWeight(c, s, values.get(), weight, shape);
        addTarget(shape, weight);
        // The control points must be allocated before GetControlPoints is called, as the loop
        // below writes straight into that array.
        shape->InitControlPoints(static_cast<int>(count));
        FbxGeometryElementNormal* normals = shape->CreateElementNormal();
        normals->SetMappingMode(FbxLayerElement::eByControlPoint);
        normals->SetReferenceMode(FbxLayerElement::eIndexToDirect);
        FbxVector4* shapePoints = shape->GetControlPoints();
        for (unsigned int i = 0; i < count; ++i)
          shapePoints[i] = FbxVector4(values[i].x, values[i].y, values[i].z, values[i].w);
      }
    }
  }
  mesh.ClearBlendshapeExportArrays();
}

// Binds every mesh put aside by CreateMesh, in two passes: the vertex weights decide which joints
// need a cluster, then the clusters receive their matrices and join the skin and the bind pose.
// Joint nodes must already be in nodes.
void MyFBXExporter::UpdateSkinnings() {
  for (const auto& [node, mesh] : skinnedMeshes) {
    const unsigned int joints = mesh.GetJointCount();
    // Indexed by the mesh's joint number; null means that no influence has needed the joint so
    // far.
    std::vector<FbxCluster*> clusters(joints, nullptr);
    const unsigned int points = mesh.GetVertexCount();
    for (unsigned int v = 0; v < points && joints > 0; ++v) {
      const unsigned int influences = mesh.GetVertexWeightCount(v);
      for (unsigned int w = 0; w < influences; ++w) {
        // One slot per joint is enough for a joint and its ancestors, and the trailing parentheses
        // zero the buffer. The count is capped below, so the loop never reads past it.
        std::unique_ptr<unsigned int[]> slots(new unsigned int[joints]());
        unsigned int count = 0;
        float weight = 0.0f;
        mesh.GetVertexWeightInfo(v, w, slots.get(), count, weight);
        if (count > joints) count = joints;
        // The influence's joint comes first, then its ancestors: all get a cluster, so that
        // every joint between the weighted ones and the root is bound.
        for (unsigned int k = 0; k < count; ++k) {
          const unsigned int j = slots[k];
          // Keeps one cluster per joint however many vertices use it, and drops joint numbers out
          // of range.
          if (j >= joints || clusters[j]) continue;
          const auto found = nodes.find(mesh.GetJoint(j));
          if (found == nodes.end()) continue;
          FbxCluster* cluster = FbxCluster::Create(scene, "");
          cluster->SetLink(found->second);
          cluster->SetLinkMode(FbxCluster::eNormalize);
          clusters[j] = cluster;
        }
        // Only the influence's own joint receives the weight. For slots 5, 2, 0 and a weight of
        // 0.75, all three joints get a cluster but the vertex is added to number 5 alone. If joint
        // 5 has no node, the influence is left out.
        if (count > 0 && slots[0] < joints && clusters[slots[0]])
          clusters[slots[0]]->AddControlPointIndex(static_cast<int>(v), FloatToDoubleRounded(weight));
      }
    }
    Matrix4 meshBind;
    mesh.GetMeshBindPoseGTM(meshBind);
    const FbxAMatrix meshMatrix = ToFbxAMatrix(meshBind);
    // Without joints there is nothing to bind, so neither a skin nor a pose is created.
    if (joints == 0) continue;
    FbxPose* pose = FbxPose::Create(scene, "Bind Pose");
    pose->SetIsBindPose(true);
    FbxSkin* skin = FbxSkin::Create(scene, "");
    for (unsigned int j = 0; j < joints; ++j) {
      if (!clusters[j]) continue;
      Matrix4 jointBind;
      mesh.GetJointBindPoseGTM(j, jointBind);
      const FbxAMatrix link = ToFbxAMatrix(jointBind);
      // The link matrix is the joint's global transform at bind time and the transform matrix is
      // the mesh's. The deformation is measured from this pair, so both must describe the same
      // moment.
      clusters[j]->SetTransformLinkMatrix(link);
      clusters[j]->SetTransformMatrix(meshMatrix);
      skin->AddCluster(clusters[j]);
      // The pose repeats the joint's bind matrix, marked as global by the false argument, so that
      // pose and cluster agree.
      pose->Add(clusters[j]->GetLink(), FbxMatrix(link), false, true);
    }
    if (FbxGeometry* geometry = node->GetGeometry()) geometry->AddDeformer(skin);
    // The pose is registered with the scene only after all its joints have been added.
    scene->AddPose(pose);
  }
}
