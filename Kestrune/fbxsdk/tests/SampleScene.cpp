/*
 * Builds a small but varied scene and compares two scenes value by value, so that a test can write
 * the first, read it back and ask whether anything changed. Building goes from joints and mesh to
 * material, skin, bind pose, blend shape, camera and finally animation, because later parts read
 * or refer to earlier ones. The comparison walks both scenes side by side and matches objects
 * mostly by position. Differences are collected as text in one shared Comparer instead of stopping
 * at the first, and two scenes count as equal when that text is empty.
 */
#include "SampleScene.h"

#include <cmath>
#include <sstream>

#include "Kestrune/fbxsdk/FbxAnimCurve.h"
#include "Kestrune/fbxsdk/FbxAnimCurveNode.h"
#include "Kestrune/fbxsdk/FbxAnimLayer.h"
#include "Kestrune/fbxsdk/FbxAnimStack.h"
#include "Kestrune/fbxsdk/FbxBlendShape.h"
#include "Kestrune/fbxsdk/FbxBlendShapeChannel.h"
#include "Kestrune/fbxsdk/FbxCamera.h"
#include "Kestrune/fbxsdk/FbxCluster.h"
#include "Kestrune/fbxsdk/FbxDocumentInfo.h"
#include "Kestrune/fbxsdk/FbxMarker.h"
#include "Kestrune/fbxsdk/FbxMesh.h"
#include "Kestrune/fbxsdk/FbxNode.h"
#include "Kestrune/fbxsdk/FbxNull.h"
#include "Kestrune/fbxsdk/FbxPose.h"
#include "Kestrune/fbxsdk/FbxScene.h"
#include "Kestrune/fbxsdk/FbxShape.h"
#include "Kestrune/fbxsdk/FbxSkeleton.h"
#include "Kestrune/fbxsdk/FbxSkin.h"
#include "Kestrune/fbxsdk/FbxSurfaceMaterial.h"
#include "Kestrune/fbxsdk/FbxTexture.h"

using namespace fbxsdk;

namespace fbxtest {
namespace {

FbxTime Sec(double s) {
  FbxTime t;
  t.SetSecondDouble(s);
  return t;
}

// Creates a node with a limb skeleton of the same name and attaches it to its parent. The
// translation and rotation are relative to that parent. The inherit type set here is a starting
// value that a caller may replace afterwards, as is done for the spine.
FbxNode* Joint(FbxScene* scene, FbxNode* parent, const char* name, FbxDouble3 t, FbxDouble3 r) {
  FbxNode* node = FbxNode::Create(scene, name);
  FbxSkeleton* skeleton = FbxSkeleton::Create(scene, name);
  skeleton->SetSkeletonType(FbxSkeleton::eLimbNode);
  skeleton->Size.Set(0.666666);
  node->SetNodeAttribute(skeleton);
  node->SetTransformationInheritType(FbxTransform::eInheritRrs);
  node->LclTranslation.Set(t);
  node->LclRotation.Set(r);
  parent->AddChild(node);
  return node;
}

void AddCubeGeometry(FbxScene* scene, FbxMesh* mesh) {
  const double p[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                          {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  mesh->InitControlPoints(8);
  // The unit corners are scaled by 10 and lifted by 20, so point 6 at (1, 1, 1) becomes (10, 30,
  // 10). Heights are therefore either 10 or 30, and the skin code relies on this when it splits
  // the points at 20.
  for (int i = 0; i < 8; ++i)
    mesh->SetControlPointAt(FbxVector4(p[i][0] * 10, p[i][1] * 10 + 20, p[i][2] * 10), i);
  // Corners run counter-clockwise seen from outside, so each face's winding agrees with the entry
  // at the same position in normals. Face 0 goes 0, 3, 2, and the cross product of its first two
  // edges points along -z. Reordering one table means reordering the other.
  const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                           {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
  const double normals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {1, 0, 0}, {-1, 0, 0}};
  // Each polygon stores index 0, which refers to the first material on the node that holds the
  // mesh. The material itself is added to the node later, in BuildSampleScene.
  FbxGeometryElementMaterial* material = mesh->CreateElementMaterial();
  material->SetMappingMode(FbxLayerElement::eByPolygon);
  material->SetReferenceMode(FbxLayerElement::eIndexToDirect);
  for (int f = 0; f < 6; ++f) {
    mesh->BeginPolygon();
    for (int c = 0; c < 4; ++c) mesh->AddPolygon(faces[f][c]);
    mesh->EndPolygon();
    material->GetIndexArray().Add(0);
  }
  // The edges have to exist before the edge smoothing layer below is filled, since that loop takes
  // its length from the mesh's edge count.
  mesh->BuildMeshEdgeArray();
  // Normals by polygon vertex through an index; a second normal layer by control point.
  FbxGeometryElementNormal* n = mesh->CreateElementNormal();
  n->SetMappingMode(FbxLayerElement::eByPolygonVertex);
  n->SetReferenceMode(FbxLayerElement::eIndexToDirect);
  for (int f = 0; f < 6; ++f)
    n->GetDirectArray().Add(FbxVector4(normals[f][0], normals[f][1], normals[f][2], 0));
  // There is one index for each of the 24 polygon corners, in the order the polygons were added.
  // Corners 4 to 7 belong to face 1 and all refer to normal 1.
  for (int f = 0; f < 6; ++f)
    for (int c = 0; c < 4; ++c) n->GetIndexArray().Add(f);
  FbxGeometryElementNormal* smooth = mesh->CreateElementNormal();
  smooth->SetMappingMode(FbxLayerElement::eByControlPoint);
  smooth->SetReferenceMode(FbxLayerElement::eDirect);
  // These normals come from the unscaled corners, which are centred on the origin, so point 6 gets
  // about (0.577, 0.577, 0.577). The real control points are lifted by 20 and would give
  // directions leaning upwards.
  for (int i = 0; i < 8; ++i) {
    FbxVector4 v(p[i][0], p[i][1], p[i][2], 0);
    v.Normalize();
    smooth->GetDirectArray().Add(v);
  }
  FbxGeometryElementUV* uv = mesh->CreateElementUV("map1");
  uv->SetMappingMode(FbxLayerElement::eByPolygonVertex);
  uv->SetReferenceMode(FbxLayerElement::eIndexToDirect);
  const double corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const auto& c : corners) uv->GetDirectArray().Add(FbxVector2(c[0], c[1]));
  // The index restarts at 0 for every face, so all six faces show the whole texture square and
  // share four stored coordinates.
  for (int f = 0; f < 6; ++f)
    for (int c = 0; c < 4; ++c) uv->GetIndexArray().Add(c);
  FbxGeometryElementUV* uv2 = mesh->CreateElementUV("Ebene_ß");
  uv2->SetMappingMode(FbxLayerElement::eByControlPoint);
  uv2->SetReferenceMode(FbxLayerElement::eDirect);
  // Steps of 0.125 are exact in binary, so point 3 gets exactly (0.375, 0.625). The set's name has
  // a character outside ASCII, and the comparison checks it.
  for (int i = 0; i < 8; ++i) uv2->GetDirectArray().Add(FbxVector2(i * 0.125, 1.0 - i * 0.125));
  FbxGeometryElementSmoothing* edges = mesh->CreateElementSmoothing();
  edges->SetMappingMode(FbxLayerElement::eByEdge);
  edges->SetReferenceMode(FbxLayerElement::eDirect);
  // Values alternate between 0 and 1 along the edge order, so a shifted or reordered edge list
  // changes the result.
  for (int e = 0; e < mesh->GetMeshEdgeCount(); ++e) edges->GetDirectArray().Add(e % 2);
  FbxGeometryElementSmoothing* groups = mesh->CreateElementSmoothing();
  groups->SetMappingMode(FbxLayerElement::eByPolygon);
  groups->SetReferenceMode(FbxLayerElement::eDirect);
  // Each face has a bit of its own, so face 3 holds 8 and no two faces share a smoothing group.
  for (int f = 0; f < 6; ++f) groups->GetDirectArray().Add(1 << f);
  FbxGeometryElementVertexColor* colors = mesh->CreateElementVertexColor();
  colors->SetMappingMode(FbxLayerElement::eByPolygonVertex);
  colors->SetReferenceMode(FbxLayerElement::eIndexToDirect);
  colors->GetDirectArray().Add(FbxColor(1, 0, 0, 1));
  colors->GetDirectArray().Add(FbxColor(0, 0.5, 1, 0.25));
  // The index count must match the corners: 6 faces x 4 = 24. The two colours alternate, so each
  // is used 12 times.
  for (int i = 0; i < 24; ++i) colors->GetIndexArray().Add(i % 2);
  (void)scene;
}

// Adds keys that all share one interpolation, tangent mode and slope. The curve pointer is used
// without a check, so callers ask GetCurve to create the curve by passing true.
void AddKeys(FbxAnimCurve* curve, std::initializer_list<std::pair<double, float>> keys,
             FbxAnimCurveDef::EInterpolationType interpolation, FbxAnimCurveDef::ETangentMode tangent,
             float slope = 0.0f) {
  curve->KeyModifyBegin();
  for (auto [t, v] : keys) {
    const int k = curve->KeyAdd(Sec(t));
    // The index from KeyAdd is used straight away, before another key could be inserted and shift
    // it. The slope leaves the key as given and arrives at the next key negated, so a slope of 2
    // leaves at 2 and arrives at -2, and swapping the two sides cannot go unnoticed.
    curve->KeySet(k, Sec(t), v, interpolation, tangent, slope, -slope);
  }
  curve->KeyModifyEnd();
}

}  // namespace

// Fills a scene that the caller has created and still owns. The texture path is stored as a name
// and the file is not opened here. Tests look up these object names and compare these counts
// directly, so changing the content means changing their expectations too.
void BuildSampleScene(FbxScene* scene, const std::string& texturePath) {
  FbxGlobalSettings& settings = scene->GetGlobalSettings();
  // The explicit rate of 24 belongs to the custom time mode, so both are set together, and
  // ScenesEqual compares both.
  settings.SetTimeMode(FbxTime::eCustom);
  settings.SetCustomFrameRate(24.0);
  settings.SetAxisSystem(
      FbxAxisSystem(FbxAxisSystem::eYAxis, FbxAxisSystem::eParityOdd, FbxAxisSystem::eRightHanded));
  settings.SetSystemUnit(FbxSystemUnit::cm);
  FbxDocumentInfo* info = FbxDocumentInfo::Create(scene, "SceneInfo");
  info->mTitle = "sample";
  info->LastSaved_ApplicationName.Set(FbxString("Pomelia"));
  info->LastSaved_ApplicationVendor.Set(FbxString("Veltrisko"));
  info->LastSaved_ApplicationVersion.Set(FbxString("20.3.13"));
  scene->SetDocumentInfo(info);

  FbxNode* root = scene->GetRootNode();
  FbxNode* group = FbxNode::Create(scene, "Character");
  group->SetNodeAttribute(FbxNull::Create(scene, "Character"));
  root->AddChild(group);
  // The group has no offset of its own, so the hips stand at height 10 and the spine at 20. The
  // spine's 10 degrees about z swing the head's offset sideways, which puts the head at about
  // (-1.74, 29.85, 0).
  FbxNode* hips = Joint(scene, group, "Hips", FbxDouble3(0, 10, 0), FbxDouble3(0, 0, 0));
  FbxNode* spine = Joint(scene, hips, "Spine", FbxDouble3(0, 10, 0), FbxDouble3(0, 0, 10));
  FbxNode* head = Joint(scene, spine, "Kopf_Ä", FbxDouble3(0, 10, 0), FbxDouble3(5, 0, 0));
  // This replaces the inherit type that Joint gave the spine, so the skeleton contains both kinds.
  spine->SetTransformationInheritType(FbxTransform::eInheritRSrs);
  // In FBX, the pre-rotation and the rotation order take effect only while rotation is active.
  // Without this flag the two values below would be stored but would not change the head's
  // transform.
  head->SetRotationActive(true);
  head->PreRotation.Set(FbxDouble3(0, 0, -90));
  head->RotationOrder.Set(eEulerZXY);

  FbxNode* body = FbxNode::Create(scene, "Körper");
  FbxMesh* mesh = FbxMesh::Create(scene, "Körper");
  body->SetNodeAttribute(mesh);
  body->SetShadingMode(FbxNode::eTextureShading);
  // A geometric offset moves the attached mesh but is not part of the node's global transform, so
  // it does not enter the bind matrix computed for the skin below.
  body->GeometricTranslation.Set(FbxDouble3(0, 1, 0));
  group->AddChild(body);
  AddCubeGeometry(scene, mesh);

  FbxSurfacePhong* material = FbxSurfacePhong::Create(scene, "Haut");
  material->ShadingModel.Set(FbxString("Phong"));
  material->Diffuse.Set(FbxDouble3(0.9, 0.7, 0.6));
  material->SpecularFactor.Set(0.25);
  material->Shininess.Set(12.0);
  FbxFileTexture* texture = FbxFileTexture::Create(scene, "Diffuse Texture");
  texture->SetFileName(texturePath.c_str());
  texture->SetTextureUse(FbxTexture::eStandard);
  texture->SetMappingType(FbxTexture::eUV);
  texture->SetMaterialUse(FbxFileTexture::eModelMaterial);
  texture->SetSwapUV(false);
  texture->SetTranslation(0.0, 0.0);
  texture->SetRotation(0.0, 0.0);
  texture->SetWrapMode(FbxTexture::eRepeat, FbxTexture::eRepeat);
  // The texture is connected to the diffuse property and not to the material as a whole. The
  // comparison looks for textures property by property, and the tests reach this one through
  // Diffuse.
  material->Diffuse.ConnectSrcObject(texture);
  body->AddMaterial(material);

  // Skin: the lower points follow the hips, the upper ones the spine.
  FbxSkin* skin = FbxSkin::Create(scene, "");
  FbxPose* pose = FbxPose::Create(scene, "Bind Pose");
  pose->SetIsBindPose(true);
  // Evaluated before any animation exists, so this matrix and those of the joints below come from
  // the nodes' static values.
  const FbxAMatrix meshGlobal = body->EvaluateGlobalTransform();
  for (FbxNode* joint : {hips, spine}) {
    FbxCluster* cluster = FbxCluster::Create(scene, "");
    cluster->SetLink(joint);
    cluster->SetLinkMode(FbxCluster::eNormalize);
    for (int i = 0; i < 8; ++i) {
      // Points 0, 1, 4 and 5 are at height 10 and count as low, while the other four are at 30.
      const bool low = mesh->GetControlPointAt(i)[1] < 20;
      // True for the joint that mainly moves the point: hips with a low point, or spine with a
      // high one. Odd points follow that joint alone with 1.0. Even points give it 0.75 and fall
      // into the other branch for the other joint with 0.25, so the weights of each point add up
      // to 1. Point 4, for example, gets 0.75 from the hips and 0.25 from the spine.
      if ((joint == hips) == low)
        cluster->AddControlPointIndex(i, i % 2 ? 1.0 : 0.75);
      else if (i % 2 == 0)
        cluster->AddControlPointIndex(i, 0.25);
    }
    cluster->SetTransformLinkMatrix(joint->EvaluateGlobalTransform());
    cluster->SetTransformMatrix(meshGlobal);
    skin->AddCluster(cluster);
    // The pose repeats the joint matrix just stored in the cluster. The false says that the matrix
    // is global and not relative to the parent, so the pose and the skin describe the same bind
    // position.
    pose->Add(joint, FbxMatrix(joint->EvaluateGlobalTransform()), false, true);
  }
  pose->Add(body, FbxMatrix(meshGlobal), false, true);
  mesh->AddDeformer(skin);
  scene->AddPose(pose);

  // Blend shape: points 6 and 7 move up in the "Smile" target.
  FbxBlendShape* blendShape = FbxBlendShape::Create(scene, " ");
  mesh->AddDeformer(blendShape);
  FbxBlendShapeChannel* channel = FbxBlendShapeChannel::Create(scene, "Smile");
  blendShape->AddBlendShapeChannel(channel);
  FbxShape* shape = FbxShape::Create(scene, "Smile");
  shape->InitControlPoints(8);
  // The shape stores a full position for each of the mesh's eight points and not an offset. Points
  // 6 and 7 rise from 30 to 32.5 and the rest stay equal to the mesh.
  for (int i = 0; i < 8; ++i) {
    FbxVector4 p = mesh->GetControlPointAt(i);
    if (i >= 6) p[1] += 2.5;
    shape->SetControlPointAt(p, i);
  }
  // This layer gets its modes but no values or indices, so a writer of this scene also meets a
  // shape whose normal layer is empty.
  FbxGeometryElementNormal* shapeNormals = shape->CreateElementNormal();
  shapeNormals->SetMappingMode(FbxLayerElement::eByControlPoint);
  shapeNormals->SetReferenceMode(FbxLayerElement::eIndexToDirect);
  // The target is fully reached at 100, the same value to which the DeformPercent curve rises
  // half-way through the animation.
  channel->AddTargetShape(shape, 100.0);

  // Camera looking at its target.
  FbxNode* cameraNode = FbxNode::Create(scene, "Cam");
  FbxCamera* camera = FbxCamera::Create(scene, "Cam");
  camera->SetFormat(FbxCamera::eNTSC);
  camera->SetApertureMode(FbxCamera::eVertical);
  camera->FieldOfView.Set(40.0);
  camera->SetNearPlane(1.0);
  camera->SetFarPlane(1000.0);
  cameraNode->SetNodeAttribute(camera);
  cameraNode->LclTranslation.Set(FbxDouble3(0, 30, 200));
  root->AddChild(cameraNode);
  FbxNode* target = FbxNode::Create(scene, "Camera Target");
  target->SetNodeAttribute(FbxMarker::Create(scene, "Camera Target Marker"));
  target->LclTranslation.Set(FbxDouble3(0, 30, 0));
  root->AddChild(target);
  // The focus source refers to the camera's interest, which is the target node connected on the
  // next line. The comparison checks that connection by the target's name.
  camera->FocusSource.Set(FbxCamera::eFocusSrcCameraInterest);
  cameraNode->SetTarget(target);

  // Animation: one stack, a base layer and an additive detail layer at 50 %.
  FbxAnimStack* stack = FbxAnimStack::Create(scene, "Take 001");
  FbxAnimLayer* base = FbxAnimLayer::Create(scene, "Base");
  base->BlendMode.Set(FbxAnimLayer::eBlendOverridePassthrough);
  stack->AddMember(base);
  FbxAnimLayer* detail = FbxAnimLayer::Create(scene, "Détail");
  detail->BlendMode.Set(FbxAnimLayer::eBlendAdditive);
  // Layer weights are percentages, so 50 lets half of this layer's rotation through.
  detail->Weight.Set(50.0);
  stack->AddMember(detail);
  AddKeys(hips->LclTranslation.GetCurve(base, "Y", true), {{0, 10}, {0.5, 12}, {1, 10}},
          FbxAnimCurveDef::eInterpolationCubic, FbxAnimCurveDef::eTangentUser, 2.0f);
  AddKeys(hips->LclTranslation.GetCurve(base, "X", true), {{0, 0}, {1, 5}},
          FbxAnimCurveDef::eInterpolationLinear, FbxAnimCurveDef::eTangentUser);
  AddKeys(hips->LclTranslation.GetCurve(base, "Z", true), {{0, 0}, {0.5, 1}},
          FbxAnimCurveDef::eInterpolationConstant, FbxAnimCurveDef::eTangentUser);
  // Rises from 10 to 190 degrees and falls back to 175, so values beyond 180 must come through
  // without being wrapped to the negative side. The tangents are automatic, so their slopes follow
  // from the neighbouring keys and not from AddKeys' argument.
  AddKeys(spine->LclRotation.GetCurve(base, "Z", true), {{0, 10}, {0.5, 190}, {1, 175}},
          FbxAnimCurveDef::eInterpolationCubic, FbxAnimCurveDef::eTangentAuto);
  AddKeys(spine->LclRotation.GetCurve(detail, "X", true), {{0, 0}, {1, 30}},
          FbxAnimCurveDef::eInterpolationCubic, FbxAnimCurveDef::eTangentAuto);
  AddKeys(channel->DeformPercent.GetCurve(base, true), {{0, 0}, {0.5, 100}, {1, 0}},
          FbxAnimCurveDef::eInterpolationCubic, FbxAnimCurveDef::eTangentAuto);
  // The property is marked as animatable and given its limits before it receives a curve, so the
  // scene also holds an animated attribute property and not just animated nodes.
  FbxProperty focal = camera->FocalLength;
  focal.ModifyFlag(FbxPropertyFlags::eAnimatable, true);
  focal.SetMinLimit(0.0);
  focal.SetMaxLimit(1000.0);
  AddKeys(camera->FocalLength.GetCurve(base, true), {{0, 35}, {1, 50}}, FbxAnimCurveDef::eInterpolationLinear,
          FbxAnimCurveDef::eTangentUser);
  // Vertical mode was in force while the field of view was set. The mode changes here, after the
  // focal length has its curve, and this is the value that ends up in a written file.
  camera->SetApertureMode(FbxCamera::eFocalLength);
  // The span runs from 0 to 1 second and so covers the keys of all curves above.
  stack->SetLocalTimeSpan(FbxTimeSpan(Sec(0), Sec(1)));
}

namespace {

// Carries the tolerance and the text of the differences found so far through one comparison. Each
// check takes a label saying where it is, so the final message can be read without knowing the
// order of the walk.
struct Comparer {
  double tolerance;
  std::ostringstream failures;

  void Fail(const std::string& where, const std::string& what) { failures << where << ": " << what << "\n"; }
  void Near(const std::string& where, double a, double b) {
    // The condition is written as "not within tolerance" so that NaN counts as a difference. A
    // plain test for greater than the tolerance would be false for NaN and let it pass.
    if (!(std::abs(a - b) <= tolerance)) Fail(where, std::to_string(a) + " vs " + std::to_string(b));
  }
  // Three components are compared by default, which leaves w out for points and normals. Mat
  // passes 4, because a matrix row needs its last column as well.
  void Vec(const std::string& where, const FbxVector4& a, const FbxVector4& b, int n = 3) {
    for (int c = 0; c < n; ++c) Near(where + "[" + std::to_string(c) + "]", a[c], b[c]);
  }
  void Mat(const std::string& where, const FbxAMatrix& a, const FbxAMatrix& b) {
    for (int r = 0; r < 4; ++r) Vec(where + " row " + std::to_string(r), a[r], b[r], 4);
  }
  // Demands exact equality, for integers, names and whole arrays. Printing through googletest lets
  // the message show the contents of containers too.
  template <class T>
  void Eq(const std::string& where, const T& a, const T& b) {
    if (!(a == b)) Fail(where, testing::PrintToString(a) + " vs " + testing::PrintToString(b));
  }

  // Goes through the properties of a and looks each one up in b by name, so their order does not
  // matter. A property that exists in b alone is not reported.
  void Properties(const std::string& where, FbxObject* a, FbxObject* b) {
    for (int i = 0; i < a->GetPropertyCount(); ++i) {
      FbxProperty pa = a->GetPropertyAt(i);
      FbxProperty pb = b->FindProperty(pa.GetNameAsCStr());
      const std::string w = where + "." + pa.GetNameAsCStr();
      if (!pb.IsValid()) {
        // An absent property counts as a difference only if it holds numbers or is a string.
        // Others, such as pure grouping properties, have no value to lose.
        if (pa.GetComponentCount() > 0 || pa.GetPropertyDataType().GetType() == eFbxString)
          Fail(w, "missing");
        continue;
      }
      // Numbers are compared one component at a time with the tolerance, so a colour or vector
      // reports exactly which of its values differ. The text and integer forms below must match
      // exactly.
      for (int c = 0; c < pa.GetComponentCount(); ++c) Near(w, pa.GetNumber(c), pb.GetNumber(c));
      Eq(w, pa.GetText(), pb.GetText());
      Eq(w, pa.GetLongLong(), pb.GetLongLong());
      Eq(w + " textures", pa.GetSrcObjectCount<FbxFileTexture>(), pb.GetSrcObjectCount<FbxFileTexture>());
      for (int t = 0;
           t < pa.GetSrcObjectCount<FbxFileTexture>() && t < pb.GetSrcObjectCount<FbxFileTexture>(); ++t)
        Eq(w + " texture file", std::string(pa.GetSrcObject<FbxFileTexture>(t)->GetFileName()),
           std::string(pb.GetSrcObject<FbxFileTexture>(t)->GetFileName()));
    }
  }

  // Compares what all layer elements have in common, whatever they store. Two null pointers count
  // as equal and a single one is a difference. Of the direct array only the length is checked, so
  // callers compare the values themselves, with a tolerance or exactly as the type needs.
  template <class E>
  void Element(const std::string& where, const E* a, const E* b) {
    if (!a || !b) {
      if (a != b) Fail(where, "element missing");
      return;
    }
    Eq(where + " mapping", static_cast<int>(a->GetMappingMode()), static_cast<int>(b->GetMappingMode()));
    Eq(where + " reference", static_cast<int>(a->GetReferenceMode()),
       static_cast<int>(b->GetReferenceMode()));
    Eq(where + " name", std::string(a->GetName()), std::string(b->GetName()));
    Eq(where + " index", a->GetIndexArray().Values(), b->GetIndexArray().Values());
    Eq(where + " count", a->GetDirectArray().GetCount(), b->GetDirectArray().GetCount());
  }

  // Compares from the points outwards: topology, then each kind of layer, then deformers. Where a
  // count differs, that is recorded and the point and value loops still cover the part both sides
  // have.
  void Mesh(const std::string& where, FbxMesh* a, FbxMesh* b) {
    Eq(where + " points", a->GetControlPointsCount(), b->GetControlPointsCount());
    for (int i = 0; i < a->GetControlPointsCount() && i < b->GetControlPointsCount(); ++i)
      Vec(where + " point", a->GetControlPointAt(i), b->GetControlPointAt(i));
    // Polygon corners, polygon starts and edges are integer arrays and must match exactly, order
    // included. An equivalent mesh whose edges were numbered differently would fail, as its edge
    // smoothing refers to that numbering.
    Eq(where + " polygons", a->PolygonVertices(), b->PolygonVertices());
    Eq(where + " starts", a->PolygonStarts(), b->PolygonStarts());
    Eq(where + " edges", a->MeshEdges(), b->MeshEdges());
    Eq(where + " normal layers", a->GetElementNormalCount(), b->GetElementNormalCount());
    for (int i = 0; i < a->GetElementNormalCount(); ++i) {
      Element(where + " normals", a->GetElementNormal(i), b->GetElementNormal(i));
      const auto& va = a->GetElementNormal(i)->GetDirectArray().Values();
      const auto& vb = b->GetElementNormal(i)->GetDirectArray().Values();
      for (size_t k = 0; k < va.size() && k < vb.size(); ++k) Vec(where + " normal", va[k], vb[k]);
    }
    Eq(where + " uv layers", a->GetElementUVCount(), b->GetElementUVCount());
    for (int i = 0; i < a->GetElementUVCount(); ++i) {
      Element(where + " uvs", a->GetElementUV(i), b->GetElementUV(i));
      const auto& va = a->GetElementUV(i)->GetDirectArray().Values();
      const auto& vb = b->GetElementUV(i)->GetDirectArray().Values();
      for (size_t k = 0; k < va.size() && k < vb.size(); ++k) {
        Near(where + " uv", va[k][0], vb[k][0]);
        Near(where + " uv", va[k][1], vb[k][1]);
      }
    }
    Eq(where + " smoothing layers", a->GetElementSmoothingCount(), b->GetElementSmoothingCount());
    for (int i = 0; i < a->GetElementSmoothingCount(); ++i) {
      Element(where + " smoothing", a->GetElementSmoothing(i), b->GetElementSmoothing(i));
      // Smoothing values are flags or bit masks, so a tolerance would make no sense here.
      Eq(where + " smoothing values", a->GetElementSmoothing(i)->GetDirectArray().Values(),
         b->GetElementSmoothing(i)->GetDirectArray().Values());
    }
    Eq(where + " colour layers", a->GetElementVertexColorCount(), b->GetElementVertexColorCount());
    for (int i = 0; i < a->GetElementVertexColorCount(); ++i) {
      Element(where + " colours", a->GetElementVertexColor(i), b->GetElementVertexColor(i));
      const auto& va = a->GetElementVertexColor(i)->GetDirectArray().Values();
      const auto& vb = b->GetElementVertexColor(i)->GetDirectArray().Values();
      for (size_t k = 0; k < va.size() && k < vb.size(); ++k) {
        Near(where + " colour", va[k].mRed, vb[k].mRed);
        Near(where + " colour", va[k].mAlpha, vb[k].mAlpha);
      }
    }
    Eq(where + " material layers", a->GetElementMaterialCount(), b->GetElementMaterialCount());
    for (int i = 0; i < a->GetElementMaterialCount() && i < b->GetElementMaterialCount(); ++i)
      Element(where + " materials", a->GetElementMaterial(i), b->GetElementMaterial(i));
    Eq(where + " deformers", a->GetDeformerCount(), b->GetDeformerCount());
    for (int s = 0; s < a->GetDeformerCount(FbxDeformer::eSkin); ++s) {
      auto* sa = static_cast<FbxSkin*>(a->GetDeformer(s, FbxDeformer::eSkin));
      auto* sb = static_cast<FbxSkin*>(b->GetDeformer(s, FbxDeformer::eSkin));
      // Returning here ends the whole mesh comparison, so after a missing skin the blend shapes
      // are not compared either.
      if (!sb) return Fail(where, "skin missing");
      Eq(where + " clusters", sa->GetClusterCount(), sb->GetClusterCount());
      for (int c = 0; c < sa->GetClusterCount() && c < sb->GetClusterCount(); ++c) {
        FbxCluster* ca = sa->GetCluster(c);
        FbxCluster* cb = sb->GetCluster(c);
        // The two scenes have separate node objects, so links are matched by name and not by
        // pointer.
        Eq(where + " link", std::string(ca->GetLink()->GetName()), std::string(cb->GetLink()->GetName()));
        Eq(where + " indices", ca->Indices(), cb->Indices());
        for (size_t k = 0; k < ca->Weights().size() && k < cb->Weights().size(); ++k)
          Near(where + " weight", ca->Weights()[k], cb->Weights()[k]);
        // Each side gets a matrix of its own to be filled, so that fetching the second does not
        // overwrite the first before both are compared.
        FbxAMatrix ma, mb;
        Mat(where + " transform", ca->GetTransformMatrix(ma), cb->GetTransformMatrix(mb));
        Mat(where + " link matrix", ca->GetTransformLinkMatrix(ma), cb->GetTransformLinkMatrix(mb));
      }
    }
    for (int s = 0; s < a->GetDeformerCount(FbxDeformer::eBlendShape); ++s) {
      auto* ba = static_cast<FbxBlendShape*>(a->GetDeformer(s, FbxDeformer::eBlendShape));
      auto* bb = static_cast<FbxBlendShape*>(b->GetDeformer(s, FbxDeformer::eBlendShape));
      if (!bb) return Fail(where, "blend shape missing");
      Eq(where + " blend shape name", std::string(ba->GetName()), std::string(bb->GetName()));
      Eq(where + " channels", ba->GetBlendShapeChannelCount(), bb->GetBlendShapeChannelCount());
      for (int c = 0; c < ba->GetBlendShapeChannelCount() && c < bb->GetBlendShapeChannelCount(); ++c) {
        FbxBlendShapeChannel* ca = ba->GetBlendShapeChannel(c);
        FbxBlendShapeChannel* cb = bb->GetBlendShapeChannel(c);
        Eq(where + " channel", std::string(ca->GetName()), std::string(cb->GetName()));
        Eq(where + " full weights", ca->FullWeights(), cb->FullWeights());
        for (int t = 0; t < ca->GetTargetShapeCount() && t < cb->GetTargetShapeCount(); ++t) {
          FbxShape* xa = ca->GetTargetShape(t);
          FbxShape* xb = cb->GetTargetShape(t);
          Eq(where + " shape", std::string(xa->GetName()), std::string(xb->GetName()));
          Eq(where + " shape points", xa->GetControlPointsCount(), xb->GetControlPointsCount());
          for (int i = 0; i < xa->GetControlPointsCount() && i < xb->GetControlPointsCount(); ++i)
            Vec(where + " shape point", xa->GetControlPointAt(i), xb->GetControlPointAt(i));
        }
      }
    }
  }

  // Accepts null for a channel without keys: two nulls agree and a single one is a difference.
  // Times must match to the tick, while values and slopes may differ within the tolerance.
  void Curves(const std::string& where, FbxAnimCurve* a, FbxAnimCurve* b) {
    if (!a || !b) {
      if (a != b) Fail(where, "curve missing");
      return;
    }
    Eq(where + " keys", a->KeyGetCount(), b->KeyGetCount());
    for (int k = 0; k < a->KeyGetCount() && k < b->KeyGetCount(); ++k) {
      const FbxAnimCurveKey ka = a->KeyGet(k), kb = b->KeyGet(k);
      Eq(where + " time", ka.GetTime().Get(), kb.GetTime().Get());
      Near(where + " value", ka.GetValue(), kb.GetValue());
      Eq(where + " interpolation", static_cast<int>(ka.GetInterpolation()),
         static_cast<int>(kb.GetInterpolation()));
      Eq(where + " tangent", static_cast<int>(ka.GetTangentMode()), static_cast<int>(kb.GetTangentMode()));
      // The curve is asked for its derivative instead of the key for its stored slope, so keys
      // with automatic tangents are compared by the slope they really produce.
      Near(where + " right slope", a->KeyGetRightDerivative(k), b->KeyGetRightDerivative(k));
      Near(where + " left slope", a->KeyGetLeftDerivative(k), b->KeyGetLeftDerivative(k));
    }
  }

  // Compares one pair of nodes and then their children, so a call on the two root nodes covers the
  // whole hierarchy. Differences are labelled with the name from the expected scene.
  void Node(FbxNode* a, FbxNode* b) {
    const std::string where = a->GetName();
    Eq(where + " name", std::string(a->GetName()), std::string(b->GetName()));
    Properties(where, a, b);
    // The global transform combines the parents, the inherit type, the rotation order and the
    // pre-rotation, so it shows a loss in any of them that moves the node, even where the single
    // properties agree.
    Mat(where + " global", a->EvaluateGlobalTransform(), b->EvaluateGlobalTransform());
    FbxNodeAttribute* aa = a->GetNodeAttribute();
    FbxNodeAttribute* ab = b->GetNodeAttribute();
    if (!aa || !ab) {
      if (aa != ab) Fail(where, "attribute missing");
    } else {
      Eq(where + " attribute type", static_cast<int>(aa->GetAttributeType()),
         static_cast<int>(ab->GetAttributeType()));
      Eq(where + " attribute name", std::string(aa->GetName()), std::string(ab->GetName()));
      Properties(where + " attribute", aa, ab);
      // If the other attribute is not a skeleton, -1 takes the place of its type. No skeleton type
      // has that value, so the check fails instead of following a null pointer.
      if (FbxSkeleton* s = FbxCast<FbxSkeleton>(aa))
        Eq(where + " skeleton type", static_cast<int>(s->GetSkeletonType()),
           FbxCast<FbxSkeleton>(ab) ? static_cast<int>(FbxCast<FbxSkeleton>(ab)->GetSkeletonType()) : -1);
      if (FbxMesh* m = FbxCast<FbxMesh>(aa)) {
        // Nothing needs reporting when the other side is no mesh, because the attribute type check
        // above has already recorded it.
        if (FbxMesh* mb = FbxCast<FbxMesh>(ab)) Mesh(where, m, mb);
      }
    }
    // A node without a target is treated as having an empty name, so a target that was lost or
    // added shows up as a plain text difference.
    Eq(where + " target", std::string(a->GetTarget() ? a->GetTarget()->GetName() : ""),
       std::string(b->GetTarget() ? b->GetTarget()->GetName() : ""));
    Eq(where + " materials", a->GetMaterialCount(), b->GetMaterialCount());
    for (int m = 0; m < a->GetMaterialCount() && m < b->GetMaterialCount(); ++m) {
      Eq(where + " material", std::string(a->GetMaterial(m)->GetName()),
         std::string(b->GetMaterial(m)->GetName()));
      Eq(where + " material class", std::string(a->GetMaterial(m)->GetClassId().GetName()),
         std::string(b->GetMaterial(m)->GetClassId().GetName()));
      Properties(where + " material", a->GetMaterial(m), b->GetMaterial(m));
    }
    // Children are paired by position, so the same children in a different order are reported as
    // differences.
    Eq(where + " children", a->GetChildCount(), b->GetChildCount());
    for (int i = 0; i < a->GetChildCount() && i < b->GetChildCount(); ++i)
      Node(a->GetChild(i), b->GetChild(i));
  }
};

}  // namespace

// Succeeds when no difference was found, and otherwise fails with all of them, one to a line. The
// first scene is the reference: its names label the messages and its properties decide what is
// looked up in the second. The tolerance applies to the fractional numbers, while names, counts
// and key times must be equal.
testing::AssertionResult ScenesEqual(FbxScene* expected, FbxScene* actual, double tolerance) {
  Comparer c{tolerance, {}};
  const FbxGlobalSettings& ga = expected->GetGlobalSettings();
  const FbxGlobalSettings& gb = actual->GetGlobalSettings();
  c.Eq("time mode", static_cast<int>(ga.GetTimeMode()), static_cast<int>(gb.GetTimeMode()));
  c.Near("frame rate", ga.GetFrameRate(), gb.GetFrameRate());
  // The two systems are compared with each other first and the outcome is then checked against
  // true, so a failure names the setting but does not print its values.
  c.Eq("axes", ga.GetAxisSystem() == gb.GetAxisSystem(), true);
  c.Eq("unit", ga.GetSystemUnit() == gb.GetSystemUnit(), true);
  c.Node(expected->GetRootNode(), actual->GetRootNode());
  c.Eq("poses", expected->GetPoseCount(), actual->GetPoseCount());
  for (int p = 0; p < expected->GetPoseCount() && p < actual->GetPoseCount(); ++p) {
    FbxPose* pa = expected->GetPose(p);
    FbxPose* pb = actual->GetPose(p);
    c.Eq("bind pose", pa->IsBindPose(), pb->IsBindPose());
    c.Eq("pose entries", pa->GetCount(), pb->GetCount());
    for (int i = 0; i < pa->GetCount(); ++i) {
      const int j = pb->Find(pb->GetNode(i));
      c.Eq("pose node", std::string(pa->GetNode(i)->GetName()), std::string(pb->GetNode(j)->GetName()));
      c.Mat("pose matrix", pa->GetMatrix(i).ToAffine(), pb->GetMatrix(j).ToAffine());
    }
  }
  // Stacks, and the layers and curve nodes within them, are paired by position, so a reader must
  // bring them back in the order in which they were connected.
  const int stacks = expected->GetSrcObjectCount<FbxAnimStack>();
  c.Eq("stacks", stacks, actual->GetSrcObjectCount<FbxAnimStack>());
  for (int s = 0; s < stacks && s < actual->GetSrcObjectCount<FbxAnimStack>(); ++s) {
    FbxAnimStack* sa = expected->GetSrcObject<FbxAnimStack>(s);
    FbxAnimStack* sb = actual->GetSrcObject<FbxAnimStack>(s);
    c.Eq("stack", std::string(sa->GetName()), std::string(sb->GetName()));
    c.Properties("stack", sa, sb);
    c.Eq("layers", sa->GetMemberCount<FbxAnimLayer>(), sb->GetMemberCount<FbxAnimLayer>());
    for (int l = 0; l < sa->GetMemberCount<FbxAnimLayer>() && l < sb->GetMemberCount<FbxAnimLayer>(); ++l) {
      FbxAnimLayer* la = sa->GetMember<FbxAnimLayer>(l);
      FbxAnimLayer* lb = sb->GetMember<FbxAnimLayer>(l);
      c.Eq("layer", std::string(la->GetName()), std::string(lb->GetName()));
      c.Properties(std::string("layer ") + la->GetName(), la, lb);
      c.Eq("curve nodes", la->GetMemberCount<FbxAnimCurveNode>(), lb->GetMemberCount<FbxAnimCurveNode>());
      for (int n = 0;
           n < la->GetMemberCount<FbxAnimCurveNode>() && n < lb->GetMemberCount<FbxAnimCurveNode>(); ++n) {
        FbxAnimCurveNode* na = la->GetMember<FbxAnimCurveNode>(n);
        FbxAnimCurveNode* nb = lb->GetMember<FbxAnimCurveNode>(n);
        // The label joins the animated object and its property, both taken from the expected
        // scene.
        const std::string where = std::string(na->GetDstProperty().GetFbxObject()->GetName()) + "." +
                                  na->GetDstProperty().GetNameAsCStr();
        c.Eq(where + " target", std::string(na->GetDstProperty().GetNameAsCStr()),
             std::string(nb->GetDstProperty().GetNameAsCStr()));
        c.Eq(where + " channels", na->GetChannelsCount(), nb->GetChannelsCount());
        for (unsigned ch = 0; ch < na->GetChannelsCount() && ch < nb->GetChannelsCount(); ++ch) {
          c.Near(where + " channel value", na->GetChannelValue(static_cast<int>(ch)),
                 nb->GetChannelValue(static_cast<int>(ch)));
          // Channels are compared even when they have no curve, as Curves accepts null. The
          // spine's rotation on the base layer, for example, is given keys on Z alone. The channel
          // value above covers what such a channel holds without keys.
          c.Curves(where + " " + na->GetChannelName(static_cast<int>(ch)).Str(), na->GetCurve(ch),
                   nb->GetCurve(ch));
        }
      }
    }
  }
  // Nothing else records the result, so an empty text is the sole sign of success.
  const std::string failures = c.failures.str();
  if (failures.empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << failures;
}

}  // namespace fbxtest
