// Conversion of whole scenes to another axis system or length unit, animation included.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Kestrune/fbxsdk/FbxAnimCurve.h"
#include "Kestrune/fbxsdk/FbxAnimCurveNode.h"
#include "Kestrune/fbxsdk/FbxAxisSystem.h"
#include "Kestrune/fbxsdk/FbxCamera.h"
#include "Kestrune/fbxsdk/FbxCluster.h"
#include "Kestrune/fbxsdk/FbxMesh.h"
#include "Kestrune/fbxsdk/FbxNode.h"
#include "Kestrune/fbxsdk/FbxPose.h"
#include "Kestrune/fbxsdk/FbxScene.h"
#include "Kestrune/fbxsdk/FbxShape.h"

namespace fbxsdk {
namespace {

// The curve nodes connected to a property, in every layer.
std::vector<FbxAnimCurveNode*> CurveNodesOf(const FbxProperty& property) {
  // The nodes are collected first, so callers loop over a list that changed connections do not
  // affect.
  std::vector<FbxAnimCurveNode*> nodes;
  for (int i = 0; i < property.GetSrcObjectCount<FbxAnimCurveNode>(); ++i)
    nodes.push_back(property.GetSrcObject<FbxAnimCurveNode>(i));
  return nodes;
}

// Multiplies a curve's values and slopes by `factor`.
void ScaleCurve(FbxAnimCurve* curve, double factor) {
  for (FbxAnimCurveKey& key : curve->Keys()) {
    key.SetValue(static_cast<float>(key.GetValue() * factor));
    // Slopes are value per time and scale with the values. A TCB key keeps tension, continuity and
    // bias in the same data slots, and these do not depend on the unit or sign of the values.
    if (!(key.GetTangentMode() & FbxAnimCurveDef::eTangentTCB)) {
      key.SetDataFloat(FbxAnimCurveDef::eRightSlope,
                       static_cast<float>(key.GetDataFloat(FbxAnimCurveDef::eRightSlope) * factor));
      key.SetDataFloat(FbxAnimCurveDef::eNextLeftSlope,
                       static_cast<float>(key.GetDataFloat(FbxAnimCurveDef::eNextLeftSlope) * factor));
    }
  }
  curve->SetDefaultValue(curve->GetDefaultValue() * factor);
}

// Multiplies channel `channel` (all channels when -1) of every curve node of a property.
void ScaleAnimation(const FbxProperty& property, int channel, double factor) {
  for (FbxAnimCurveNode* node : CurveNodesOf(property)) {
    for (unsigned int c = 0; c < node->GetChannelsCount(); ++c) {
      if (channel >= 0 && static_cast<int>(c) != channel) continue;
      // The channel's own value applies where no curve drives it, so it has to follow the same
      // factor as the curves.
      node->SetChannelValue(static_cast<int>(c), node->GetChannelValue(static_cast<int>(c)) * factor);
      for (int k = 0; k < node->GetCurveCount(c); ++k)
        ScaleCurve(node->GetCurve(c, static_cast<unsigned int>(k)), factor);
    }
  }
}

void ScaleVector(FbxPropertyT<FbxDouble3>& p, double factor) {
  FbxDouble3 v = p.Get();
  for (int c = 0; c < 3; ++c) v[c] *= factor;
  p.Set(v);
}

// Row 3 holds the translation. Rotation and scaling in the other rows have no length unit and stay
// as they are.
void ScaleTranslation(FbxAMatrix& m, double factor) {
  for (int c = 0; c < 3; ++c) m[3][c] *= factor;
}

// Returns a separate list, so that the callers can edit the objects while walking it.
template <class T>
std::vector<T*> SceneObjects(FbxScene* scene) {
  std::vector<T*> list;
  for (int i = 0; i < scene->GetSrcObjectCount<T>(); ++i) list.push_back(scene->GetSrcObject<T>(i));
  return list;
}

// Negates the coordinate `axis` of every length and the angles about the other axes: the scene
// seen in a mirror across that axis. Polygons are turned round so that they keep facing out.
void MirrorScene(FbxScene* scene, int axis) {
  // Starts as the identity and becomes the mirror matrix. It is its own inverse, so f * M * f
  // below expresses M in mirrored coordinates on both its input and its output side.
  FbxAMatrix f;
  f[axis][axis] = -1.0;
  auto mirrorVector = [axis](FbxPropertyT<FbxDouble3>& p) {
    FbxDouble3 v = p.Get();
    v[axis] = -v[axis];
    p.Set(v);
  };
  // A mirror reverses the sense of turns about the axes that lie in its plane and keeps that about
  // its own axis: for axis 2, angles of (10, 20, 30) become (-10, -20, 30).
  auto mirrorAngles = [axis](FbxPropertyT<FbxDouble3>& p) {
    FbxDouble3 v = p.Get();
    for (int c = 0; c < 3; ++c)
      if (c != axis) v[c] = -v[c];
    p.Set(v);
  };
  for (FbxNode* node : SceneObjects<FbxNode>(scene)) {
    for (FbxPropertyT<FbxDouble3>* p :
         {&node->LclTranslation, &node->RotationOffset, &node->RotationPivot, &node->ScalingOffset,
          &node->ScalingPivot, &node->GeometricTranslation})
      mirrorVector(*p);
    for (FbxPropertyT<FbxDouble3>* p :
         {&node->LclRotation, &node->PreRotation, &node->PostRotation, &node->GeometricRotation})
      mirrorAngles(*p);
    // The curves get the same sign changes as the static values above. Scaling has no sign to
    // change under a mirror along a coordinate axis.
    ScaleAnimation(node->LclTranslation, axis, -1.0);
    for (int c = 0; c < 3; ++c)
      if (c != axis) ScaleAnimation(node->LclRotation, c, -1.0);
  }
  // Normals are directions and flip the same component as the points. Changing the direct values
  // is enough for indexed normals too, since their indices still name the same entries.
  auto mirrorGeometry = [axis](FbxGeometryBase* g) {
    for (FbxVector4& p : g->ControlPoints()) p[axis] = -p[axis];
    for (int i = 0; i < g->GetElementNormalCount(); ++i)
      for (FbxVector4& n : g->GetElementNormal(i)->GetDirectArray().Values()) n[axis] = -n[axis];
  };
  for (FbxMesh* mesh : SceneObjects<FbxMesh>(scene)) {
    mirrorGeometry(mesh);
    // Reverse each polygon's corners (keeping its first corner) and the per-corner data with them.
    const std::vector<int>& starts = mesh->PolygonStarts();
    std::vector<int> vertices = mesh->PolygonVertices();
    // Maps each old corner position to its new one; corners, per-corner layer data and edges all
    // go through this table and so stay in step.
    std::vector<int> newPosition(vertices.size());
    for (int p = 0; p < mesh->GetPolygonCount(); ++p) {
      const int start = starts[p], size = mesh->GetPolygonSize(p);
      // In a polygon of four, corners 0, 1, 2, 3 go to places 0, 3, 2, 1, so A B C D becomes A D C
      // B. The modulo keeps corner 0 in place.
      for (int c = 0; c < size; ++c) newPosition[start + c] = start + (size - c) % size;
    }
    std::vector<int> reordered(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) reordered[newPosition[i]] = vertices[i];
    // Only data stored per polygon corner has to move. Direct elements move their values; indexed
    // ones move the indices and leave the shared values alone. An array whose size differs from
    // the corner count is skipped, as the table would not fit it. The copy is needed because
    // entries would otherwise be overwritten before they are read.
    auto reorderElement = [&](auto* element) {
      if (!element || element->GetMappingMode() != FbxLayerElement::eByPolygonVertex) return;
      if (element->GetReferenceMode() == FbxLayerElement::eDirect) {
        auto& direct = element->GetDirectArray().Values();
        if (direct.size() != vertices.size()) return;
        auto copy = direct;
        for (size_t i = 0; i < copy.size(); ++i) direct[newPosition[i]] = copy[i];
      } else {
        auto& index = element->GetIndexArray().Values();
        if (index.size() != vertices.size()) return;
        auto copy = index;
        for (size_t i = 0; i < copy.size(); ++i) index[newPosition[i]] = copy[i];
      }
    };
    for (int i = 0; i < mesh->GetElementNormalCount(); ++i) reorderElement(mesh->GetElementNormal(i));
    for (int i = 0; i < mesh->GetElementUVCount(); ++i) reorderElement(mesh->GetElementUV(i));
    for (int i = 0; i < mesh->GetElementVertexColorCount(); ++i)
      reorderElement(mesh->GetElementVertexColor(i));
    // An edge from corner c to c + 1 now starts at the new place of corner c + 1.
    std::vector<int> edges = mesh->MeshEdges();
    for (int& e : edges) {
      // Finds the last polygon that starts at or before the edge's corner: with starts 0, 4, 7 and
      // edge 5, upper_bound stops at the 7, which gives polygon 1.
      const int p = static_cast<int>(std::upper_bound(starts.begin(), starts.end(), e) - starts.begin()) - 1;
      const int start = starts[p], size = mesh->GetPolygonSize(p);
      // In the triangle A B C at 4 to 6, edge 5 runs from B to C. The new order is A C B, so C now
      // stands at 5 and the edge from C to B is 5 again.
      e = newPosition[start + (e - start + 1) % size];
    }
    // Copied because `starts` may refer to the mesh's own list, which SetPolygons replaces. The
    // polygon sizes do not change, so the starts stay valid.
    std::vector<int> keptStarts = starts;
    mesh->SetPolygons(std::move(reordered), std::move(keptStarts));
    mesh->SetMeshEdges(std::move(edges));
  }
  for (FbxShape* shape : SceneObjects<FbxShape>(scene)) mirrorGeometry(shape);
  for (FbxCluster* cluster : SceneObjects<FbxCluster>(scene)) {
    FbxAMatrix m;
    // The mirror stands on both sides because the mesh and bone spaces that the matrices map from
    // are mirrored as well as the scene space they map to.
    cluster->SetTransformMatrix(f * cluster->GetTransformMatrix(m) * f);
    cluster->SetTransformLinkMatrix(f * cluster->GetTransformLinkMatrix(m) * f);
    if (cluster->HasTransformAssociateModelMatrix())
      cluster->SetTransformAssociateModelMatrix(f * cluster->GetTransformAssociateModelMatrix(m) * f);
  }
  // Local and global matrices take the same form here, since every node's own space is mirrored.
  for (FbxPose* pose : SceneObjects<FbxPose>(scene)) {
    for (int i = 0; i < pose->GetCount(); ++i)
      pose->Add(pose->GetNode(i), FbxMatrix(f * pose->GetMatrix(i).ToAffine() * f), pose->IsLocalMatrix(i));
  }
}

// Turns the whole scene by the rotation `r` (a signed permutation): each top-level node gets the
// turn in its translation, offsets and pre-rotation, and its translation curves change channels.
void RotateScene(FbxScene* scene, const FbxAMatrix& r) {
  // Turning the top-level nodes turns everything below them, so deeper nodes keep their local
  // transforms.
  FbxNode* root = scene->GetRootNode();
  for (int i = 0; i < root->GetChildCount(); ++i) {
    FbxNode* node = root->GetChild(i);
    // Read before the pivot is overwritten, as the scaling offset below needs the old value.
    const FbxVector4 rp(node->RotationPivot.Get());
    node->LclTranslation.Set(FbxDouble3(r.MultR(FbxVector4(node->LclTranslation.Get()))));
    node->RotationOffset.Set(FbxDouble3(r.MultR(FbxVector4(node->RotationOffset.Get()))));
    node->RotationPivot.Set(FbxDouble3(r.MultR(rp)));
    // Turning the pivot also changes the step back from it, which comes after the rotation and
    // must not turn. The scaling offset makes up the difference: if r sends Y to Z, a pivot of (0,
    // 5, 0) becomes (0, 0, 5) and the offset gains (0, -5, 5).
    node->ScalingOffset.Set(FbxDouble3(FbxVector4(node->ScalingOffset.Get()) + r.MultR(rp) - rp));
    // The turn goes in front of the pre-rotation, so the node's rotation values and curves stay
    // valid without a change.
    if (node->RotationActive.Get()) {
      const FbxAMatrix pre = ComposeEulerRotation(FbxVector4(node->PreRotation.Get()), eEulerXYZ);
      node->PreRotation.Set(FbxDouble3(DecomposeEulerRotation(r * pre, eEulerXYZ)));
    } else {
      // Inactive rotation settings evaluate as XYZ without pre or post rotation; turn them on
      // with exactly that meaning plus the turn.
      node->RotationActive.Set(true);
      node->RotationOrder.Set(eEulerXYZ);
      node->PostRotation.Set(FbxDouble3(0, 0, 0));
      node->PreRotation.Set(FbxDouble3(DecomposeEulerRotation(r, eEulerXYZ)));
    }
    // Translation channel i moves to the axis that r sends it to, with its sign.
    for (FbxAnimCurveNode* curveNode : CurveNodesOf(node->LclTranslation)) {
      if (curveNode->GetChannelsCount() < 3) continue;
      double values[3];
      std::vector<FbxAnimCurve*> curves[3];
      // All three channels are saved and disconnected before any is written. Moving them one at a
      // time would mix a moved curve with those still waiting in the channel it arrives at.
      for (int c = 0; c < 3; ++c) {
        values[c] = curveNode->GetChannelValue(c);
        for (int k = 0; k < curveNode->GetCurveCount(c); ++k)
          curves[c].push_back(curveNode->GetCurve(c, static_cast<unsigned int>(k)));
        FbxProperty channel = curveNode->GetChannel(c);
        while (channel.GetSrcObjectCount() > 0) channel.DisconnectSrcObject(channel.GetSrcObject(0));
      }
      for (int c = 0; c < 3; ++c) {
        // Row c of r is the image of axis c. If r sends Y to Z and Z to -Y, channel 1 goes to 2
        // with sign 1 and channel 2 goes to 1 with sign -1. The entries off the permutation must
        // be exactly zero, since the last nonzero one is taken.
        int to = 0;
        for (int d = 0; d < 3; ++d)
          if (r[c][d] != 0.0) to = d;
        const double sign = r[c][to];
        curveNode->SetChannelValue(to, values[c] * sign);
        for (FbxAnimCurve* curve : curves[c]) {
          if (sign < 0) ScaleCurve(curve, -1.0);
          curveNode->ConnectToChannel(curve, static_cast<unsigned int>(to));
        }
      }
    }
  }
  // The turn is applied on the left only: the scene space changes, while the meshes' and bones'
  // own spaces stay as they were. This differs from the mirror, which changes both.
  for (FbxCluster* cluster : SceneObjects<FbxCluster>(scene)) {
    FbxAMatrix m;
    cluster->SetTransformMatrix(r * cluster->GetTransformMatrix(m));
    cluster->SetTransformLinkMatrix(r * cluster->GetTransformLinkMatrix(m));
    if (cluster->HasTransformAssociateModelMatrix())
      cluster->SetTransformAssociateModelMatrix(r * cluster->GetTransformAssociateModelMatrix(m));
  }
  for (FbxPose* pose : SceneObjects<FbxPose>(scene)) {
    for (int i = 0; i < pose->GetCount(); ++i) {
      const bool local = pose->IsLocalMatrix(i);
      // A local matrix is relative to the parent, so only those of top-level nodes take the turn;
      // global matrices all do.
      if (local && pose->GetNode(i)->GetParent() != root) continue;
      pose->Add(pose->GetNode(i), FbxMatrix(r * pose->GetMatrix(i).ToAffine()), local);
    }
  }
}

}  // namespace

void FbxAxisSystem::ConvertScene(FbxScene* scene) const {
  if (!scene) return;
  const FbxAxisSystem source = scene->GetGlobalSettings().GetAxisSystem();
  if (source == *this) return;
  FbxAMatrix m = source.GetConversionMatrixTo(*this);
  // A negative determinant means that no rotation alone can do the conversion.
  if (m.Determinant() < 0.0) {
    // A change of handedness: mirror across the source's front axis, then turn.
    const int axis = source.FrontAxis();
    MirrorScene(scene, axis);
    FbxAMatrix f;
    f[axis][axis] = -1.0;
    // As f * f is the identity, (m * f) * f equals m: the mirror already done followed by the new
    // m gives the full conversion, and the new m is a pure rotation.
    m = m * f;
  }
  // When the mirror was the whole conversion, m is now the identity and no turn is needed.
  if (m != FbxAMatrix()) RotateScene(scene, m);
  scene->GetGlobalSettings().SetAxisSystem(*this);
}

void FbxSystemUnit::ConvertScene(FbxScene* scene, const ConversionOptions& options) const {
  if (!scene) return;
  // The factor has to be taken before the next line replaces the scene's unit.
  const double factor = scene->GetGlobalSettings().GetSystemUnit().GetConversionFactorTo(*this);
  scene->GetGlobalSettings().SetSystemUnit(*this);
  // The new unit is already recorded here, even when no lengths are scaled.
  if (factor == 1.0 || !std::isfinite(factor) || factor <= 0.0) return;
  // Each node's lengths are relative to its parent, so scaling them all by the same factor scales
  // the global positions by it too. With a factor of 0.01 a translation of 250 becomes 2.5;
  // rotation and scaling values stay.
  for (FbxNode* node : SceneObjects<FbxNode>(scene)) {
    for (FbxPropertyT<FbxDouble3>* p :
         {&node->LclTranslation, &node->RotationOffset, &node->RotationPivot, &node->ScalingOffset,
          &node->ScalingPivot, &node->GeometricTranslation})
      ScaleVector(*p, factor);
    // The destination set holds lengths as well and must stay in the same unit as the source set,
    // or a later pivot conversion would mix the two.
    for (FbxNode::EPivotSet set : {FbxNode::eDestinationPivot}) {
      node->SetRotationOffset(set, node->GetRotationOffset(set) * factor);
      node->SetRotationPivot(set, node->GetRotationPivot(set) * factor);
      node->SetScalingOffset(set, node->GetScalingOffset(set) * factor);
      node->SetScalingPivot(set, node->GetScalingPivot(set) * factor);
      node->SetGeometricTranslation(set, node->GetGeometricTranslation(set) * factor);
    }
    ScaleAnimation(node->LclTranslation, -1, factor);
  }
  // Only the three coordinates are scaled; the fourth component is no length. Normals are
  // directions and are left out.
  auto scalePoints = [factor](FbxGeometryBase* g) {
    for (FbxVector4& p : g->ControlPoints()) {
      for (int c = 0; c < 3; ++c) p[c] *= factor;
    }
  };
  for (FbxGeometryBase* g : SceneObjects<FbxGeometryBase>(scene)) scalePoints(g);
  // The bind matrices hold lengths in their translations only. With the option off they keep their
  // old values while nodes and points are scaled.
  if (options.mConvertClusters) {
    for (FbxCluster* cluster : SceneObjects<FbxCluster>(scene)) {
      FbxAMatrix m;
      cluster->GetTransformMatrix(m);
      ScaleTranslation(m, factor);
      cluster->SetTransformMatrix(m);
      cluster->GetTransformLinkMatrix(m);
      ScaleTranslation(m, factor);
      cluster->SetTransformLinkMatrix(m);
      if (cluster->HasTransformAssociateModelMatrix()) {
        cluster->GetTransformAssociateModelMatrix(m);
        ScaleTranslation(m, factor);
        cluster->SetTransformAssociateModelMatrix(m);
      }
    }
  }
  // Pose matrices are scaled whatever the options say, local and global alike, because both kinds
  // hold their translation in scene units.
  for (FbxPose* pose : SceneObjects<FbxPose>(scene)) {
    for (int i = 0; i < pose->GetCount(); ++i) {
      FbxAMatrix m = pose->GetMatrix(i).ToAffine();
      ScaleTranslation(m, factor);
      pose->Add(pose->GetNode(i), FbxMatrix(m), pose->IsLocalMatrix(i));
    }
  }
  // This option also covers the camera's position, interest point and focus distance, not just the
  // two clip planes.
  if (options.mConvertCameraClipPlanes) {
    for (FbxCamera* camera : SceneObjects<FbxCamera>(scene)) {
      camera->NearPlane.Set(camera->NearPlane.Get() * factor);
      camera->FarPlane.Set(camera->FarPlane.Get() * factor);
      ScaleVector(camera->Position, factor);
      ScaleVector(camera->InterestPosition, factor);
      camera->FocusDistance.Set(camera->FocusDistance.Get() * factor);
    }
  }
}

}  // namespace fbxsdk
