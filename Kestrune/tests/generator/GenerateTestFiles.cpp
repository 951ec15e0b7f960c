// Writes the FBX files of the library's tests through the FBX object layer: one scene per
// concern (node kinds, mesh layers, materials and textures, skins and blend shapes, frame rates).
// Usage: kestrune_testgen <output folder>. Files are written in ASCII so that a few records the
// layer never writes (an attribute of an unknown kind, a NURBS geometry) can be patched in.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "Kestrune/fbxsdk/fbxsdk.h"

using namespace fbxsdk;

namespace {

FbxNode* AddNode(FbxScene* scene, FbxNode* parent, const char* name, FbxNodeAttribute* attribute,
                 FbxDouble3 translation = FbxDouble3(0, 0, 0)) {
  FbxNode* node = FbxNode::Create(scene, name);
  if (attribute) node->SetNodeAttribute(attribute);
  node->LclTranslation.Set(translation);
  parent->AddChild(node);
  return node;
}

FbxNode* AddJoint(FbxScene* scene, FbxNode* parent, const char* name, FbxDouble3 translation) {
  FbxSkeleton* skeleton = FbxSkeleton::Create(scene, name);
  skeleton->SetSkeletonType(FbxSkeleton::eLimbNode);
  return AddNode(scene, parent, name, skeleton, translation);
}

FbxNode* AddNull(FbxScene* scene, FbxNode* parent, const char* name,
                 FbxDouble3 translation = FbxDouble3(0, 0, 0)) {
  return AddNode(scene, parent, name, FbxNull::Create(scene, name), translation);
}

FbxNodeAttribute* Attribute(FbxScene* scene, const char* name, FbxNodeAttribute::EType type) {
  FbxNodeAttribute* attribute = FbxNodeAttribute::Create(scene, name);
  attribute->SetAttributeType(type);
  return attribute;
}

// A quad of four points at height `y`.
FbxMesh* AddQuad(FbxScene* scene, FbxNode* node, double y = 0.0) {
  FbxMesh* mesh = FbxMesh::Create(scene, node->GetName());
  mesh->InitControlPoints(4);
  const double p[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) mesh->SetControlPointAt(FbxVector4(p[i][0], y, p[i][1]), i);
  mesh->BeginPolygon();
  for (int i = 0; i < 4; ++i) mesh->AddPolygon(i);
  mesh->EndPolygon();
  node->SetNodeAttribute(mesh);
  return mesh;
}

// Two triangles over four points.
FbxMesh* AddTwoTriangles(FbxScene* scene, FbxNode* node) {
  FbxMesh* mesh = FbxMesh::Create(scene, node->GetName());
  mesh->InitControlPoints(4);
  const double p[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) mesh->SetControlPointAt(FbxVector4(p[i][0], p[i][1], 0), i);
  for (int t = 0; t < 2; ++t) {
    mesh->BeginPolygon();
    for (int c : {0, t + 1, t + 2}) mesh->AddPolygon(c);
    mesh->EndPolygon();
  }
  mesh->BuildMeshEdgeArray();
  node->SetNodeAttribute(mesh);
  return mesh;
}

FbxScene* NewScene(FbxManager* manager, double frameRate = 24.0) {
  FbxScene* scene = FbxScene::Create(manager, "scene");
  FbxGlobalSettings& settings = scene->GetGlobalSettings();
  settings.SetTimeMode(FbxTime::eCustom);
  settings.SetCustomFrameRate(frameRate);
  settings.SetAxisSystem(
      FbxAxisSystem(FbxAxisSystem::eYAxis, FbxAxisSystem::eParityOdd, FbxAxisSystem::eRightHanded));
  settings.SetSystemUnit(FbxSystemUnit::cm);
  return scene;
}

FbxAnimLayer* AddStack(FbxScene* scene, const char* stackName, const char* layerName) {
  FbxAnimStack* stack = FbxAnimStack::Create(scene, stackName);
  FbxAnimLayer* layer = FbxAnimLayer::Create(scene, layerName);
  stack->AddMember(layer);
  return layer;
}

void Key(FbxAnimCurve* curve, double seconds, float value) {
  FbxTime time;
  time.SetSecondDouble(seconds);
  curve->KeyModifyBegin();
  const int k = curve->KeyAdd(time);
  curve->KeySet(k, time, value, FbxAnimCurveDef::eInterpolationLinear, FbxAnimCurveDef::eTangentUser);
  curve->KeyModifyEnd();
}

int AsciiWriter(FbxManager* manager) {
  FbxIOPluginRegistry* registry = manager->GetIOPluginRegistry();
  for (int i = 0; i < registry->GetWriterFormatCount(); ++i)
    if (std::string(registry->GetWriterFormatDescription(i)).find("ascii") != std::string::npos) return i;
  return -1;
}

// Writes the scene as ASCII FBX, then replaces each `patches` pair's first text by its second.
bool Write(FbxManager* manager, FbxScene* scene, const std::string& path,
           std::initializer_list<std::pair<std::string, std::string>> patches = {}, bool binary = false) {
  FbxExporter* exporter = FbxExporter::Create(manager, "");
  if (!exporter->Initialize(path.c_str(), binary ? -1 : AsciiWriter(manager)) || !exporter->Export(scene)) {
    std::cerr << path << ": " << exporter->GetStatus().GetErrorString() << "\n";
    return false;
  }
  exporter->Destroy();
  if (patches.size() == 0) return true;
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  std::string content = text.str();
  for (const auto& [from, to] : patches) {
    const size_t at = content.find(from);
    if (at == std::string::npos) {
      std::cerr << path << ": cannot patch " << from << "\n";
      return false;
    }
    content.replace(at, from.size(), to);
    // An object that changes from node attribute to geometry changes its record name too.
    const size_t line = content.rfind('\n', at) + 1;
    if (to.rfind("\"Geometry::", 0) == 0 && content.compare(line + 1, 14, "NodeAttribute:") == 0)
      content.replace(line + 1, 14, "Geometry:");
  }
  std::ofstream(path, std::ios::trunc) << content;
  return true;
}

// Node kinds, group rules, look-at targets, geometric offsets, inherit types, a camera per
// aperture mode.
bool Hierarchy(FbxManager* manager, const std::string& folder) {
  FbxScene* scene = NewScene(manager);
  FbxNode* root = scene->GetRootNode();

  FbxNode* top = AddNull(scene, root, "GroupTop", FbxDouble3(1, 2, 3));
  FbxNode* joint = AddJoint(scene, top, "Joint1", FbxDouble3(0, 10, 0));
  FbxNode* inner = AddNull(scene, top, "GroupInner");
  AddJoint(scene, inner, "Joint2", FbxDouble3(0, 5, 0));
  FbxNode* underJoint = AddNull(scene, joint, "GroupUnderJoint");
  AddJoint(scene, underJoint, "Joint3", FbxDouble3(0, 1, 0))
      ->SetTransformationInheritType(FbxTransform::eInheritRrs);
  AddNull(scene, root, "EmptyGroup");

  FbxNode* blendGroup = AddNull(scene, root, "BlendGroup");
  FbxNode* face = FbxNode::Create(scene, "Face");
  blendGroup->AddChild(face);
  FbxMesh* faceMesh = AddQuad(scene, face);
  FbxBlendShape* blendShape = FbxBlendShape::Create(scene, "FaceShapes");
  faceMesh->AddDeformer(blendShape);
  FbxBlendShapeChannel* channel = FbxBlendShapeChannel::Create(scene, "Blink");
  blendShape->AddBlendShapeChannel(channel);
  FbxShape* shape = FbxShape::Create(scene, "Blink");
  shape->InitControlPoints(4);
  for (int i = 0; i < 4; ++i)
    shape->SetControlPointAt(faceMesh->GetControlPointAt(i) + FbxVector4(0, i == 3 ? 1 : 0, 0), i);
  channel->AddTargetShape(shape, 100.0);

  FbxNode* animated = AddNull(scene, root, "AnimatedGroup");
  AddStack(scene, "First", "Base");
  FbxAnimLayer* second = AddStack(scene, "Second", "Base");
  FbxAnimLayer* extra = FbxAnimLayer::Create(scene, "Extra");
  scene->GetSrcObject<FbxAnimStack>(1)->AddMember(extra);
  Key(animated->LclTranslation.GetCurve(extra, "Y", true), 0.0, 1.0f);
  Key(animated->LclTranslation.GetCurve(extra, "Y", true), 1.0, 2.0f);
  (void)second;

  FbxNode* light =
      AddNode(scene, root, "Light", Attribute(scene, "LightAttribute", FbxNodeAttribute::eLight));
  AddNull(scene, light, "UnderLight");
  FbxNode* marker = AddNode(scene, top, "Marker", FbxMarker::Create(scene, "MarkerAttribute"));
  AddJoint(scene, marker, "UnderMarker", FbxDouble3(0, 0, 0));
  FbxNode* zero = AddNode(scene, root, "TypeZero", FbxNull::Create(scene, "TypeZeroAttribute"));
  AddNull(scene, zero, "UnderTypeZero");
  AddNode(scene, root, "Nurbs", FbxNull::Create(scene, "NurbsAttribute"));

  FbxNode* offset = FbxNode::Create(scene, "OffsetMesh");
  root->AddChild(offset);
  AddQuad(scene, offset);
  offset->LclTranslation.Set(FbxDouble3(1, 2, 3));
  offset->GeometricTranslation.Set(FbxDouble3(0, 10, 0));

  // Cameras: a target with a rotation pivot; one camera per aperture mode.
  FbxNode* target = AddNull(scene, root, "CamTarget", FbxDouble3(0, 30, 0));
  target->RotationPivot.Set(FbxDouble3(1, 0, 0));
  const char* names[] = {"CamBoth", "CamHorizontal", "CamVertical", "CamFocal"};
  for (int mode = 0; mode < 4; ++mode) {
    FbxCamera* camera = FbxCamera::Create(scene, names[mode]);
    camera->SetApertureMode(static_cast<FbxCamera::EApertureMode>(mode));
    camera->SetApertureWidth(1.0);
    camera->SetApertureHeight(0.5);
    camera->FieldOfView.Set(40.0);
    camera->FieldOfViewX.Set(50.0);
    camera->FieldOfViewY.Set(30.0);
    camera->FocalLength.Set(35.0);
    camera->SetNearPlane(2.5);
    camera->SetFarPlane(5000.0);
    FbxNode* node = AddNode(scene, root, names[mode], camera, FbxDouble3(0, 30, 200));
    if (mode == 2) {
      node->SetTarget(target);
      AddJoint(scene, node, "UnderCamera", FbxDouble3(0, 0, 0));
    }
  }
  return Write(manager, scene, folder + "/hierarchy.fbx",
               {{"\"NodeAttribute::TypeZeroAttribute\", \"Null\"",
                 "\"NodeAttribute::TypeZeroAttribute\", \"Unheard\""},
                {"\"NodeAttribute::NurbsAttribute\", \"Null\"", "\"Geometry::NurbsAttribute\", \"Nurbs\""}});
}

// Layer elements of every mapping and reference mode.
bool MeshLayers(FbxManager* manager, const std::string& folder) {
  FbxScene* scene = NewScene(manager);
  FbxNode* root = scene->GetRootNode();

  FbxNode* node = FbxNode::Create(scene, "Layers");
  root->AddChild(node);
  FbxMesh* mesh = AddTwoTriangles(scene, node);
  // Two normal layers by polygon vertex (6 corners each), the second through an index.
  FbxGeometryElementNormal* n0 = mesh->CreateElementNormal();
  n0->SetMappingMode(FbxLayerElement::eByPolygonVertex);
  for (int i = 0; i < 6; ++i) n0->GetDirectArray().Add(FbxVector4(0, 0, 1 + i, 0));
  FbxGeometryElementNormal* n1 = mesh->CreateElementNormal();
  n1->SetMappingMode(FbxLayerElement::eByPolygonVertex);
  n1->SetReferenceMode(FbxLayerElement::eIndexToDirect);
  n1->GetDirectArray().Add(FbxVector4(1, 0, 0, 0));
  n1->GetDirectArray().Add(FbxVector4(0, 1, 0, 0));
  for (int i = 0; i < 6; ++i) n1->GetIndexArray().Add(i % 2);
  // Normals by polygon and all-same contribute nothing.
  FbxGeometryElementNormal* n2 = mesh->CreateElementNormal();
  n2->SetMappingMode(FbxLayerElement::eByPolygon);
  n2->GetDirectArray().Add(FbxVector4(9, 9, 9, 0));
  n2->GetDirectArray().Add(FbxVector4(9, 9, 9, 0));
  // UVs: (0.25, 0.75) on every corner of set "first"; a by-control-point set "second".
  FbxGeometryElementUV* uv0 = mesh->CreateElementUV("first");
  uv0->SetMappingMode(FbxLayerElement::eByPolygonVertex);
  uv0->SetReferenceMode(FbxLayerElement::eIndexToDirect);
  uv0->GetDirectArray().Add(FbxVector2(0.25, 0.75));
  for (int i = 0; i < 6; ++i) uv0->GetIndexArray().Add(0);
  FbxGeometryElementUV* uv1 = mesh->CreateElementUV("second", FbxLayerElement::eTextureNormalMap);
  uv1->SetMappingMode(FbxLayerElement::eByControlPoint);
  for (int i = 0; i < 4; ++i) uv1->GetDirectArray().Add(FbxVector2(i * 0.25, 0.5));
  // Colours through index arrays that run backwards, in two layers.
  for (int l = 0; l < 2; ++l) {
    FbxGeometryElementVertexColor* colors = mesh->CreateElementVertexColor();
    colors->SetMappingMode(l == 0 ? FbxLayerElement::eByPolygonVertex : FbxLayerElement::eByControlPoint);
    colors->SetReferenceMode(FbxLayerElement::eIndexToDirect);
    const int count = l == 0 ? 6 : 4;
    for (int i = 0; i < count; ++i) colors->GetDirectArray().Add(FbxColor(0.1 * i, l, 0.5, 1.0));
    for (int i = 0; i < count; ++i) colors->GetIndexArray().Add(count - 1 - i);
  }
  // Smoothing by polygon; the edge layer comes first.
  FbxGeometryElementSmoothing* edges = mesh->CreateElementSmoothing();
  edges->SetMappingMode(FbxLayerElement::eByEdge);
  for (int e = 0; e < mesh->GetMeshEdgeCount(); ++e) edges->GetDirectArray().Add(e % 2);
  FbxGeometryElementSmoothing* groups = mesh->CreateElementSmoothing();
  groups->SetMappingMode(FbxLayerElement::eByPolygon);
  groups->GetDirectArray().Add(4);
  groups->GetDirectArray().Add(8);
  // Materials: one index for all polygons.
  FbxGeometryElementMaterial* materials = mesh->CreateElementMaterial();
  materials->SetMappingMode(FbxLayerElement::eAllSame);
  materials->SetReferenceMode(FbxLayerElement::eIndexToDirect);
  materials->GetIndexArray().Add(1);
  node->AddMaterial(FbxSurfaceLambert::Create(scene, "MatA"));
  node->AddMaterial(FbxSurfaceLambert::Create(scene, "MatB"));

  // Normals by control point, then by polygon vertex; no smoothing; materials by polygon.
  FbxNode* second = FbxNode::Create(scene, "PointThenCorner");
  root->AddChild(second);
  FbxMesh* mesh2 = AddTwoTriangles(scene, second);
  FbxGeometryElementNormal* p0 = mesh2->CreateElementNormal();
  p0->SetMappingMode(FbxLayerElement::eByControlPoint);
  for (int i = 0; i < 4; ++i) p0->GetDirectArray().Add(FbxVector4(i, 0, 0, 0));
  FbxGeometryElementNormal* p1 = mesh2->CreateElementNormal();
  p1->SetMappingMode(FbxLayerElement::eByPolygonVertex);
  for (int i = 0; i < 6; ++i) p1->GetDirectArray().Add(FbxVector4(0, i, 0, 0));
  FbxGeometryElementMaterial* byPolygon = mesh2->CreateElementMaterial();
  byPolygon->SetMappingMode(FbxLayerElement::eByPolygon);
  byPolygon->SetReferenceMode(FbxLayerElement::eIndexToDirect);
  byPolygon->GetIndexArray().Add(0);
  byPolygon->GetIndexArray().Add(1);
  second->AddMaterial(scene->GetMaterial(0));
  second->AddMaterial(scene->GetMaterial(1));
  return Write(manager, scene, folder + "/meshes.fbx");
}

// Layers by polygon vertex whose entries go astray: each mesh's normal and UV layers read the
// same per corner whether expanded or read as stored.
bool CornerLayers(FbxManager* manager, const std::string& folder) {
  FbxScene* scene = NewScene(manager);
  FbxNode* root = scene->GetRootNode();

  // Normals straight, with runs of equal values, one value short of the six corners; UVs in two
  // sets: through an index array naming a value twice, one value past the end, a negative value
  // and stopping a corner short; and straight with more values than corners.
  FbxNode* node = FbxNode::Create(scene, "Astray");
  root->AddChild(node);
  FbxMesh* mesh = AddTwoTriangles(scene, node);
  FbxGeometryElementNormal* normals = mesh->CreateElementNormal();
  normals->SetMappingMode(FbxLayerElement::eByPolygonVertex);
  for (double z : {1.0, 1.0, 1.0, -0.0, 0.0}) normals->GetDirectArray().Add(FbxVector4(0, 0, z, 0));
  FbxGeometryElementUV* shared = mesh->CreateElementUV("shared");
  shared->SetMappingMode(FbxLayerElement::eByPolygonVertex);
  shared->SetReferenceMode(FbxLayerElement::eIndexToDirect);
  for (int i = 0; i < 3; ++i) shared->GetDirectArray().Add(FbxVector2(0.25 * i, 0.5));
  for (int index : {2, 0, 2, 3, -1}) shared->GetIndexArray().Add(index);
  FbxGeometryElementUV* straight = mesh->CreateElementUV("straight");
  straight->SetMappingMode(FbxLayerElement::eByPolygonVertex);
  for (int i = 0; i < 8; ++i) straight->GetDirectArray().Add(FbxVector2(i, 0.125 * (i % 3)));

  // Normals through an index array into an empty direct array; UVs by index alone (the first
  // value on every corner).
  FbxNode* other = FbxNode::Create(scene, "IndexOnly");
  root->AddChild(other);
  FbxMesh* mesh2 = AddTwoTriangles(scene, other);
  FbxGeometryElementNormal* empty = mesh2->CreateElementNormal();
  empty->SetMappingMode(FbxLayerElement::eByPolygonVertex);
  empty->SetReferenceMode(FbxLayerElement::eIndexToDirect);
  for (int i = 0; i < 6; ++i) empty->GetIndexArray().Add(i);
  FbxGeometryElementUV* indexOnly = mesh2->CreateElementUV("index");
  indexOnly->SetMappingMode(FbxLayerElement::eByPolygonVertex);
  indexOnly->SetReferenceMode(FbxLayerElement::eIndex);
  indexOnly->GetDirectArray().Add(FbxVector2(0.5, 0.25));
  indexOnly->GetDirectArray().Add(FbxVector2(0.75, 0.25));
  for (int i = 0; i < 6; ++i) indexOnly->GetIndexArray().Add(1);
  return Write(manager, scene, folder + "/cornerlayers.fbx");
}

// A binary file whose mesh has enough corners for its normals to stay packed in the file's bytes
// when read: 6,000 triangles of a strip, their normals by polygon vertex in runs of equal values
// and in values that all differ.
bool DenseCorners(FbxManager* manager, const std::string& folder) {
  FbxScene* scene = NewScene(manager);
  FbxNode* node = FbxNode::Create(scene, "Dense");
  scene->GetRootNode()->AddChild(node);
  FbxMesh* mesh = FbxMesh::Create(scene, "Dense");
  const int triangles = 6000;
  mesh->InitControlPoints(triangles + 2);
  for (int i = 0; i < triangles + 2; ++i) mesh->SetControlPointAt(FbxVector4(i / 2, i % 2, 0), i);
  for (int t = 0; t < triangles; ++t) {
    mesh->BeginPolygon();
    for (int c : {t, t + 1, t + 2}) mesh->AddPolygon(c);
    mesh->EndPolygon();
  }
  node->SetNodeAttribute(mesh);
  FbxGeometryElementNormal* normals = mesh->CreateElementNormal();
  normals->SetMappingMode(FbxLayerElement::eByPolygonVertex);
  for (int c = 0; c < 3 * triangles; ++c)
    normals->GetDirectArray().Add(c < 3 * triangles / 2 ? FbxVector4(0, 0, c / 100 % 2 ? 1.0 : -1.0, 0)
                                                        : FbxVector4(0.001 * c, 1.0 / (c + 1), 0.5, 0));
  return Write(manager, scene, folder + "/densecorners.fbx", {}, true);
}

FbxFileTexture* Texture(FbxScene* scene, const char* name, const std::string& stored, const char* relative) {
  FbxFileTexture* texture = FbxFileTexture::Create(scene, name);
  texture->SetFileName(stored.c_str());
  texture->SetRelativeFileName(relative);
  return texture;
}

// Material classes and texture paths. The test puts the image files in place.
bool Materials(FbxManager* manager, const std::string& folder) {
  FbxScene* scene = NewScene(manager);
  FbxNode* node = FbxNode::Create(scene, "Holder");
  scene->GetRootNode()->AddChild(node);
  AddQuad(scene, node);

  FbxSurfaceLambert* lambert = FbxSurfaceLambert::Create(scene, "Plain Lambert");
  lambert->Diffuse.Set(FbxDouble3(0.25, 0.5, 0.75));
  lambert->TransparencyFactor.Set(0.5);
  FbxProperty::Create(lambert, FbxDouble3DT, "SpecularColor").Set(FbxDouble3(1, 1, 1));
  FbxProperty::Create(lambert, FbxDoubleDT, "SpecularFactor").Set(0.5);
  node->AddMaterial(lambert);

  FbxSurfacePhong* phong = FbxSurfacePhong::Create(scene, "Shiny Phong");
  phong->Specular.Set(FbxDouble3(0.5, 0.5, 0.5));
  phong->SpecularFactor.Set(0.75);
  phong->Shininess.Set(20.0);
  // Found next to the FBX file under its relative path, or under its bare name.
  phong->Diffuse.ConnectSrcObject(
      Texture(scene, "Relative", "/elsewhere/machine/tex/skin.png", "tex/skin.png"));
  phong->Bump.ConnectSrcObject(Texture(scene, "BareName", "/elsewhere/machine/bump.png", "gone/bump.png"));
  // Two textures on one property: the first one's file is missing.
  phong->Ambient.ConnectSrcObject(Texture(scene, "Missing", "/elsewhere/missing.png", "missing.png"));
  phong->Ambient.ConnectSrcObject(Texture(scene, "Second", "/elsewhere/second.png", "second.png"));
  node->AddMaterial(phong);

  // A material of another class with only two of the listed properties; the factor is an integer.
  FbxSurfaceMaterial* other = FbxSurfaceMaterial::Create(scene, "Other Class");
  FbxProperty::Create(other, FbxColor3DT, "DiffuseColor").Set(FbxDouble3(1, 0, 0));
  FbxProperty::Create(other, FbxIntDT, "AmbientFactor").Set(3);
  node->AddMaterial(other);

  // Texture paths that must never be returned: files that are not images, a device, a folder.
  FbxSurfacePhong* hostile = FbxSurfacePhong::Create(scene, "Hostile Paths");
  hostile->Diffuse.ConnectSrcObject(Texture(scene, "Passwd", "/etc/passwd", "../../../../etc/passwd"));
  hostile->Ambient.ConnectSrcObject(Texture(scene, "Zero", "/dev/zero", "zero"));
  hostile->Emissive.ConnectSrcObject(Texture(scene, "Folder", "/tmp", "tex"));
  hostile->Specular.ConnectSrcObject(Texture(scene, "NotAnImage", "/elsewhere/notimage.png", "notimage.png"));
  node->AddMaterial(hostile);
  return Write(manager, scene, folder + "/materials.fbx");
}

// Two skins on one mesh, an empty cluster, a geometric offset, blend shape channel names.
bool Skins(FbxManager* manager, const std::string& folder) {
  FbxScene* scene = NewScene(manager);
  FbxNode* root = scene->GetRootNode();
  FbxNode* hips = AddJoint(scene, root, "Hips", FbxDouble3(0, 10, 0));
  FbxNode* spine = AddJoint(scene, hips, "Spine", FbxDouble3(0, 5, 0));
  FbxNode* body = FbxNode::Create(scene, "Body");
  root->AddChild(body);
  FbxMesh* mesh = AddQuad(scene, body);
  body->GeometricTranslation.Set(FbxDouble3(0, 10, 0));
  FbxPose* pose = FbxPose::Create(scene, "BindPose");
  pose->SetIsBindPose(true);
  for (int s = 0; s < 2; ++s) {
    FbxSkin* skin = FbxSkin::Create(scene, s == 0 ? "SkinA" : "SkinB");
    for (FbxNode* joint : {hips, spine}) {
      FbxCluster* cluster = FbxCluster::Create(scene, "");
      cluster->SetLink(joint);
      if (s == 0 && joint == hips)
        for (int i = 0; i < 4; ++i) cluster->AddControlPointIndex(i, 0.25 * (i + 1));
      if (s == 1 && joint == spine) cluster->AddControlPointIndex(2, 1.0);
      cluster->SetTransformLinkMatrix(joint->EvaluateGlobalTransform());
      cluster->SetTransformMatrix(body->EvaluateGlobalTransform());
      skin->AddCluster(cluster);
    }
    mesh->AddDeformer(skin);
  }
  pose->Add(hips, FbxMatrix(hips->EvaluateGlobalTransform()));
  pose->Add(spine, FbxMatrix(spine->EvaluateGlobalTransform()));
  pose->Add(body, FbxMatrix(body->EvaluateGlobalTransform()));
  scene->AddPose(pose);

  FbxBlendShape* blendShape = FbxBlendShape::Create(scene, "Expressions");
  mesh->AddDeformer(blendShape);
  const char* channels[] = {" .Smile", " .", "Frown"};
  for (int c = 0; c < 3; ++c) {
    FbxBlendShapeChannel* channel = FbxBlendShapeChannel::Create(scene, channels[c]);
    blendShape->AddBlendShapeChannel(channel);
    for (int t = 0; t < (c == 2 ? 2 : 1); ++t) {
      FbxShape* shape =
          FbxShape::Create(scene, (std::string(c == 2 ? "Frown" : "Smile") + std::to_string(t)).c_str());
      shape->InitControlPoints(4);
      for (int i = 0; i < 4; ++i)
        shape->SetControlPointAt(mesh->GetControlPointAt(i) + FbxVector4(0, i * (t + 1.0), 0), i);
      if (c == 0) {
        FbxGeometryElementNormal* normals = shape->CreateElementNormal();
        normals->SetMappingMode(FbxLayerElement::eByControlPoint);
        for (int i = 0; i < 4; ++i) normals->GetDirectArray().Add(FbxVector4(0, 1, 0, 0));
      }
      channel->AddTargetShape(shape, c == 2 ? 50.0 * (t + 1) : 100.0);
    }
  }
  return Write(manager, scene, folder + "/skins.fbx");
}

// Frame rates: 29.97 and 23.976 with an animation stack, and 29.97 without one.
bool FrameRates(FbxManager* manager, const std::string& folder) {
  struct File {
    const char* name;
    double rate;
    bool animated;
  } files[] = {{"rate_29_97.fbx", 29.97, true},
               {"rate_23_976.fbx", 23.976, true},
               {"rate_29_97_still.fbx", 29.97, false}};
  for (const File& file : files) {
    FbxScene* scene = NewScene(manager, file.rate);
    FbxNode* node = AddJoint(scene, scene->GetRootNode(), "Joint", FbxDouble3(0, 0, 0));
    if (file.animated) {
      FbxAnimLayer* layer = AddStack(scene, "Take", "Base");
      Key(node->LclRotation.GetCurve(layer, "X", true), 0.0, 0.0f);
      Key(node->LclRotation.GetCurve(layer, "X", true), 1.0, 90.0f);
    }
    if (!Write(manager, scene, folder + "/" + file.name)) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: kestrune_testgen <output folder>\n";
    return 2;
  }
  const std::string folder = argv[1];
  FbxManager* manager = FbxManager::Create();
  const bool ok = Hierarchy(manager, folder) && MeshLayers(manager, folder) &&
                  CornerLayers(manager, folder) && DenseCorners(manager, folder) && Materials(manager, folder) && Skins(manager, folder) &&
                  FrameRates(manager, folder);
  manager->Destroy();
  return ok ? 0 : 1;
}
