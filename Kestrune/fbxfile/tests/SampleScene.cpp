/*
 * Builds a small but complete scene in memory for the tests to write out and hand to other
 * readers: a wavy grid mesh with a material, skinned to two bones, with a bind pose and one
 * animated rotation. Objects are created first under fixed ids, and the connections near the end
 * join them into a graph by those ids. The take, the active stack name and the definitions come
 * last, because they repeat or summarise what was built before. Sizes follow from the grid
 * parameter, and the returned counts are what the tests expect to find again.
 */
#include "SampleScene.h"

#include <cmath>
#include <tuple>
#include <vector>

#include "Kestrune/fbxfile/Document.h"
#include "Kestrune/fbxfile/DocumentBuilder.h"
#include "Kestrune/fbxfile/Node.h"

namespace fbxfile::test {

namespace {

// Writes a model's local translation with no rotation and unit scale, so a bone's offset from its
// parent is the only thing that varies between calls.
void AddModelTransform(Node* model, double tx, double ty, double tz) {
  Node* p = Properties70(model);
  AddPBool(p, "RotationActive", true);
  AddPEnum(p, "InheritType", 1);
  const double t[3] = {tx, ty, tz}, r[3] = {0, 0, 0}, s[3] = {1, 1, 1};
  AddPVector(p, "Lcl Translation", "Lcl Translation", "", "A", t);
  AddPVector(p, "Lcl Rotation", "Lcl Rotation", "", "A", r);
  AddPVector(p, "Lcl Scaling", "Lcl Scaling", "", "A", s);
  AddPInt(p, "DefaultAttributeIndex", 0);
  model->AddChild("Version")->AddInt32(232);
  model->AddChild("Shading")->AddBool('T');
  model->AddChild("Culling")->AddString("CullingOff");
}

// Stores a pure translation, with the offset in elements 12 to 14. Without rotation or scale the
// inverse is just the negated offset: y = 10 gives m[13] = 10, or -10 when inverse is set. Any
// rotation added here would need a real inversion.
void AddMatrix(Node* parent, const char* name, double tx, double ty, double tz, bool inverse) {
  double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  m[12] = inverse ? -tx : tx;
  m[13] = inverse ? -ty : ty;
  m[14] = inverse ? -tz : tz;
  parent->AddChild(name)->AddDoubleArray(m, 16);
}

// Children shared by the layer elements. The name is left empty, and the UV element replaces it
// afterwards.
void AddLayerElementHeader(Node* e, int version, const char* mapping, const char* reference) {
  e->AddChild("Version")->AddInt32(version);
  e->AddChild("Name")->AddString("");
  e->AddChild("MappingInformationType")->AddString(mapping);
  e->AddChild("ReferenceInformationType")->AddString(reference);
}

}  // namespace

// n is the number of quads along each side and must be at least 1, since coordinates are divided
// by it. Only triangles and vertices are set here; the other counts keep the initial values of the
// struct, so adding a model, bone or material means changing those too.
SampleSceneCounts BuildSampleScene(Document& doc, int n) {
  SampleSceneCounts counts;
  NewDocumentInfo info;
  info.creationTime = "2024-05-17 09:41:27:513";
  info.applicationVendor = "Veltrisko";
  info.applicationName = "Pomelia";
  info.applicationVersion = "20.3.13";
  info.settings.timeMode = 11;  // 24 fps
  info.settings.customFrameRate = 24.0;
  InitNewDocument(doc, info);

  // Ids run on from 1001 and must be unique in the document, as connections refer to objects by
  // nothing else. None may be 0, which stands for the scene root in the graph below.
  enum : int64_t {
    kBody = 1001,
    kGeometry,
    kMaterial,
    kArmature,
    kHips,
    kSpine,
    kHipsAttr,
    kSpineAttr,
    kArmatureAttr,
    kSkin,
    kClusterHips,
    kClusterSpine,
    kPose,
    kStack,
    kLayer,
    kCurveNode,
    kCurve
  };

  // Mesh: (n+1)^2 control points on a wavy surface, two triangles per quad.
  const uint32_t side = uint32_t(n) + 1;
  // With n = 8 a side has 9 points, giving 81 points and 8 * 8 * 2 = 128 triangles.
  const uint32_t points = side * side;
  const uint32_t triangles = uint32_t(n) * uint32_t(n) * 2;
  counts.triangles = triangles;
  counts.vertices = points;
  Node* geo = AddObject(doc, "Geometry", kGeometry, "Body", "Geometry", "Mesh");
  Properties70(geo);
  // The array starts uninitialized, so the loop below has to write all points * 3 values. The same
  // holds for the other uninitialized arrays in this function.
  auto* v = static_cast<double*>(
      geo->AddChild("Vertices")->AddArrayUninitialized(PropertyType::DoubleArray, points * 3));
  // One normal per point, kept aside until the corners are known, because the file stores normals
  // per corner.
  std::vector<double> vertexNormals(size_t(points) * 3);
  for (uint32_t y = 0; y < side; ++y)
    for (uint32_t x = 0; x < side; ++x) {
      const size_t i = size_t(y) * side + x;
      // Both run from 0 to 100 whatever n is; subtracting 50 centres the grid on the origin.
      const double fx = double(x) / n * 100.0, fz = double(y) / n * 100.0;
      v[i * 3 + 0] = fx - 50.0;
      v[i * 3 + 1] = 2.0 * std::sin(fx * 0.3) * std::cos(fz * 0.2);
      v[i * 3 + 2] = fz - 50.0;
      // Slopes of the height 2 sin(0.3 x) cos(0.2 z): 2 * 0.3 = 0.6 along x and -2 * 0.2 = -0.4
      // along z. The normal is (-dx, 1, -dz) scaled to unit length, so a change to the height
      // formula must be repeated here.
      const double dx = 0.6 * std::cos(fx * 0.3) * std::cos(fz * 0.2),
                   dz = -0.4 * std::sin(fx * 0.3) * std::sin(fz * 0.2);
      // Never below 1 because of the constant term, so the divisions cannot be by zero.
      const double len = std::sqrt(dx * dx + 1.0 + dz * dz);
      vertexNormals[i * 3 + 0] = -dx / len;
      vertexNormals[i * 3 + 1] = 1.0 / len;
      vertexNormals[i * 3 + 2] = -dz / len;
    }
  auto* pvi = static_cast<int32_t*>(
      geo->AddChild("PolygonVertexIndex")->AddArrayUninitialized(PropertyType::Int32Array, triangles * 3));
  size_t k = 0;
  for (uint32_t y = 0; y < uint32_t(n); ++y)
    for (uint32_t x = 0; x < uint32_t(n); ++x) {
      // For n = 8 the first quad has a = 0, b = 1, c = 9, d = 10 and is stored as 0, 9, -2 and 1,
      // 9, -11. This corner order makes the faces point up, in agreement with the normals.
      const int32_t a = int32_t(y * side + x), b = a + 1, c = a + int32_t(side), d = c + 1;
      pvi[k++] = a, pvi[k++] = c, pvi[k++] = ~b;  // last corner of a polygon is stored as -(index+1)
      pvi[k++] = b, pvi[k++] = c, pvi[k++] = ~d;
    }
  geo->AddChild("GeometryVersion")->AddInt32(124);

  Node* normals = geo->AddChild("LayerElementNormal");
  normals->AddInt32(0);
  // Direct means normals are listed in corner order without an index: three corners of three
  // values make 9 doubles per triangle.
  AddLayerElementHeader(normals, 101, "ByPolygonVertex", "Direct");
  auto* nv = static_cast<double*>(
      normals->AddChild("Normals")->AddArrayUninitialized(PropertyType::DoubleArray, triangles * 9));
  Node* uv = geo->AddChild("LayerElementUV");
  uv->AddInt32(0);
  AddLayerElementHeader(uv, 101, "ByPolygonVertex", "IndexToDirect");
  // Replaces the empty name from the header; 4 is the length of the text. The literal outlives the
  // document.
  uv->FindChild("Name")->SetProperty(0, Property::MakeView(PropertyType::String, "map1", 4));
  auto* uvs =
      static_cast<double*>(uv->AddChild("UV")->AddArrayUninitialized(PropertyType::DoubleArray, points * 2));
  auto* uvIndex = static_cast<int32_t*>(
      uv->AddChild("UVIndex")->AddArrayUninitialized(PropertyType::Int32Array, triangles * 3));
  for (uint32_t i = 0; i < points; ++i) {
    // The remainder is the column and the quotient the row, both scaled to 0..1. For n = 8, point
    // 10 is column 1, row 1 and gets (0.125, 0.125).
    uvs[i * 2] = double(i % side) / n;
    uvs[i * 2 + 1] = double(i / side) / n;
  }
  for (size_t c = 0; c < size_t(triangles) * 3; ++c) {
    // Undoes the end-of-polygon mark, so -2 becomes point 1 again. Using the raw value would index
    // before the start of the normals.
    const int32_t vi = pvi[c] < 0 ? ~pvi[c] : pvi[c];
    for (int j = 0; j < 3; ++j) nv[c * 3 + j] = vertexNormals[size_t(vi) * 3 + j];
    uvIndex[c] = vi;
  }
  Node* mats = geo->AddChild("LayerElementMaterial");
  mats->AddInt32(0);
  // The single index 0 applies to the whole mesh and selects the first material connected to its
  // model.
  AddLayerElementHeader(mats, 101, "AllSame", "IndexToDirect");
  const int32_t zero = 0;
  mats->AddChild("Materials")->AddInt32Array(&zero, 1);
  Node* layer = geo->AddChild("Layer");
  layer->AddInt32(0);
  layer->AddChild("Version")->AddInt32(100);
  // The layer refers to each element by type and index; the index 0 has to match the number each
  // element was given above.
  for (const char* type : {"LayerElementNormal", "LayerElementMaterial", "LayerElementUV"}) {
    Node* e = layer->AddChild("LayerElement");
    e->AddChild("Type")->AddString(type);
    e->AddChild("TypedIndex")->AddInt32(0);
  }

  // Models.
  Node* body = AddObject(doc, "Model", kBody, "Body", "Model", "Mesh");
  AddModelTransform(body, 0, 0, 0);
  Node* armature = AddObject(doc, "Model", kArmature, "Armature", "Model", "Null");
  AddModelTransform(armature, 0, 0, 0);
  Node* hips = AddObject(doc, "Model", kHips, "Hips", "Model", "LimbNode");
  AddModelTransform(hips, 0, 10, 0);
  Node* spine = AddObject(doc, "Model", kSpine, "Spine", "Model", "LimbNode");
  AddModelTransform(spine, 0, 20, 0);
  for (auto [id, name, cls] :
       {std::tuple{kHipsAttr, "Hips", "LimbNode"}, std::tuple{kSpineAttr, "Spine", "LimbNode"},
        std::tuple{kArmatureAttr, "Armature", "Null"}}) {
    Node* a = AddObject(doc, "NodeAttribute", id, name, "NodeAttribute", cls);
    AddPDouble(Properties70(a), "Size", 10.0);
    // The comparison goes through string_view because cls is a plain pointer, and == on pointers
    // would not compare the text.
    a->AddChild("TypeFlags")->AddString(std::string_view(cls) == "Null" ? "Null" : "Skeleton");
  }

  // Material.
  Node* mat = AddObject(doc, "Material", kMaterial, "Skin", "Material", "");
  mat->AddChild("Version")->AddInt32(102);
  mat->AddChild("ShadingModel")->AddString("phong");
  mat->AddChild("MultiLayer")->AddInt32(0);
  Node* mp = Properties70(mat);
  const double diffuse[3] = {0.8, 0.5, 0.25}, specular[3] = {0.2, 0.2, 0.2};
  AddPVector(mp, "DiffuseColor", "Color", "", "A", diffuse);
  AddPNumber(mp, "DiffuseFactor", 1.0);
  AddPVector(mp, "SpecularColor", "Color", "", "A", specular);
  AddPNumber(mp, "ShininessExponent", 20.0);
  AddPDouble(mp, "Opacity", 1.0);

  // Skin: Hips drives the lower half of the grid, Spine the upper half.
  Node* skin = AddObject(doc, "Deformer", kSkin, "", "Deformer", "Skin");
  skin->AddChild("Version")->AddInt32(101);
  skin->AddChild("Link_DeformAcuracy")->AddDouble(50.0);
  skin->AddChild("SkinningType")->AddString("Linear");
  for (auto [id, name, y] :
       {std::tuple{kClusterHips, "Hips", 10.0}, std::tuple{kClusterSpine, "Spine", 20.0}}) {
    Node* cl = AddObject(doc, "Deformer", id, name, "SubDeformer", "Cluster");
    cl->AddChild("Version")->AddInt32(100);
    Node* ud = cl->AddChild("UserData");
    ud->AddString("");
    ud->AddString("");
    std::vector<int32_t> idx;
    std::vector<double> w;
    // Splits the points by row: for n = 8, rows 0 to 3 (36 points) go to Hips and rows 4 to 8 (45
    // points) to Spine. Each point lands in exactly one cluster with weight 1, so its weights add
    // up to 1.
    for (uint32_t i = 0; i < points; ++i)
      if ((i / side < side / 2) == (id == kClusterHips)) {
        idx.push_back(int32_t(i));
        w.push_back(1.0);
      }
    cl->AddChild("Indexes")->AddInt32Array(idx.data(), uint32_t(idx.size()));
    cl->AddChild("Weights")->AddDoubleArray(w.data(), uint32_t(w.size()));
    // The mesh sits at the origin, so Transform is simply the inverse of TransformLink.
    AddMatrix(cl, "Transform", 0, y, 0, true);
    AddMatrix(cl, "TransformLink", 0, y, 0, false);
  }

  // Bind pose: mesh and both bones.
  Node* pose = AddObject(doc, "Pose", kPose, "BindPose", "Pose", "BindPose");
  pose->AddChild("Type")->AddString("BindPose");
  pose->AddChild("Version")->AddInt32(100);
  // Must equal the number of entries in the loop below.
  pose->AddChild("NbPoseNodes")->AddInt32(3);
  for (auto [id, y] :
       {std::pair{int64_t(kBody), 0.0}, std::pair{int64_t(kHips), 10.0}, std::pair{int64_t(kSpine), 20.0}}) {
    Node* pn = pose->AddChild("PoseNode");
    pn->AddChild("Node")->AddInt64(id);
    AddMatrix(pn, "Matrix", 0, y, 0, false);
  }

  // Animation: Spine rotates about Z over one second at 24 fps.
  const int64_t frame = kTicksPerSecond / 24;
  Node* stack = AddObject(doc, "AnimationStack", kStack, "Take 001", "AnimStack", "");
  Node* sp = Properties70(stack);
  AddPTime(sp, "LocalStart", 0);
  AddPTime(sp, "LocalStop", 24 * frame);
  AddPTime(sp, "ReferenceStart", 0);
  AddPTime(sp, "ReferenceStop", 24 * frame);
  AddObject(doc, "AnimationLayer", kLayer, "BaseLayer", "AnimLayer", "");
  Node* cn = AddObject(doc, "AnimationCurveNode", kCurveNode, "R", "AnimCurveNode", "");
  Node* cp = Properties70(cn);
  AddPNumber(cp, "d|X", 0.0);
  AddPNumber(cp, "d|Y", 0.0);
  AddPNumber(cp, "d|Z", 0.0);
  Node* curve = AddObject(doc, "AnimationCurve", kCurve, "", "AnimCurve", "");
  curve->AddChild("Default")->AddDouble(0.0);
  curve->AddChild("KeyVer")->AddInt32(4009);
  // Keys at the start, middle and end of the second: 0 degrees, 45 at frame 12, and back to 0.
  const int64_t times[3] = {0, 12 * frame, 24 * frame};
  const float values[3] = {0.0f, 45.0f, 0.0f};
  const int32_t flags[1] = {0x404};  // linear
  const float data[4] = {0, 0, 0, 0};
  // All three keys share the one entry of flags and data. The reference counts have to add up to
  // the number of keys, so a fourth key needs a 4 here.
  const int32_t refCount[1] = {3};
  curve->AddChild("KeyTime")->AddInt64Array(times, 3);
  curve->AddChild("KeyValueFloat")->AddFloatArray(values, 3);
  curve->AddChild("KeyAttrFlags")->AddInt32Array(flags, 1);
  curve->AddChild("KeyAttrDataFloat")->AddFloatArray(data, 4);
  curve->AddChild("KeyAttrRefCount")->AddInt32Array(refCount, 1);

  // Graph.
  AddConnectionOO(doc, kBody, 0);
  AddConnectionOO(doc, kArmature, 0);
  // The first id is the child and the second its parent, which puts Spine under Hips under
  // Armature.
  AddConnectionOO(doc, kHips, kArmature);
  AddConnectionOO(doc, kSpine, kHips);
  AddConnectionOO(doc, kGeometry, kBody);
  AddConnectionOO(doc, kMaterial, kBody);
  AddConnectionOO(doc, kArmatureAttr, kArmature);
  AddConnectionOO(doc, kHipsAttr, kHips);
  AddConnectionOO(doc, kSpineAttr, kSpine);
  AddConnectionOO(doc, kSkin, kGeometry);
  AddConnectionOO(doc, kClusterHips, kSkin);
  AddConnectionOO(doc, kClusterSpine, kSkin);
  // The bone is the source here, which tells the cluster which model moves its points.
  AddConnectionOO(doc, kHips, kClusterHips);
  AddConnectionOO(doc, kSpine, kClusterSpine);
  AddConnectionOO(doc, kLayer, kStack);
  AddConnectionOO(doc, kCurveNode, kLayer);
  // Connects to a named property instead of the object. Together with the next line only the Z
  // angle is animated, while X and Y stay at the curve node's 0.
  AddConnectionOP(doc, kCurveNode, kSpine, "Lcl Rotation");
  AddConnectionOP(doc, kCurve, kCurveNode, "d|Z");

  // Repeats the animation stack's name and time span, so the two must be changed together. Takes
  // and its Current child already exist from InitNewDocument.
  Node* take = doc.Find("Takes")->AddChild("Take");
  take->AddString("Take 001");
  take->AddChild("FileName")->AddString("Take_001.tak");
  Node* lt = take->AddChild("LocalTime");
  lt->AddInt64(0);
  lt->AddInt64(24 * frame);
  Node* rt = take->AddChild("ReferenceTime");
  rt->AddInt64(0);
  rt->AddInt64(24 * frame);
  doc.Find("Takes")->FindChild("Current")->SetProperty(
      0, Property::MakeView(PropertyType::String, "Take 001", 8));
  Node* docProps = doc.Find("Documents")->FindChild("Document")->FindChild("Properties70");
  // A property row holds name, type, label and flags before its value, so the value to replace is
  // at index 4.
  for (Node* p = docProps->FirstChild(); p; p = p->NextSibling())
    if (p->Prop(0).String() == "ActiveAnimStackName")
      p->SetProperty(4, Property::MakeView(PropertyType::String, "Take 001", 8));

  // A template for models, so that Definitions carries one as the SDK writes it.
  Node* tp = AddPropertyTemplate(doc, "Model", "FbxNode");
  const double one[3] = {1, 1, 1};
  AddPEnum(tp, "RotationOrder", 0);
  AddPVector(tp, "Lcl Scaling", "Lcl Scaling", "", "A", one);
  AddPBool(tp, "RotationActive", false);
  // Comes after the last object and the template have been added, since later additions would not
  // be taken into account.
  UpdateDefinitions(doc);
  return counts;
}

}  // namespace fbxfile::test
