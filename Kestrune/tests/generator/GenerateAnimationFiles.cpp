// Writes the animated FBX files of the library's animation tests through the FBX object layer,
// as binary FBX. Usage: kestrune_animgen <output folder>.
//   anim_merged.fbx   stacks "Layered" (four layers: base, override at 50 %, additive, muted),
//                     "Empty" (no layer) and "Other"; the nodes and values that the merged
//                     reading's tests expect are described where they are keyed.
//   anim_layered.fbx  stack "Take" with the same kinds of layers plus "Pomelia Ref Pose" and
//                     "pomelia ref pose", a node with a rotation pivot and a child with pivots,
//                     pre-rotation and another rotation order, a camera keyed by focal length with
//                     a target; stack "Bare" without layers.
//   anim_layered_globals.txt  the global matrices of those two nodes before any baking, as the
//                     layer evaluates them: lines "name seconds m00 m01 ... m33" (FBX rows, the
//                     translation in the last row).
//   anim_many.fbx     2,000 joints, each with one curve of 50 keys at times no other joint uses:
//                     100,000 distinct key times in one stack.
#include <fstream>
#include <iostream>
#include <string>

#include "Kestrune/fbxsdk/fbxsdk.h"

using namespace fbxsdk;

namespace {

FbxScene* NewScene(FbxManager* manager) {
  FbxScene* scene = FbxScene::Create(manager, "scene");
  FbxGlobalSettings& settings = scene->GetGlobalSettings();
  settings.SetTimeMode(FbxTime::eCustom);
  settings.SetCustomFrameRate(24.0);
  settings.SetAxisSystem(
      FbxAxisSystem(FbxAxisSystem::eYAxis, FbxAxisSystem::eParityOdd, FbxAxisSystem::eRightHanded));
  settings.SetSystemUnit(FbxSystemUnit::cm);
  return scene;
}

FbxNode* AddJoint(FbxScene* scene, const char* name, FbxDouble3 translation = FbxDouble3(0, 0, 0)) {
  FbxNode* node = FbxNode::Create(scene, name);
  FbxSkeleton* skeleton = FbxSkeleton::Create(scene, name);
  skeleton->SetSkeletonType(FbxSkeleton::eLimbNode);
  node->SetNodeAttribute(skeleton);
  node->LclTranslation.Set(translation);
  scene->GetRootNode()->AddChild(node);
  return node;
}

FbxAnimLayer* AddLayer(FbxScene* scene, FbxAnimStack* stack, const char* name, double weight,
                       FbxAnimLayer::EBlendMode mode, bool muted = false) {
  FbxAnimLayer* layer = FbxAnimLayer::Create(scene, name);
  layer->Weight.Set(weight);
  layer->BlendMode.Set(mode);
  layer->Mute.Set(muted);
  stack->AddMember(layer);
  return layer;
}

// Linear keys at (seconds, value) pairs.
void Keys(FbxAnimCurve* curve, std::initializer_list<std::pair<double, float>> keys) {
  curve->KeyModifyBegin();
  for (const auto& [seconds, value] : keys) {
    FbxTime time;
    time.SetSecondDouble(seconds);
    const int k = curve->KeyAdd(time);
    curve->KeySet(k, time, value, FbxAnimCurveDef::eInterpolationLinear, FbxAnimCurveDef::eTangentUser);
  }
  curve->KeyModifyEnd();
}

FbxAnimCurve* Curve(FbxPropertyT<FbxDouble3>& property, FbxAnimLayer* layer, const char* component) {
  return property.GetCurve(layer, component, true);
}

// A quad mesh with one blend shape channel "Smile".
FbxBlendShapeChannel* AddFace(FbxScene* scene) {
  FbxNode* node = FbxNode::Create(scene, "Face");
  scene->GetRootNode()->AddChild(node);
  FbxMesh* mesh = FbxMesh::Create(scene, "Face");
  mesh->InitControlPoints(4);
  const double p[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) mesh->SetControlPointAt(FbxVector4(p[i][0], 0, p[i][1]), i);
  mesh->BeginPolygon();
  for (int i = 0; i < 4; ++i) mesh->AddPolygon(i);
  mesh->EndPolygon();
  node->SetNodeAttribute(mesh);
  FbxBlendShape* blendShape = FbxBlendShape::Create(scene, "Expressions");
  mesh->AddDeformer(blendShape);
  FbxBlendShapeChannel* channel = FbxBlendShapeChannel::Create(scene, "Smile");
  blendShape->AddBlendShapeChannel(channel);
  FbxShape* shape = FbxShape::Create(scene, "Smile");
  shape->InitControlPoints(4);
  for (int i = 0; i < 4; ++i) shape->SetControlPointAt(mesh->GetControlPointAt(i) + FbxVector4(0, 1, 0), i);
  channel->AddTargetShape(shape, 100.0);
  return channel;
}

// A camera in focal-length mode (film 1 x 0.5 inches) aimed at a still target.
FbxNode* AddCamera(FbxScene* scene, const char* name) {
  FbxCamera* camera = FbxCamera::Create(scene, name);
  camera->SetApertureMode(FbxCamera::eFocalLength);
  camera->SetApertureWidth(1.0);
  camera->SetApertureHeight(0.5);
  camera->FocalLength.Set(35.0);
  FbxNode* node = FbxNode::Create(scene, name);
  node->SetNodeAttribute(camera);
  node->LclTranslation.Set(FbxDouble3(0, 30, 200));
  scene->GetRootNode()->AddChild(node);
  FbxNode* target = FbxNode::Create(scene, (std::string(name) + "Aim").c_str());
  target->SetNodeAttribute(FbxNull::Create(scene, target->GetName()));
  target->LclTranslation.Set(FbxDouble3(0, 30, 0));
  scene->GetRootNode()->AddChild(target);
  node->SetTarget(target);
  return node;
}

bool Write(FbxManager* manager, FbxScene* scene, const std::string& path) {
  FbxExporter* exporter = FbxExporter::Create(manager, "");
  const bool written = exporter->Initialize(path.c_str()) && exporter->Export(scene);
  if (!written) std::cerr << path << ": " << exporter->GetStatus().GetErrorString() << "\n";
  exporter->Destroy();
  return written;
}

bool Merged(FbxManager* manager, const std::string& folder) {
  FbxScene* scene = NewScene(manager);
  FbxAnimStack* layered = FbxAnimStack::Create(scene, "Layered");
  FbxAnimLayer* base = AddLayer(scene, layered, "Base", 100.0, FbxAnimLayer::eBlendOverride);
  FbxAnimLayer* half = AddLayer(scene, layered, "Half", 50.0, FbxAnimLayer::eBlendOverride);
  FbxAnimLayer* add = AddLayer(scene, layered, "Add", 100.0, FbxAnimLayer::eBlendAdditive);
  FbxAnimLayer* muted = AddLayer(scene, layered, "Muted", 100.0, FbxAnimLayer::eBlendAdditive, true);
  FbxAnimStack::Create(scene, "Empty");
  FbxAnimStack* other = FbxAnimStack::Create(scene, "Other");
  FbxAnimLayer* otherBase = AddLayer(scene, other, "Base", 100.0, FbxAnimLayer::eBlendOverride);

  // Blend: translation X 0 -> 10 over 0..1 s in the base layer, 30 in the half layer, +5 in the
  // additive layer, +1000 at 0.5 s in the muted one.
  FbxNode* blend = AddJoint(scene, "Blend");
  Keys(Curve(blend->LclTranslation, base, "X"), {{0.0, 0.0f}, {1.0, 10.0f}});
  Keys(Curve(blend->LclTranslation, half, "X"), {{1.0, 30.0f}});
  Keys(Curve(blend->LclTranslation, add, "X"), {{2.0, 5.0f}});
  Keys(Curve(blend->LclTranslation, muted, "X"), {{0.5, 1000.0f}});

  // SecondOnly: translation (10, 0, 0) held by the base layer without a curve; 30 at 1.5 s in the
  // half layer.
  FbxNode* secondOnly = AddJoint(scene, "SecondOnly", FbxDouble3(10, 0, 0));
  secondOnly->LclTranslation.GetCurveNode(base, true);
  Keys(Curve(secondOnly->LclTranslation, half, "X"), {{1.5, 30.0f}});

  // Mixed: translation X keyed at 0 s, rotation Y at 1 s.
  FbxNode* mixed = AddJoint(scene, "Mixed", FbxDouble3(1, 2, 3));
  Keys(Curve(mixed->LclTranslation, base, "X"), {{0.0, 4.0f}});
  Keys(Curve(mixed->LclRotation, base, "Y"), {{1.0, 45.0f}});

  AddJoint(scene, "Still", FbxDouble3(7, 0, 0));

  // Flat: rotation (10, 20, 30) throughout, scaled to nothing at 1 s.
  FbxNode* flat = AddJoint(scene, "Flat");
  flat->LclRotation.Set(FbxDouble3(10, 20, 30));
  Keys(Curve(flat->LclScaling, base, "X"), {{0.0, 1.0f}, {1.0, 0.0f}});
  Keys(Curve(flat->LclScaling, base, "Y"), {{0.0, 1.0f}, {1.0, 0.0f}});
  Keys(Curve(flat->LclScaling, base, "Z"), {{0.0, 1.0f}, {1.0, 0.0f}});

  // Cam: focal length 35 mm at 0 s, 70 mm at 2 s; its target is not animated.
  FbxNode* cam = AddCamera(scene, "Cam");
  Keys(cam->GetCamera()->FocalLength.GetCurve(base, true), {{0.0, 35.0f}, {2.0, 70.0f}});

  // Smile: 40 % at 0.5 s in the base layer, 80 % in the half layer.
  FbxBlendShapeChannel* smile = AddFace(scene);
  Keys(smile->DeformPercent.GetCurve(base, true), {{0.5, 40.0f}});
  Keys(smile->DeformPercent.GetCurve(half, true), {{0.5, 80.0f}});

  // Other: Blend's translation Y at 3 s.
  Keys(Curve(blend->LclTranslation, otherBase, "Y"), {{3.0, 6.0f}});
  return Write(manager, scene, folder + "/anim_merged.fbx");
}

bool Layered(FbxManager* manager, const std::string& folder) {
  FbxScene* scene = NewScene(manager);
  FbxAnimStack* take = FbxAnimStack::Create(scene, "Take");
  FbxAnimLayer* base = AddLayer(scene, take, "Base", 100.0, FbxAnimLayer::eBlendOverride);
  FbxAnimLayer* half = AddLayer(scene, take, "Half", 50.0, FbxAnimLayer::eBlendOverride);
  FbxAnimLayer* add = AddLayer(scene, take, "Add", 100.0, FbxAnimLayer::eBlendAdditive);
  FbxAnimLayer* muted = AddLayer(scene, take, "Muted", 80.0, FbxAnimLayer::eBlendOverride, true);
  FbxAnimLayer* refPose = AddLayer(scene, take, "Pomelia Ref Pose", 100.0, FbxAnimLayer::eBlendOverride);
  FbxAnimLayer* lower = AddLayer(scene, take, "pomelia ref pose", 100.0, FbxAnimLayer::eBlendOverride);
  FbxAnimStack::Create(scene, "Bare");

  // Slide: translation X only, at 0 and 1 s in the base layer.
  FbxNode* slide = AddJoint(scene, "Slide");
  Keys(Curve(slide->LclTranslation, base, "X"), {{0.0, 0.0f}, {1.0, 10.0f}});
  // Turn: rotation Y at 0.5 and 2 s in the base layer; rotation Y and scaling Z in the half layer.
  FbxNode* turn = AddJoint(scene, "Turn", FbxDouble3(0, 5, 0));
  Keys(Curve(turn->LclRotation, base, "Y"), {{0.5, 20.0f}, {2.0, 80.0f}});
  Keys(Curve(turn->LclRotation, half, "Y"), {{0.25, -10.0f}, {0.75, 10.0f}});
  Keys(Curve(turn->LclScaling, half, "Z"), {{0.75, 2.0f}});
  // The additive and muted layers and both reference-pose layers.
  Keys(Curve(slide->LclTranslation, add, "Y"), {{1.5, 3.0f}});
  Keys(Curve(turn->LclTranslation, muted, "Z"), {{0.5, 9.0f}});
  Keys(Curve(slide->LclTranslation, refPose, "Z"), {{0.0, 100.0f}});
  Keys(Curve(slide->LclTranslation, lower, "Z"), {{0.0, 200.0f}});

  // Pivoted: rotation Z 0 -> 90 degrees over 0..1 s about the pivot (10, 0, 0).
  FbxNode* pivoted = AddJoint(scene, "Pivoted");
  pivoted->RotationPivot.Set(FbxDouble3(10, 0, 0));
  pivoted->ScalingPivot.Set(FbxDouble3(10, 0, 0));
  Keys(Curve(pivoted->LclRotation, base, "Z"), {{0.0, 0.0f}, {1.0, 90.0f}});
  // PivotChild: rotation X 0 -> 60 degrees (and Y at 20) in the ZYX order after a pre-rotation,
  // about the pivot (0, 2, 0), under Pivoted.
  FbxNode* child = AddJoint(scene, "PivotChild", FbxDouble3(5, 0, 0));
  pivoted->AddChild(child);
  child->SetRotationActive(true);
  child->PreRotation.Set(FbxDouble3(0, 0, 30));
  child->RotationPivot.Set(FbxDouble3(0, 2, 0));
  child->RotationOrder.Set(eEulerZYX);
  child->LclRotation.Set(FbxDouble3(0, 20, 0));
  Keys(Curve(child->LclRotation, base, "X"), {{0.0, 0.0f}, {1.0, 60.0f}});

  FbxNode* cam = AddCamera(scene, "Cam");
  Keys(cam->GetCamera()->FocalLength.GetCurve(base, true), {{0.0, 35.0f}, {2.0, 70.0f}});

  FbxBlendShapeChannel* smile = AddFace(scene);
  Keys(smile->DeformPercent.GetCurve(base, true), {{0.5, 40.0f}});

  scene->SetCurrentAnimationStack(take);
  std::ofstream globals(folder + "/anim_layered_globals.txt");
  globals.precision(10);
  for (FbxNode* node : {pivoted, child})
    for (double seconds : {0.0, 0.5, 1.0}) {
      FbxTime time;
      time.SetSecondDouble(seconds);
      const FbxAMatrix global = node->EvaluateGlobalTransform(time);
      globals << node->GetName() << " " << seconds;
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) globals << " " << global.Get(r, c);
      globals << "\n";
    }
  return globals.good() && Write(manager, scene, folder + "/anim_layered.fbx");
}

bool Many(FbxManager* manager, const std::string& folder) {
  constexpr int kJoints = 2000, kKeys = 50;
  FbxScene* scene = NewScene(manager);
  FbxAnimStack* stack = FbxAnimStack::Create(scene, "Long");
  FbxAnimLayer* layer = AddLayer(scene, stack, "Base", 100.0, FbxAnimLayer::eBlendOverride);
  for (int j = 0; j < kJoints; ++j) {
    FbxNode* joint = AddJoint(scene, ("j" + std::to_string(j)).c_str());
    FbxAnimCurve* curve = Curve(joint->LclTranslation, layer, "X");
    std::vector<FbxAnimCurveKey>& keys = curve->Keys();
    for (int k = 0; k < kKeys; ++k) {
      FbxAnimCurveKey key;
      key.Set(FbxTime(static_cast<FbxLongLong>(k * kJoints + j + 1) * 1000000), static_cast<float>(k),
              FbxAnimCurveDef::eInterpolationLinear, FbxAnimCurveDef::eTangentUser);
      keys.push_back(key);
    }
  }
  return Write(manager, scene, folder + "/anim_many.fbx");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: kestrune_animgen <output folder>\n";
    return 2;
  }
  const std::string folder = argv[1];
  FbxManager* manager = FbxManager::Create();
  const bool ok = Merged(manager, folder) && Layered(manager, folder) && Many(manager, folder);
  manager->Destroy();
  return ok ? 0 : 1;
}
