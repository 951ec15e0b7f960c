// Writes a scene as an FBX document: every object reachable from the root node with its
// properties, geometry, deformers, poses, materials, textures (images embedded on request) and
// animation, then the connections between them, in the shapes other FBX readers expect.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Kestrune/fbxfile/Document.h"
#include "Kestrune/fbxfile/DocumentBuilder.h"
#include "Kestrune/fbxfile/FbxFile.h"
#include "Kestrune/fbxfile/GlobalSettings.h"
#include "Kestrune/fbxfile/Node.h"
#include "Kestrune/fbxsdk/CurveEvaluation.h"
#include "Kestrune/fbxsdk/FbxAnimCurve.h"
#include "Kestrune/fbxsdk/FbxAnimCurveNode.h"
#include "Kestrune/fbxsdk/FbxAnimLayer.h"
#include "Kestrune/fbxsdk/FbxAnimStack.h"
#include "Kestrune/fbxsdk/FbxBlendShape.h"
#include "Kestrune/fbxsdk/FbxBlendShapeChannel.h"
#include "Kestrune/fbxsdk/FbxCamera.h"
#include "Kestrune/fbxsdk/FbxCluster.h"
#include "Kestrune/fbxsdk/FbxDocumentInfo.h"
#include "Kestrune/fbxsdk/FbxIOSettings.h"
#include "Kestrune/fbxsdk/FbxManager.h"
#include "Kestrune/fbxsdk/FbxMesh.h"
#include "Kestrune/fbxsdk/FbxNode.h"
#include "Kestrune/fbxsdk/FbxPathUtils.h"
#include "Kestrune/fbxsdk/FbxPose.h"
#include "Kestrune/fbxsdk/FbxScene.h"
#include "Kestrune/fbxsdk/FbxShape.h"
#include "Kestrune/fbxsdk/FbxSkeleton.h"
#include "Kestrune/fbxsdk/FbxSkin.h"
#include "Kestrune/fbxsdk/FbxStatus.h"
#include "Kestrune/fbxsdk/FbxSurfaceMaterial.h"
#include "Kestrune/fbxsdk/FbxTexture.h"
#include "Kestrune/fbxsdk/internal/PropertyData.h"
#include "Kestrune/fbxsdk/internal/SceneIO.h"

namespace fbxsdk {
namespace {

using fbxfile::Node;

// Checked downcast: the class id test has to pass before the static_cast, so a pointer that comes
// back non-null is a T. A null object gives null, which lets callers test and cast in one if.
template <class T>
T* As(FbxObject* o) {
  return o && o->GetClassId().Is(T::ClassId) ? static_cast<T*>(o) : nullptr;
}

// "ByVertice" is the spelling FBX files use for per-control-point data and must stay as it is,
// since readers compare the text. Modes without a case, such as none, become
// "NoMappingInformation".
const char* MappingName(FbxLayerElement::EMappingMode mode) {
  switch (mode) {
    case FbxLayerElement::eByControlPoint:
      return "ByVertice";
    case FbxLayerElement::eByPolygonVertex:
      return "ByPolygonVertex";
    case FbxLayerElement::eByPolygon:
      return "ByPolygon";
    case FbxLayerElement::eByEdge:
      return "ByEdge";
    case FbxLayerElement::eAllSame:
      return "AllSame";
    default:
      return "NoMappingInformation";
  }
}

// Modes without a case fall back to "Direct". The callers write an index array whenever the mode
// is not eDirect, so this text and that test have to agree for a file to be readable.
const char* ReferenceName(FbxLayerElement::EReferenceMode mode) {
  switch (mode) {
    case FbxLayerElement::eIndexToDirect:
      return "IndexToDirect";
    case FbxLayerElement::eIndex:
      return "Index";
    default:
      return "Direct";
  }
}

// Writes the 16 doubles in the order in which the matrix stores them, without transposing.
void AddMatrix(Node* parent, const char* name, const FbxAMatrix& m) {
  parent->AddChild(name)->AddDoubleArray(m.Buffer(), 16);
}

// Local time with milliseconds. Both parts come from the same clock reading, so the milliseconds
// belong to the second shown. tm counts years from 1900 and months from 0: tm_year 124 and tm_mon
// 0 print as 2024-01.
std::string CreationTimeNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  const int ms = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d:%03d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
  return buffer;
}

// Per-control-point normals of a geometry's first normal element: by control point directly, by
// polygon vertex as the normalised average of the corners.
std::vector<FbxVector4> ControlPointNormals(FbxGeometryBase* geometry) {
  // One zero vector per control point, so the early returns below still give a result of the right
  // length. A null geometry gives an empty vector. Mapping modes other than the two handled below
  // leave the zeros in place.
  std::vector<FbxVector4> normals(geometry ? geometry->GetControlPointsCount() : 0, FbxVector4(0, 0, 0, 0));
  FbxGeometryElementNormal* element = geometry ? geometry->GetElementNormal(0) : nullptr;
  if (!element) return normals;
  // Turns a position in the mapping into a value. Outside direct mode the position first goes
  // through the index array: with indices 5, 2, 7, position 1 reads direct value 2.
  auto resolve = [&](int position) {
    const int direct = element->GetReferenceMode() == FbxLayerElement::eDirect
                           ? position
                           : element->GetIndexArray().GetAt(position);
    return element->GetDirectArray().GetAt(direct);
  };
  if (element->GetMappingMode() == FbxLayerElement::eByControlPoint) {
    for (size_t i = 0; i < normals.size(); ++i) normals[i] = resolve(static_cast<int>(i));
  } else if (element->GetMappingMode() == FbxLayerElement::eByPolygonVertex) {
    FbxMesh* mesh = As<FbxMesh>(geometry);
    if (!mesh) return normals;
    // Each corner adds its normal to the point it uses, with equal weight whatever the polygon's
    // size. Corners (0,0,1) and (1,0,0) on one point sum to (1,0,1) and normalise to about
    // (0.71,0,0.71). Indices outside the control points are passed over.
    const std::vector<int>& pv = mesh->PolygonVertices();
    for (size_t i = 0; i < pv.size(); ++i)
      if (pv[i] >= 0 && pv[i] < static_cast<int>(normals.size()))
        normals[pv[i]] = normals[pv[i]] + resolve(static_cast<int>(i));
    for (FbxVector4& n : normals) n.Normalize();
  }
  for (FbxVector4& n : normals) n[3] = 0.0;
  return normals;
}

// Builds the document for one scene in one call to Build. The ids, the collected nodes and the
// gathered links are members that only grow, so a second export needs a new writer.
class SceneWriter {
 public:
  SceneWriter(FbxScene* scene, const std::string& path, const FbxIOSettings* settings)
      : mScene(scene), mPath(path), mSettings(settings) {}

  void Build(fbxfile::Document& doc);

 private:
  // Without settings the caller's fallback decides, so each call site carries its own default:
  // materials, textures, shapes and animation are on, embedding is off.
  bool Option(const char* key, bool fallback) const {
    return mSettings ? mSettings->GetBoolProp(key, fallback) : fallback;
  }
  // Gives the object's id, handing out a new one on first use. This has a side effect: from then
  // on Written answers true for the object. Asking for the id of something that gets no record
  // would therefore let links to it through.
  int64_t Id(const FbxObject* o) {
    auto [it, added] = mIds.emplace(o, mNextId);
    if (added) ++mNextId;
    return it->second;
  }
  // True once Id has been called for the object, which can be before its record exists. Nodes are
  // numbered up front by CollectNodes; other objects count from the moment their writer or a link
  // first asks for their id.
  bool Written(const FbxObject* o) const { return mIds.count(o) != 0; }

  void CollectNodes(FbxNode* node);
  void WriteProperties(Node* record, FbxObject* object);
  void WriteModel(FbxNode* node);
  void WriteAttribute(FbxNodeAttribute* attribute);
  void WriteMesh(FbxMesh* mesh);
  void WriteLayerElements(Node* record, FbxGeometryBase* geometry, int polygonVertexCount);
  void WriteShape(FbxShape* shape);
  void WriteSkin(FbxSkin* skin, FbxGeometry* geometry);
  void WriteBlendShape(FbxBlendShape* blendShape, FbxGeometry* geometry);
  void WriteMaterial(FbxSurfaceMaterial* material);
  void WriteTexture(FbxFileTexture* texture, FbxSurfaceMaterial* material, const std::string& property);
  void WritePose(FbxPose* pose);
  void WriteAnimation();
  void WriteCurve(FbxAnimCurve* curve, FbxAnimCurveNode* node, const std::string& channel);

  FbxScene* mScene;
  std::string mPath;
  const FbxIOSettings* mSettings;
  // Set at the start of Build and used by the Write methods to add records. It is borrowed from
  // the caller, so it must outlive the build.
  fbxfile::Document* mDoc = nullptr;
  std::unordered_map<const FbxObject*, int64_t> mIds;
  // Next free id. It must not reach 0, because WriteModel uses 0 as the destination that stands
  // for the scene root. Videos, which have no object in the scene, draw from the same counter and
  // so cannot collide with other ids.
  int64_t mNextId = 2000000000;
  std::vector<FbxNode*> mNodes;
  // Objects whose record has been written. Attributes, shapes, skins, materials and textures can
  // be reached by more than one route, and this set keeps them to a single record. It differs from
  // mIds, which also holds objects that are numbered but not yet written.
  std::unordered_set<const FbxObject*> mDone;
  // Connections are gathered while writing objects and written after them.
  struct Link {
    int64_t source;
    int64_t destination;
    std::string property;
  };
  std::vector<Link> mLinks;
};

// Depth first, each parent ahead of its children, without the root itself. Since the root gets no
// id here, clusters, pose entries and curve nodes that refer to it fail the Written test and are
// left out.
void SceneWriter::CollectNodes(FbxNode* node) {
  for (int i = 0; i < node->GetChildCount(); ++i) {
    FbxNode* child = node->GetChild(i);
    mNodes.push_back(child);
    Id(child);
    CollectNodes(child);
  }
}

// Adds one row per property: name, type, label, flags, then the value. The row's layout is shared
// with WriteAnimation, which rewrites such a row by hand.
void SceneWriter::WriteProperties(Node* record, FbxObject* object) {
  Node* p70 = fbxfile::Properties70(record);
  for (int i = 0; i < object->GetPropertyCount(); ++i) {
    FbxProperty prop = object->GetPropertyAt(i);
    const FbxPropertyData* d = prop.Data();
    const EFbxType kind = d->type.GetType();
    // These kinds have no simple value to put in a row, so the property is dropped entirely
    // instead of leaving a row without a value.
    if (kind == eFbxReference || kind == eFbxCompound || kind == eFbxBlob || kind == eFbxUndefined ||
        kind == eFbxDouble4x4)
      continue;
    // The letters are joined in a fixed order: an animated, user-defined double gets "A+U", while
    // a hidden property that cannot be animated gets just "H". The plus sign appears only together
    // with "A".
    std::string flags;
    // Enumerations are never animatable in files (some readers refuse "A" on them).
    if ((d->flags & FbxPropertyFlags::eAnimatable) && kind != eFbxEnum) {
      flags += "A";
      if (prop.IsAnimated()) flags += "+";
    }
    if (d->flags & FbxPropertyFlags::eUserDefined) flags += "U";
    if (d->flags & FbxPropertyFlags::eHidden) flags += "H";
    Node* p = fbxfile::AddP(p70, d->name, d->type.GetName(), d->type.GetLabel(), flags);
    switch (kind) {
      case eFbxBool:
      case eFbxChar:
      case eFbxInt:
      case eFbxEnum:
        // Booleans, characters and enumerations share the numeric storage with integers and are
        // written as 32-bit values; any fraction is cut off by the cast.
        p->AddInt32(static_cast<int32_t>(d->numbers[0]));
        break;
      case eFbxFloat:
      case eFbxDouble:
        p->AddDouble(d->numbers[0]);
        break;
      case eFbxDouble2:
      case eFbxDouble3:
      case eFbxDouble4:
        for (int c = 0; c < ComponentCountOf(kind); ++c) p->AddDouble(d->numbers[c]);
        break;
      case eFbxString:
        p->AddString(d->text);
        break;
      case eFbxTime:
      case eFbxLongLong:
      case eFbxULongLong:
        // Times and 64-bit integers come from the separate integer field, because a double holds
        // whole numbers exactly only up to 2^53.
        p->AddInt64(d->integer);
        break;
      default:
        break;
    }
  }
}

// Writes the node's own record and its link to the parent. The subclass comes from the node's
// default attribute, while the attributes themselves are written later by WriteAttribute. A node
// without an attribute, or with a type not listed, is a "Null".
void SceneWriter::WriteModel(FbxNode* node) {
  const char* subclass = "Null";
  bool mesh = false;
  if (FbxNodeAttribute* a = node->GetNodeAttribute()) {
    switch (a->GetAttributeType()) {
      case FbxNodeAttribute::eSkeleton:
        // A skeleton root's model is a joint like the others: importers such as Blender's turn
        // a "Root" model into the armature itself, which drops the joint and its weights. The
        // attribute still says "Root", so the root reads back as one.
        subclass =
            static_cast<FbxSkeleton*>(a)->GetSkeletonType() == FbxSkeleton::eLimb ? "Limb" : "LimbNode";
        break;
      case FbxNodeAttribute::eMesh:
        subclass = "Mesh";
        mesh = true;
        break;
      case FbxNodeAttribute::eCamera:
        subclass = "Camera";
        break;
      case FbxNodeAttribute::eLight:
        subclass = "Light";
        break;
      case FbxNodeAttribute::eMarker:
        subclass = "Marker";
        break;
      default:
        break;
    }
  }
  Node* record = fbxfile::AddObject(*mDoc, "Model", Id(node), node->Name(), "Model", subclass);
  record->AddChild("Version")->AddInt32(232);
  WriteProperties(record, node);
  record->AddChild("Shading")->AddBool(mesh ? 'T' : 'Y');
  record->AddChild("Culling")->AddString("CullingOff");
  FbxNode* parent = node->GetParent();
  // Children of the scene root are linked to 0. For other parents Id just looks up a number, since
  // CollectNodes has already numbered them, so the order in which models are written does not
  // matter.
  mLinks.push_back({Id(node), parent == mScene->GetRootNode() || !parent ? 0 : Id(parent), ""});
}

// An attribute shared by several nodes is written on the first visit; later visits return at once
// and Build still adds a link for each node. Meshes become Geometry records through WriteMesh,
// other attributes become NodeAttribute records.
void SceneWriter::WriteAttribute(FbxNodeAttribute* attribute) {
  if (!mDone.insert(attribute).second) return;
  if (FbxMesh* mesh = As<FbxMesh>(attribute)) return WriteMesh(mesh);
  const char* subclass = "Null";
  const char* flags = "Null";
  switch (attribute->GetAttributeType()) {
    case FbxNodeAttribute::eSkeleton: {
      const FbxSkeleton::EType t = static_cast<FbxSkeleton*>(attribute)->GetSkeletonType();
      // Here the root joint keeps its "Root" type, although WriteModel calls its model "LimbNode".
      // The attribute is the one place in the file where the difference survives, so the two
      // mappings should not be merged.
      subclass = t == FbxSkeleton::eRoot ? "Root" : t == FbxSkeleton::eLimb ? "Limb" : "LimbNode";
      flags = "Skeleton";
      break;
    }
    case FbxNodeAttribute::eCamera:
      subclass = flags = "Camera";
      break;
    case FbxNodeAttribute::eMarker:
      subclass = flags = "Marker";
      break;
    case FbxNodeAttribute::eLight:
      subclass = flags = "Light";
      break;
    case FbxNodeAttribute::eLODGroup:
      subclass = flags = "LodGroup";
      break;
    default:
      break;
  }
  Node* record =
      fbxfile::AddObject(*mDoc, "NodeAttribute", Id(attribute), attribute->Name(), "NodeAttribute", subclass);
  WriteProperties(record, attribute);
  record->AddChild("TypeFlags")->AddString(flags);
  if (FbxCamera* camera = As<FbxCamera>(attribute)) {
    record->AddChild("GeometryVersion")->AddInt32(124);
    // Position, up vector and look-at point are stored as direct children of the camera record,
    // next to the property rows. The values after them are constants and do not come from the
    // camera.
    const FbxDouble3 position = camera->Position.Get(), up = camera->UpVector.Get(),
                     look = camera->InterestPosition.Get();
    Node* n = record->AddChild("Position");
    for (int c = 0; c < 3; ++c) n->AddDouble(position[c]);
    n = record->AddChild("Up");
    for (int c = 0; c < 3; ++c) n->AddDouble(up[c]);
    n = record->AddChild("LookAt");
    for (int c = 0; c < 3; ++c) n->AddDouble(look[c]);
    record->AddChild("ShowInfoOnMoving")->AddInt32(1);
    record->AddChild("ShowAudio")->AddInt32(0);
    n = record->AddChild("AudioColor");
    for (double v : {0.0, 1.0, 0.0}) n->AddDouble(v);
    record->AddChild("CameraOrthoZoom")->AddDouble(1.0);
  }
}

void SceneWriter::WriteMesh(FbxMesh* mesh) {
  Node* record = fbxfile::AddObject(*mDoc, "Geometry", Id(mesh), mesh->Name(), "Geometry", "Mesh");
  WriteProperties(record, mesh);
  const int points = mesh->GetControlPointsCount();
  // The array is handed out uninitialised, so the loop has to fill all 3 * points values. The
  // fourth component of a control point is not stored.
  double* v = static_cast<double*>(
      record->AddChild("Vertices")->AddArrayUninitialized(fbxfile::PropertyType::DoubleArray, 3u * points));
  for (int i = 0; i < points; ++i)
    for (int c = 0; c < 3; ++c) v[3 * i + c] = mesh->GetControlPoints()[i][c];
  const std::vector<int>& pv = mesh->PolygonVertices();
  int32_t* indices = static_cast<int32_t*>(
      record->AddChild("PolygonVertexIndex")
          ->AddArrayUninitialized(fbxfile::PropertyType::Int32Array, static_cast<uint32_t>(pv.size())));
  for (size_t i = 0; i < pv.size(); ++i) indices[i] = pv[i];
  // The last corner of a polygon is stored as its bitwise complement, which is how a reader finds
  // where polygons end. A quad 0, 1, 2, 3 becomes 0, 1, 2, -4. This works on the copied array, so
  // the mesh keeps its plain indices. Polygons need at least one corner.
  for (int p = 0; p < mesh->GetPolygonCount(); ++p) {
    const int last = mesh->GetPolygonVertexIndex(p) + mesh->GetPolygonSize(p) - 1;
    indices[last] = ~indices[last];
  }
  // Edges: those of the mesh, or the distinct polygon sides in the order first met.
  std::vector<int> edges = mesh->MeshEdges();
  if (edges.empty() && mesh->GetPolygonCount() > 0) {
    std::unordered_set<uint64_t> seen;
    seen.reserve(pv.size());
    for (int p = 0; p < mesh->GetPolygonCount(); ++p) {
      const int start = mesh->GetPolygonVertexIndex(p), size = mesh->GetPolygonSize(p);
      for (int c = 0; c < size; ++c) {
        // The unsigned casts keep sign bits out of the 64-bit key built below. The modulo closes
        // the polygon by joining its last corner to its first.
        const uint32_t a = static_cast<uint32_t>(pv[start + c]),
                       b = static_cast<uint32_t>(pv[start + (c + 1) % size]);
        // The smaller point goes into the upper half of the key, so both directions of a side give
        // the same key. Triangles 0,1,2 and 2,1,3 share side 1-2: position 3 is a repeat, and the
        // edges are 0, 1, 2, 4, 5.
        if (seen.insert(a < b ? (uint64_t(a) << 32 | b) : (uint64_t(b) << 32 | a)).second)
          edges.push_back(start + c);
      }
    }
  }
  record->AddChild("Edges")->AddInt32Array(edges.data(), static_cast<uint32_t>(edges.size()));
  record->AddChild("GeometryVersion")->AddInt32(124);
  WriteLayerElements(record, mesh, static_cast<int>(pv.size()));
  // Deformers are written from here, so they inherit the guard in WriteAttribute and are visited
  // once per mesh. Blend shapes can be switched off by option; deformers of other kinds are
  // ignored.
  for (int d = 0; d < mesh->GetDeformerCount(); ++d) {
    FbxDeformer* deformer = mesh->GetDeformer(d);
    if (FbxSkin* skin = As<FbxSkin>(deformer)) WriteSkin(skin, mesh);
    if (FbxBlendShape* shape = As<FbxBlendShape>(deformer); shape && Option(EXP_FBX_SHAPE, true))
      WriteBlendShape(shape, mesh);
  }
}

// Writes one record per layer element, then the layers that refer to them. Element i of a type
// goes to layer i: a mesh with one normal element and two UV sets gets layer 0 with normal 0 and
// UV 0, and layer 1 with UV 1.
void SceneWriter::WriteLayerElements(Node* record, FbxGeometryBase* geometry, int) {
  struct LayerEntry {
    const char* type;
    int index;
  };
  std::vector<std::vector<LayerEntry>> layers;
  // Grows the list on demand, so a type may start at a higher layer than the others have reached.
  // The one number serves as both the layer and the index of the element within its type.
  auto addToLayer = [&](int layer, const char* type) {
    if (static_cast<int>(layers.size()) <= layer) layers.resize(layer + 1);
    layers[layer].push_back({type, layer});
  };
  // Common opening of the element records. indexToDirect overrides the element's own reference
  // mode; materials use it because their values are written purely as indices.
  auto header = [&](const char* name, int index, int version, const FbxLayerElement* e, bool indexToDirect) {
    Node* n = record->AddChild(name);
    n->AddInt32(index);
    n->AddChild("Version")->AddInt32(version);
    n->AddChild("Name")->AddString(e->GetName());
    n->AddChild("MappingInformationType")->AddString(MappingName(e->GetMappingMode()));
    n->AddChild("ReferenceInformationType")
        ->AddString(indexToDirect ? "IndexToDirect" : ReferenceName(e->GetReferenceMode()));
    return n;
  };
  auto addIndex = [](Node* n, const char* name, const std::vector<int>& values) {
    n->AddChild(name)->AddInt32Array(values.data(), static_cast<uint32_t>(values.size()));
  };
  for (int i = 0; i < geometry->GetElementNormalCount(); ++i) {
    const FbxGeometryElementNormal* e = geometry->GetElementNormal(i);
    Node* n = header("LayerElementNormal", i, 101, e, false);
    const auto& values = e->GetDirectArray().Values();
    // Three numbers per normal, the fourth component being dropped. The size follows the direct
    // array, which may be shorter than the number of corners when an index array lets corners
    // share values.
    double* d = static_cast<double*>(n->AddChild("Normals")->AddArrayUninitialized(
        fbxfile::PropertyType::DoubleArray, 3u * static_cast<uint32_t>(values.size())));
    for (size_t k = 0; k < values.size(); ++k)
      for (int c = 0; c < 3; ++c) d[3 * k + c] = values[k][c];
    if (e->GetReferenceMode() != FbxLayerElement::eDirect)
      addIndex(n, "NormalsIndex", e->GetIndexArray().Values());
    addToLayer(i, "LayerElementNormal");
  }
  for (int i = 0; i < geometry->GetElementSmoothingCount(); ++i) {
    const FbxGeometryElementSmoothing* e = geometry->GetElementSmoothing(i);
    Node* n = header("LayerElementSmoothing", i, 102, e, false);
    addIndex(n, "Smoothing", e->GetDirectArray().Values());
    if (e->GetReferenceMode() != FbxLayerElement::eDirect)
      addIndex(n, "SmoothingIndex", e->GetIndexArray().Values());
    addToLayer(i, "LayerElementSmoothing");
  }
  for (int i = 0; i < geometry->GetElementVertexColorCount(); ++i) {
    const FbxGeometryElementVertexColor* e = geometry->GetElementVertexColor(i);
    Node* n = header("LayerElementColor", i, 101, e, false);
    const auto& values = e->GetDirectArray().Values();
    double* d = static_cast<double*>(n->AddChild("Colors")->AddArrayUninitialized(
        fbxfile::PropertyType::DoubleArray, 4u * static_cast<uint32_t>(values.size())));
    for (size_t k = 0; k < values.size(); ++k) {
      d[4 * k] = values[k].mRed;
      d[4 * k + 1] = values[k].mGreen;
      d[4 * k + 2] = values[k].mBlue;
      d[4 * k + 3] = values[k].mAlpha;
    }
    if (e->GetReferenceMode() != FbxLayerElement::eDirect)
      addIndex(n, "ColorIndex", e->GetIndexArray().Values());
    addToLayer(i, "LayerElementColor");
  }
  for (int i = 0; i < geometry->GetElementUVCount(); ++i) {
    const FbxGeometryElementUV* e = geometry->GetElementUV(i);
    Node* n = header("LayerElementUV", i, 101, e, false);
    const auto& values = e->GetDirectArray().Values();
    double* d = static_cast<double*>(n->AddChild("UV")->AddArrayUninitialized(
        fbxfile::PropertyType::DoubleArray, 2u * static_cast<uint32_t>(values.size())));
    for (size_t k = 0; k < values.size(); ++k) {
      d[2 * k] = values[k][0];
      d[2 * k + 1] = values[k][1];
    }
    if (e->GetReferenceMode() != FbxLayerElement::eDirect)
      addIndex(n, "UVIndex", e->GetIndexArray().Values());
    addToLayer(i, "LayerElementUV");
  }
  for (int i = 0; i < geometry->GetElementMaterialCount(); ++i) {
    const FbxGeometryElementMaterial* e = geometry->GetElementMaterial(i);
    // A material element without any index says nothing; readers reject its empty array.
    if (e->GetIndexArray().GetCount() == 0) continue;
    Node* n = header("LayerElementMaterial", i, 101, e, true);
    addIndex(n, "Materials", e->GetIndexArray().Values());
    addToLayer(i, "LayerElementMaterial");
  }
  // Layers come after the elements because their contents are known only once all types have been
  // gone through.
  for (size_t l = 0; l < layers.size(); ++l) {
    Node* layer = record->AddChild("Layer");
    layer->AddInt32(static_cast<int32_t>(l));
    layer->AddChild("Version")->AddInt32(100);
    for (const LayerEntry& entry : layers[l]) {
      Node* le = layer->AddChild("LayerElement");
      le->AddChild("Type")->AddString(entry.type);
      le->AddChild("TypedIndex")->AddInt32(entry.index);
    }
  }
}

// Writes the shape as three parallel arrays: Indexes with N points, Vertices and Normals with 3N
// numbers each. If only point 2 moves, by (0,1,0), they hold 2, then 0,1,0, then 0,0,0.
void SceneWriter::WriteShape(FbxShape* shape) {
  if (!mDone.insert(shape).second) return;
  Node* record = fbxfile::AddObject(*mDoc, "Geometry", Id(shape), shape->Name(), "Geometry", "Shape");
  record->AddChild("Version")->AddInt32(100);
  // Only the points that move are written, as offsets from the base geometry.
  FbxGeometry* base = shape->GetBaseGeometry();
  const int baseCount = base ? base->GetControlPointsCount() : 0;
  const std::vector<FbxVector4> baseNormals = ControlPointNormals(base);
  const std::vector<FbxVector4>& points = shape->ControlPoints();
  FbxGeometryElementNormal* normalElement = shape->GetElementNormal(0);
  const bool hasNormals = normalElement && normalElement->GetDirectArray().GetCount() > 0;
  std::vector<int32_t> indexes;
  std::vector<double> offsets, normalOffsets;
  for (size_t i = 0; i < points.size(); ++i) {
    // Points beyond the base, or all points when there is no base, are measured from the origin,
    // so their offset is their full position.
    const FbxVector4 b =
        static_cast<int>(i) < baseCount ? base->GetControlPointAt(static_cast<int>(i)) : FbxVector4(0, 0, 0);
    const FbxVector4 delta = points[i] - b;
    FbxVector4 normalDelta(0, 0, 0, 0);
    if (hasNormals) {
      // Only normals stored per control point can be paired with a point here. With another
      // mapping the position stays -1 and the normal offset stays zero.
      const int position =
          normalElement->GetMappingMode() == FbxLayerElement::eByControlPoint ? static_cast<int>(i) : -1;
      if (position >= 0) {
        const int direct = normalElement->GetReferenceMode() == FbxLayerElement::eDirect
                               ? position
                               : normalElement->GetIndexArray().GetAt(position);
        const FbxVector4 n = normalElement->GetDirectArray().GetAt(direct);
        // Without a base normal the whole normal of the shape counts as the offset, so the point
        // is listed even if it has not moved.
        const FbxVector4 bn = i < baseNormals.size() ? baseNormals[i] : FbxVector4(0, 0, 0, 0);
        normalDelta = n - bn;
      }
    }
    // Compared with exact zero, without a tolerance, so the smallest movement is kept. A point
    // that stays put but turns its normal is kept as well.
    if (delta[0] == 0.0 && delta[1] == 0.0 && delta[2] == 0.0 && normalDelta[0] == 0.0 &&
        normalDelta[1] == 0.0 && normalDelta[2] == 0.0)
      continue;
    indexes.push_back(static_cast<int32_t>(i));
    for (int c = 0; c < 3; ++c) {
      offsets.push_back(delta[c]);
      normalOffsets.push_back(normalDelta[c]);
    }
  }
  // A shape that moves nothing still lists one point, unmoved: readers such as Blender's take a
  // shape without points for a damaged one and refuse the whole file.
  if (indexes.empty() && !points.empty()) {
    indexes.push_back(0);
    offsets.assign(3, 0.0);
    normalOffsets.assign(3, 0.0);
  }
  record->AddChild("Indexes")->AddInt32Array(indexes.data(), static_cast<uint32_t>(indexes.size()));
  record->AddChild("Vertices")->AddDoubleArray(offsets.data(), static_cast<uint32_t>(offsets.size()));
  record->AddChild("Normals")->AddDoubleArray(normalOffsets.data(),
                                              static_cast<uint32_t>(normalOffsets.size()));
}

// Writes the skin, its link to the geometry, and a sub-deformer for each cluster whose joint is in
// the file. Joints may sit anywhere in the hierarchy, because the nodes were all numbered before
// the first mesh is written.
void SceneWriter::WriteSkin(FbxSkin* skin, FbxGeometry* geometry) {
  if (!mDone.insert(skin).second) return;
  Node* record = fbxfile::AddObject(*mDoc, "Deformer", Id(skin), skin->Name(), "Deformer", "Skin");
  record->AddChild("Version")->AddInt32(101);
  record->AddChild("Link_DeformAcuracy")->AddDouble(skin->GetDeformAccuracy());
  // Indexed by the skinning type's numeric value, so the order must match the enumeration and a
  // new type needs an entry here.
  static const char* kTypes[] = {"Rigid", "Linear", "DualQuaternion", "Blend"};
  record->AddChild("SkinningType")->AddString(kTypes[skin->GetSkinningType()]);
  mLinks.push_back({Id(skin), Id(geometry), ""});
  for (int c = 0; c < skin->GetClusterCount(); ++c) {
    FbxCluster* cluster = skin->GetCluster(c);
    FbxNode* link = cluster->GetLink();
    // A cluster whose joint is not in the file cannot be read back by other programs.
    if (!link || !Written(link)) continue;
    Node* cr = fbxfile::AddObject(*mDoc, "Deformer", Id(cluster), cluster->Name(), "SubDeformer", "Cluster");
    cr->AddChild("Version")->AddInt32(100);
    Node* user = cr->AddChild("UserData");
    user->AddString("");
    user->AddString("");
    // Clusters without weights keep their record and links but get no Indexes or Weights, instead
    // of two empty arrays. Both arrays use the same count, since weight i belongs to index i.
    if (cluster->GetControlPointIndicesCount() > 0) {
      cr->AddChild("Indexes")->AddInt32Array(cluster->GetControlPointIndices(),
                                             static_cast<uint32_t>(cluster->GetControlPointIndicesCount()));
      cr->AddChild("Weights")->AddDoubleArray(cluster->GetControlPointWeights(),
                                              static_cast<uint32_t>(cluster->GetControlPointIndicesCount()));
    }
    FbxAMatrix transform, linkMatrix;
    cluster->GetTransformMatrix(transform);
    cluster->GetTransformLinkMatrix(linkMatrix);
    // Files hold the geometry's bind matrix as seen from the joint.
    AddMatrix(cr, "Transform", linkMatrix.Inverse() * transform);
    AddMatrix(cr, "TransformLink", linkMatrix);
    if (cluster->HasTransformAssociateModelMatrix()) {
      FbxAMatrix associate;
      AddMatrix(cr, "TransformAssociateModel", cluster->GetTransformAssociateModelMatrix(associate));
    }
    mLinks.push_back({Id(cluster), Id(skin), ""});
    // The joint is the source and the cluster the destination, the reverse of what the name of the
    // link suggests.
    mLinks.push_back({Id(link), Id(cluster), ""});
  }
}

// Writes a three-level chain, shapes into channels into the blend shape into the geometry. Writing
// the channels here also gives them ids, which WriteAnimation needs to keep curves on their
// weights; with shapes switched off, those curves are left out.
void SceneWriter::WriteBlendShape(FbxBlendShape* blendShape, FbxGeometry* geometry) {
  if (!mDone.insert(blendShape).second) return;
  Node* record =
      fbxfile::AddObject(*mDoc, "Deformer", Id(blendShape), blendShape->Name(), "Deformer", "BlendShape");
  record->AddChild("Version")->AddInt32(100);
  mLinks.push_back({Id(blendShape), Id(geometry), ""});
  for (int c = 0; c < blendShape->GetBlendShapeChannelCount(); ++c) {
    FbxBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(c);
    Node* cr = fbxfile::AddObject(*mDoc, "Deformer", Id(channel), channel->Name(), "SubDeformer",
                                  "BlendShapeChannel");
    cr->AddChild("Version")->AddInt32(100);
    WriteProperties(cr, channel);
    cr->AddChild("DeformPercent")->AddDouble(channel->DeformPercent.Get());
    // The percentages at which the channel's target shapes are fully reached. They are matched to
    // the shapes by position, so the shapes below have to be linked in the same order.
    const std::vector<double>& full = channel->FullWeights();
    cr->AddChild("FullWeights")->AddDoubleArray(full.data(), static_cast<uint32_t>(full.size()));
    mLinks.push_back({Id(channel), Id(blendShape), ""});
    for (int s = 0; s < channel->GetTargetShapeCount(); ++s) {
      FbxShape* shape = channel->GetTargetShape(s);
      WriteShape(shape);
      // Added even when WriteShape returned early, so a shape used by two channels has one record
      // and two links.
      mLinks.push_back({Id(shape), Id(channel), ""});
    }
  }
}

// Writes the material once, however many nodes use it, and then the file textures attached to its
// properties. Build adds the links from material to node.
void SceneWriter::WriteMaterial(FbxSurfaceMaterial* material) {
  if (!mDone.insert(material).second) return;
  Node* record = fbxfile::AddObject(*mDoc, "Material", Id(material), material->Name(), "Material", "");
  record->AddChild("Version")->AddInt32(102);
  // Lower case, so "Phong" is stored as "phong"; an empty name becomes "unknown".
  std::string model = material->ShadingModel.Get().Lower().Str();
  record->AddChild("ShadingModel")->AddString(model.empty() ? "unknown" : model);
  record->AddChild("MultiLayer")->AddInt32(material->MultiLayer.Get() ? 1 : 0);
  WriteProperties(record, material);
  if (!Option(EXP_FBX_TEXTURE, true)) return;
  // Textures are found through the property they feed, and the property's name travels with the
  // link so that a reader can attach the image to, say, the diffuse colour. Other kinds of texture
  // are not written.
  for (int i = 0; i < material->GetPropertyCount(); ++i) {
    FbxProperty property = material->GetPropertyAt(i);
    for (int t = 0; t < property.GetSrcObjectCount<FbxFileTexture>(); ++t)
      WriteTexture(property.GetSrcObject<FbxFileTexture>(t), material, property.GetName().Str());
  }
}

void SceneWriter::WriteTexture(FbxFileTexture* texture, FbxSurfaceMaterial* material,
                               const std::string& property) {
  // Pushed ahead of the guard on purpose: a texture used by two materials, or by two properties of
  // one, needs a link for each use but just one record.
  mLinks.push_back({Id(texture), Id(material), property});
  if (!mDone.insert(texture).second) return;
  const std::string folder = FbxPathUtils::GetFolderName(mPath.c_str()).Str();
  std::string absolute = texture->GetFileName();
  std::string relative = texture->GetRelativeFileName();
  // A relative file name is taken as relative to the folder of the FBX file, not to the working
  // directory. Writing out/car.fbx with tex/a.png keeps tex/a.png as the relative name and joins
  // it to out for the absolute one.
  if (!absolute.empty() && FbxPathUtils::IsRelative(absolute.c_str())) {
    if (relative.empty()) relative = absolute;
    absolute = FbxPathUtils::Bind(folder.c_str(), absolute.c_str()).Str();
  }
  if (relative.empty() && !absolute.empty()) {
    std::error_code ec;
    // Works on the text of the paths without touching the disk. From folder /w/out, /w/tex/a.png
    // becomes ../tex/a.png. If no relative form exists, for example between an absolute and a
    // relative path, the bare file name is used.
    const std::filesystem::path rel =
        std::filesystem::path(absolute).lexically_relative(folder.empty() ? "." : folder);
    relative = rel.empty() ? FbxPathUtils::GetFileName(absolute.c_str()).Str() : rel.generic_string();
  }
  const std::string name = texture->Name();
  // The Video record has no object in the scene to hang an id on, so the number is taken straight
  // from the counter. It is not entered in mIds.
  const int64_t videoId = mNextId++;
  Node* video = fbxfile::AddObject(*mDoc, "Video", videoId, name, "Video", "Clip");
  video->AddChild("Type")->AddString("Clip");
  Node* vp = fbxfile::Properties70(video);
  fbxfile::AddPString(vp, "Path", absolute, "XRefUrl");
  fbxfile::AddPString(vp, "RelPath", relative, "XRefUrl");
  video->AddChild("UseMipMap")->AddInt32(0);
  video->AddChild("Filename")->AddString(absolute);
  video->AddChild("RelativeFilename")->AddString(relative);
  // Only regular files are embedded: opening a FIFO or a device named as an image would block
  // the write or read without end.
  std::error_code regularError;
  // The overload with an error code returns false for a missing or unreadable path instead of
  // throwing, so such an image is simply referenced by name.
  if (Option(EXP_FBX_EMBEDDED, false) && std::filesystem::is_regular_file(absolute, regularError)) {
    std::ifstream in(absolute, std::ios::binary);
    if (in) {
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // The length is written as a 32-bit number, and files of 0x7fffffff bytes (2147483647) or
      // more are not embedded. Like empty or unreadable files, they still appear through their
      // paths.
      if (!bytes.empty() && bytes.size() < 0x7fffffffu)
        video->AddChild("Content")->AddRaw(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
  }
  Node* record = fbxfile::AddObject(*mDoc, "Texture", Id(texture), name, "Texture", "");
  record->AddChild("Type")->AddString("TextureVideoClip");
  record->AddChild("Version")->AddInt32(202);
  record->AddChild("TextureName")->AddString(fbxfile::ObjectNameString(name, "Texture"));
  WriteProperties(record, texture);
  record->AddChild("Media")->AddString(fbxfile::ObjectNameString(name, "Video"));
  record->AddChild("FileName")->AddString(absolute);
  record->AddChild("RelativeFilename")->AddString(relative);
  Node* n = record->AddChild("ModelUVTranslation");
  n->AddDouble(0.0);
  n->AddDouble(0.0);
  n = record->AddChild("ModelUVScaling");
  n->AddDouble(1.0);
  n->AddDouble(1.0);
  record->AddChild("Texture_Alpha_Source")->AddString("None");
  n = record->AddChild("Cropping");
  for (int i = 0; i < 4; ++i) n->AddInt32(0);
  mLinks.push_back({videoId, Id(texture), ""});
}

void SceneWriter::WritePose(FbxPose* pose) {
  // Gathered first because NbPoseNodes precedes the entries and has to equal their number. Nodes
  // outside the written hierarchy, the root among them, are left out.
  std::vector<int> entries;
  for (int i = 0; i < pose->GetCount(); ++i)
    if (Written(pose->GetNode(i))) entries.push_back(i);
  const char* type = pose->IsBindPose() ? "BindPose" : "RestPose";
  Node* record = fbxfile::AddObject(*mDoc, "Pose", Id(pose), pose->Name(), "Pose", type);
  record->AddChild("Type")->AddString(type);
  record->AddChild("Version")->AddInt32(100);
  record->AddChild("NbPoseNodes")->AddInt32(static_cast<int32_t>(entries.size()));
  for (int i : entries) {
    Node* entry = record->AddChild("PoseNode");
    entry->AddChild("Node")->AddInt64(Id(pose->GetNode(i)));
    entry->AddChild("Matrix")->AddDoubleArray(pose->GetMatrix(i).Buffer(), 16);
    // Local is present only for local matrices; its absence means the matrix is global.
    if (pose->IsLocalMatrix(i)) entry->AddChild("Local")->AddInt32(1);
  }
}

// Writes key times and values one by one, but tangent attributes as runs of equal neighbours. Five
// keys of which the first three and the last two agree give two flags, eight data floats and the
// counts 3 and 2. The counts add up to the number of keys.
void SceneWriter::WriteCurve(FbxAnimCurve* curve, FbxAnimCurveNode* node, const std::string& channel) {
  const std::vector<FbxAnimCurveKey>& keys = curve->Keys();
  // A curve without keys is left out: some readers fail on it.
  if (keys.empty()) return;
  Node* record = fbxfile::AddObject(*mDoc, "AnimationCurve", Id(curve), curve->Name(), "AnimCurve", "");
  record->AddChild("Default")->AddDouble(curve->GetDefaultValue());
  record->AddChild("KeyVer")->AddInt32(4009);
  const uint32_t count = static_cast<uint32_t>(keys.size());
  int64_t* times = static_cast<int64_t*>(
      record->AddChild("KeyTime")->AddArrayUninitialized(fbxfile::PropertyType::Int64Array, count));
  float* values = static_cast<float*>(
      record->AddChild("KeyValueFloat")->AddArrayUninitialized(fbxfile::PropertyType::FloatArray, count));
  std::vector<int32_t> flags, refs;
  std::vector<float> data;
  for (uint32_t k = 0; k < count; ++k) {
    const FbxAnimCurveKey& key = keys[k];
    times[k] = key.GetTime().Get();
    values[k] = key.GetValue();
    // Four floats describe the stretch from this key to the next. Slots that are not set stay
    // zero, which matters because they take part in the comparison below.
    float slots[4] = {0, 0, 0, 0};
    const bool tcb = key.GetTangentMode() & FbxAnimCurveDef::eTangentTCB;
    if (tcb) {
      for (int s = 0; s < 3; ++s) slots[s] = key.GetDataFloat(static_cast<FbxAnimCurveDef::EDataIndex>(s));
    } else {
      // The slopes as this layer evaluates them, so that readers that take the stored slopes
      // draw the same curve as readers that compute automatic tangents.
      slots[0] =
          static_cast<float>(KeyRightDerivative(keys.data(), static_cast<int>(count), static_cast<int>(k)));
      // The left slope is that of the next key, since it shapes the end of this stretch. The last
      // key has no stretch after it and gets 0.
      slots[1] = k + 1 < count ? static_cast<float>(KeyLeftDerivative(keys.data(), static_cast<int>(count),
                                                                      static_cast<int>(k + 1)))
                               : 0.0f;
      // Clamps a weight to 0..1 and stores it in 16 bits as ten-thousandths, so 0.25 becomes 2500.
      // The clamp keeps the value at 10000 or below, well within the half it is given.
      auto packed = [](float w) {
        const long v = std::lround(std::min(std::max(w, 0.0f), 1.0f) * 10000.0f);
        return static_cast<uint32_t>(v) & 0xffffu;
      };
      const bool weighted = key.GetTangentWeightMode() != FbxAnimCurveDef::eWeightedNone;
      // The right weight fills the lower 16 bits, the next key's left weight the upper. The
      // constant is 3333 in both halves, the same as packing a weight of one third twice.
      const uint32_t bits = weighted ? (packed(key.GetDataFloat(FbxAnimCurveDef::eRightWeight)) |
                                        packed(key.GetDataFloat(FbxAnimCurveDef::eNextLeftWeight)) << 16)
                                     : 0x0D050D05u;
      // The bits are copied, not converted: the slot is typed as a float but holds two packed
      // integers, and a cast would change them.
      std::memcpy(&slots[2], &bits, 4);
    }
    // Only the latest run is compared, so equal attributes separated by a different key start a
    // new run. The empty test must come first, as back() and the last four floats do not exist
    // before the first key. Comparing bytes suits the packed slot, whose value as a float means
    // nothing.
    const bool same = !flags.empty() && flags.back() == key.GetFlags() &&
                      std::memcmp(&data[data.size() - 4], slots, sizeof slots) == 0;
    if (same) {
      ++refs.back();
    } else {
      flags.push_back(key.GetFlags());
      data.insert(data.end(), slots, slots + 4);
      refs.push_back(1);
    }
  }
  record->AddChild("KeyAttrFlags")->AddInt32Array(flags.data(), static_cast<uint32_t>(flags.size()));
  record->AddChild("KeyAttrDataFloat")->AddFloatArray(data.data(), static_cast<uint32_t>(data.size()));
  record->AddChild("KeyAttrRefCount")->AddInt32Array(refs.data(), static_cast<uint32_t>(refs.size()));
  // The channel name with its "d|" prefix must equal the name of the row that WriteAnimation puts
  // on the curve node, or the curve would feed a property that is not there.
  mLinks.push_back({Id(curve), Id(node), "d|" + channel});
}

// Goes down from stacks to layers, curve nodes and curves, linking each to its owner. It has to
// run after nodes, attributes and materials are written, because a curve node is kept only if its
// target already has an id.
void SceneWriter::WriteAnimation() {
  const int stacks = mScene->GetSrcObjectCount<FbxAnimStack>();
  Node* takes = mDoc->Find("Takes");
  FbxAnimStack* current = mScene->GetCurrentAnimationStack();
  // Both the Takes section and a current stack are needed. The condition guards the whole choice,
  // so FindChild is not called on a null section.
  if (Node* currentTake = takes && current ? takes->FindChild("Current") : nullptr) {
    currentTake->ClearProperties();
    currentTake->AddString(current->Name());
  }
  for (int s = 0; s < stacks; ++s) {
    FbxAnimStack* stack = mScene->GetSrcObject<FbxAnimStack>(s);
    Node* record = fbxfile::AddObject(*mDoc, "AnimationStack", Id(stack), stack->Name(), "AnimStack", "");
    WriteProperties(record, stack);
    // Besides the AnimationStack record, the time ranges are repeated in the older Takes section
    // for readers that look there. Times are written as the raw 64-bit count.
    if (takes) {
      Node* take = takes->AddChild("Take");
      take->AddString(stack->Name());
      take->AddChild("FileName")->AddString(stack->Name() + ".tak");
      Node* local = take->AddChild("LocalTime");
      local->AddInt64(stack->LocalStart.Get().Get());
      local->AddInt64(stack->LocalStop.Get().Get());
      Node* reference = take->AddChild("ReferenceTime");
      reference->AddInt64(stack->ReferenceStart.Get().Get());
      reference->AddInt64(stack->ReferenceStop.Get().Get());
    }
    for (int l = 0; l < stack->GetMemberCount<FbxAnimLayer>(); ++l) {
      FbxAnimLayer* layer = stack->GetMember<FbxAnimLayer>(l);
      Node* lr = fbxfile::AddObject(*mDoc, "AnimationLayer", Id(layer), layer->Name(), "AnimLayer", "");
      WriteProperties(lr, layer);
      mLinks.push_back({Id(layer), Id(stack), ""});
      for (int n = 0; n < layer->GetMemberCount<FbxAnimCurveNode>(); ++n) {
        FbxAnimCurveNode* node = layer->GetMember<FbxAnimCurveNode>(n);
        FbxProperty target = node->GetDstProperty();
        // Curve nodes of objects that are not in the file are left out.
        if (!target.IsValid() || !Written(target.GetFbxObject())) continue;
        Node* nr =
            fbxfile::AddObject(*mDoc, "AnimationCurveNode", Id(node), node->Name(), "AnimCurveNode", "");
        Node* p70 = fbxfile::Properties70(nr);
        // A row is written for each channel, also for those without a curve, so that their fixed
        // value is not lost.
        for (unsigned int c = 0; c < node->GetChannelsCount(); ++c)
          fbxfile::AddPNumber(p70, "d|" + node->GetChannelName(static_cast<int>(c)).Str(),
                              node->GetChannelValue(static_cast<int>(c)), "A");
        // A curve node has two owners: the layer it belongs to, and the property it drives. The
        // second link names the property, for instance a node's translation.
        mLinks.push_back({Id(node), Id(layer), ""});
        mLinks.push_back({Id(node), Id(target.GetFbxObject()), target.GetName().Str()});
        for (unsigned int c = 0; c < node->GetChannelsCount(); ++c)
          for (int k = 0; k < node->GetCurveCount(c); ++k)
            WriteCurve(node->GetCurve(c, static_cast<unsigned int>(k)), node,
                       node->GetChannelName(static_cast<int>(c)).Str());
      }
    }
  }
  if (current) {
    if (Node* documents = mDoc->Find("Documents"))
      if (Node* document = documents->FindChild("Document"))
        if (Node* p70 = document->FindChild("Properties70"))
          for (Node* p = p70->FirstChild(); p; p = p->NextSibling())
            if (p->PropertyCount() >= 5 && p->Prop(0).String() == "ActiveAnimStackName") {
              std::string name = current->Name();
              p->ClearProperties();
              p->AddString("ActiveAnimStackName");
              p->AddString("KString");
              p->AddString("");
              p->AddString("");
              p->AddString(name);
            }
  }
}

// Fixes the order the other methods depend on: settings and empty document first, then ids for the
// nodes, models, attributes with their deformers, materials, poses, animation, and at the end the
// connections.
void SceneWriter::Build(fbxfile::Document& doc) {
  mDoc = &doc;
  fbxfile::NewDocumentInfo info;
  info.creationTime = CreationTimeNow();
  info.creator = FbxManager::GetVersion(false);
  if (FbxDocumentInfo* di = mScene->GetDocumentInfo()) {
    info.applicationVendor = di->LastSaved_ApplicationVendor.Get().Str();
    info.applicationName = di->LastSaved_ApplicationName.Get().Str();
    info.applicationVersion = di->LastSaved_ApplicationVersion.Get().Str();
    info.title = di->mTitle.Str();
  }
  const FbxGlobalSettings& gs = mScene->GetGlobalSettings();
  // A reference into info, so what is set here reaches the file only if it happens before
  // InitNewDocument. With the option off, the settings keep their defaults.
  fbxfile::GlobalSettings& out = info.settings;
  if (Option(EXP_FBX_GLOBAL_SETTINGS, true)) {
    const FbxAxisSystem axes = gs.GetAxisSystem();
    out.upAxis = axes.UpAxis();
    out.upAxisSign = axes.UpSign();
    out.frontAxis = axes.FrontAxis();
    out.frontAxisSign = axes.FrontSign();
    out.coordAxis = axes.CoordAxis();
    out.coordAxisSign = axes.CoordSign();
    int sign = 1;
    // The call returns the axis and sets sign through its argument, so sign must be read
    // afterwards.
    out.originalUpAxis = gs.GetOriginalUpAxis(sign);
    out.originalUpAxisSign = sign;
    out.unitScaleFactor = gs.GetSystemUnit().GetScaleFactor() * gs.GetSystemUnit().GetMultiplier();
    out.originalUnitScaleFactor = gs.GetOriginalSystemUnit().GetScaleFactor();
    const FbxDouble3 ambient = gs.GetAmbientColor();
    for (int c = 0; c < 3; ++c) out.ambientColor[c] = ambient[c];
    out.defaultCamera = gs.GetDefaultCamera();
    out.timeMode = gs.GetTimeMode();
    // The real rate is always written, so that readers that only know the custom rate agree.
    const double rate = gs.GetFrameRate();
    out.customFrameRate = rate > 0.0 ? rate : gs.GetCustomFrameRate();
    FbxTimeSpan span;
    gs.GetTimelineDefaultTimeSpan(span);
    out.timeSpanStart = span.GetStart().Get();
    out.timeSpanStop = span.GetStop().Get();
  }
  fbxfile::InitNewDocument(doc, info);

  // Must come before the first record is written: parents, joints and pose nodes are recognised by
  // the ids handed out here.
  CollectNodes(mScene->GetRootNode());
  for (FbxNode* node : mNodes) WriteModel(node);
  for (FbxNode* node : mNodes) {
    for (int a = 0; a < node->GetNodeAttributeCount(); ++a) {
      FbxNodeAttribute* attribute = node->GetNodeAttributeByIndex(a);
      WriteAttribute(attribute);
      // One link per use, also when the attribute was written for an earlier node; this is how
      // several nodes share a mesh.
      mLinks.push_back({Id(attribute), Id(node), ""});
    }
  }
  if (Option(EXP_FBX_MATERIAL, true)) {
    for (FbxNode* node : mNodes) {
      for (int m = 0; m < node->GetMaterialCount(); ++m) {
        WriteMaterial(node->GetMaterial(m));
        // Links follow the order of the node's material slots, and the indices in the mesh's
        // material element count in that order. Sorting these links or dropping repeats would put
        // materials on the wrong polygons.
        mLinks.push_back({Id(node->GetMaterial(m)), Id(node), ""});
      }
    }
  }
  for (int p = 0; p < mScene->GetPoseCount(); ++p) WritePose(mScene->GetPose(p));
  if (Option(EXP_FBX_ANIMATION, true)) WriteAnimation();
  // The target is the source and the looking node the destination, connected to its
  // LookAtProperty. Targets outside the written nodes are passed over.
  for (FbxNode* node : mNodes)
    if (FbxNode* target = node->GetTarget(); target && Written(target))
      mLinks.push_back({Id(target), Id(node), "LookAtProperty"});
  for (const Link& link : mLinks) {
    if (link.property.empty())
      fbxfile::AddConnectionOO(doc, link.source, link.destination);
    else
      fbxfile::AddConnectionOP(doc, link.source, link.destination, link.property);
  }
  // Comes last, because the definitions section of an FBX file counts the objects by type, and by
  // now they have all been added.
  fbxfile::UpdateDefinitions(doc);
}

}  // namespace

// Builds the whole document in memory and then writes it to disk. Returns true with a cleared
// status, or false with a failure message in it. The progress callback is optional, gets values
// from 0 to 100, and cancels by returning false at 0 or 50, before the disk has been touched.
bool WriteFbxScene(FbxScene* scene, const std::string& path, bool ascii, int version,
                   const FbxIOSettings* settings, FbxStatus& status, const SceneProgress& progress) {
  if (progress && !progress(0.0f, "Writing FBX")) {
    status.SetCode(FbxStatus::eFailure, "The export was cancelled");
    return false;
  }
  fbxfile::Document doc;
  SceneWriter writer(scene, path, settings);
  writer.Build(doc);
  if (progress && !progress(50.0f, "Writing FBX")) {
    status.SetCode(FbxStatus::eFailure, "The export was cancelled");
    return false;
  }
  fbxfile::WriteOptions options;
  options.format = ascii ? fbxfile::FileFormat::Ascii : fbxfile::FileFormat::Binary;
  options.version = static_cast<uint32_t>(version);
  // Written beside the target and renamed over it: a failed write leaves an older file intact.
  const std::string scratch = path + ".kestrune-part";
  const fbxfile::WriteStatus written = fbxfile::WriteFbxFile(doc, scratch, options);
  if (!written) {
    std::remove(scratch.c_str());
    status.SetCode(FbxStatus::eFailure, ("Cannot write " + path + ": " + written.message).c_str());
    return false;
  }
  // On POSIX systems rename replaces an existing file in one step, so a reader sees the old file
  // or the complete new one.
  if (std::rename(scratch.c_str(), path.c_str()) != 0) {
    std::remove(scratch.c_str());
    status.SetCode(FbxStatus::eFailure, ("Cannot replace " + path).c_str());
    return false;
  }
  // The answer is ignored here, since the file is already in place and there is nothing left to
  // cancel.
  if (progress) progress(100.0f, "Writing FBX");
  status.Clear();
  return true;
}

}  // namespace fbxsdk
