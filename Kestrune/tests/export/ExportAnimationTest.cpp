// Animation: stacks and layers, translation/rotation/scaling keys, rotation unwrapping, focal
// length from the field of view with the camera's target, blendshape weights, and the entries
// of the animation table that are never asked.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ExportScenes.h"
#include "Kestrune/fbxsdk/CameraMath.h"
#include "Kestrune/fbxsdk/FbxAnimCurve.h"
#include "Kestrune/fbxsdk/FbxAnimLayer.h"
#include "Kestrune/fbxsdk/FbxAnimStack.h"
#include "Kestrune/fbxsdk/FbxBlendShape.h"
#include "Kestrune/fbxsdk/FbxBlendShapeChannel.h"
#include "Kestrune/fbxsdk/FbxCamera.h"
#include "Kestrune/fbxsdk/FbxMarker.h"
#include "Kestrune/fbxsdk/FbxMesh.h"
#include "Kestrune/fbxsdk/FbxNode.h"
#include "Kestrune/fbxsdk/FbxScene.h"
#include "MockScene.h"
#include "ReadBack.h"
#include "TestCharacter.h"

using namespace exporttest;
using fbxsdk::FbxAnimCurveDef;

namespace {

// Exports a mock scene with two takes to a scratch file, reads that file back and compares its
// animation with what the mock tables supplied. Each test builds its own scene, may change the
// mock layers before exporting, and then looks up the take and its layers by name and index to
// reach the curves. Some tests also inspect the recorded table calls, to check which functions the
// exporter used and how often. The lookup here returns the first stack of the given name, or null
// when there is none.
fbxsdk::FbxAnimStack* Stack(ReadBack& file, const char* name) {
  for (int s = 0; s < file.scene->GetSrcObjectCount<fbxsdk::FbxAnimStack>(); ++s)
    if (file.scene->GetSrcObject<fbxsdk::FbxAnimStack>(s)->Name() == name)
      return file.scene->GetSrcObject<fbxsdk::FbxAnimStack>(s);
  return nullptr;
}

// The scene must stay declared before the character, since members are initialised in declaration
// order and the character is built from the scene.
struct Written {
  MockScene scene;
  TestCharacter character{scene};
  MockAnimation* walk = nullptr;
  MockLayer *base = nullptr, *extra = nullptr;
};

// The layer pointers are kept so that a test can edit the keys between this call and the export.
void Build(Written& w) {
  const TwoTakes takes = BuildTwoTakes(w.scene, w.character);
  w.walk = takes.walk;
  w.base = takes.base;
  w.extra = takes.extra;
}

TEST(ExportAnimation, StacksLayersAndTransformKeys) {
  Written w;
  Build(w);
  const std::string path = ScratchFolder("anim") + "walk.fbx";
  ASSERT_TRUE(w.scene.Export(path));
  EXPECT_FALSE(Called("IsBaked"));
  EXPECT_FALSE(Called("GetRefPoseInfo"));

  ReadBack file(path);
  ASSERT_TRUE(file.ok) << file.error;
  fbxsdk::FbxAnimStack* take = Stack(file, "Take 1");
  ASSERT_NE(nullptr, take);
  EXPECT_EQ(0.0, take->GetLocalTimeSpan().GetStart().GetSecondDouble());
  EXPECT_EQ(2.5, take->GetLocalTimeSpan().GetStop().GetSecondDouble());
  fbxsdk::FbxAnimStack* empty = Stack(file, "Take 2");
  ASSERT_NE(nullptr, empty);
  // A take without animation is still written, with a time span that ends at zero.
  EXPECT_EQ(0, empty->GetLocalTimeSpan().GetStop().Get());

  ASSERT_EQ(2, take->GetMemberCount<fbxsdk::FbxAnimLayer>());
  fbxsdk::FbxAnimLayer* base = take->GetMember<fbxsdk::FbxAnimLayer>(0);
  fbxsdk::FbxAnimLayer* extra = take->GetMember<fbxsdk::FbxAnimLayer>(1);
  EXPECT_EQ("Base", base->Name());
  EXPECT_FALSE(base->Mute.Get());
  EXPECT_EQ(100.0, base->Weight.Get());
  EXPECT_EQ(fbxsdk::FbxAnimLayer::eBlendOverridePassthrough, base->BlendMode.Get());
  EXPECT_EQ("Extra", extra->Name());
  EXPECT_TRUE(extra->Mute.Get());
  EXPECT_EQ(50.0, extra->Weight.Get());
  EXPECT_EQ(fbxsdk::FbxAnimLayer::eBlendAdditive, extra->BlendMode.Get());

  fbxsdk::FbxNode* hips = file.Node("Hips");
  fbxsdk::FbxAnimCurve* y = hips->LclTranslation.GetCurve(base, "Y");
  ASSERT_NE(nullptr, y);
  ASSERT_EQ(4, y->KeyGetCount());
  const FbxAnimCurveDef::EInterpolationType expected[] = {
      FbxAnimCurveDef::eInterpolationCubic, FbxAnimCurveDef::eInterpolationLinear,
      FbxAnimCurveDef::eInterpolationCubic, FbxAnimCurveDef::eInterpolationConstant};
  // The four keys hold 90, 91, 92 and 93, and between them cover cubic, linear and constant
  // interpolation.
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(90.0f + k, y->KeyGetValue(k));
    EXPECT_EQ(expected[k], y->KeyGetInterpolation(k));
    // The tangent mode is a set of flags, so the bit is tested instead of comparing the whole
    // value.
    EXPECT_TRUE(y->KeyGetTangentMode(k) & FbxAnimCurveDef::eTangentUser);
  }
  EXPECT_EQ(1.5f, y->KeyGet(0).GetDataFloat(FbxAnimCurveDef::eRightSlope));
  // FBX keeps the left slope of the following key in the key before it, so -2 read from key 0 is
  // the slope arriving at key 1.
  EXPECT_EQ(-2.0f, y->KeyGet(0).GetDataFloat(FbxAnimCurveDef::eNextLeftSlope));
  EXPECT_NE(nullptr, hips->LclTranslation.GetCurve(extra, "X"));
  EXPECT_EQ(nullptr, hips->LclRotation.GetCurve(base, "X")) << "no rotation keys, no curve";

  fbxsdk::FbxNode* spine = file.Node("Spine");
  fbxsdk::FbxAnimCurve* rx = spine->LclRotation.GetCurve(base, "X");
  fbxsdk::FbxAnimCurve* ry = spine->LclRotation.GetCurve(base, "Y");
  ASSERT_NE(nullptr, rx);
  ASSERT_NE(nullptr, ry);
  ASSERT_EQ(3, rx->KeyGetCount());
  EXPECT_EQ(170.0f, rx->KeyGetValue(0));
  // Going from 170 to 190 is a step of 20 degrees; written as -170 the same angle would make the
  // curve spin back almost a full turn.
  EXPECT_EQ(190.0f, rx->KeyGetValue(1));
  EXPECT_EQ(175.0f, rx->KeyGetValue(2));
  EXPECT_EQ(181.0f, ry->KeyGetValue(1)) << "a step of 181 degrees is kept";
  // The step counts from the previous key: 181 + 181.5 = 362.5, less a turn of 360, leaves 2.5.
  // Together with the key before, this pins the limit between 181 and 181.5 degrees.
  EXPECT_EQ(2.5f, ry->KeyGetValue(2)) << "a step of 181.5 degrees is brought back by a turn";
  EXPECT_EQ(FbxAnimCurveDef::eInterpolationCubic, rx->KeyGetInterpolation(1));
  // Rotation keys carry automatic tangents, unlike the translation keys above, which carry user
  // slopes.
  EXPECT_TRUE(rx->KeyGetTangentMode(1) & FbxAnimCurveDef::eTangentAuto);
  ASSERT_NE(nullptr, spine->LclScaling.GetCurve(base, "Y"));
  EXPECT_EQ(2.0f, spine->LclScaling.GetCurve(base, "Y")->KeyGetValue(0));
}

TEST(ExportAnimation, FocalLengthKeysAndTheCameraTarget) {
  Written w;
  Build(w);
  const std::string path = ScratchFolder("camera") + "cam.fbx";
  ASSERT_TRUE(w.scene.Export(path));
  ReadBack file(path);
  ASSERT_TRUE(file.ok) << file.error;
  fbxsdk::FbxAnimLayer* base = Stack(file, "Take 1")->GetMember<fbxsdk::FbxAnimLayer>(0);
  fbxsdk::FbxNode* camNode = file.Node("Cam");
  fbxsdk::FbxCamera* camera = camNode->GetCamera();
  ASSERT_NE(nullptr, camera);
  EXPECT_EQ(fbxsdk::FbxCamera::eFocalLength, camera->GetApertureMode());
  fbxsdk::FbxAnimCurve* focal = camera->FocalLength.GetCurve(base);
  ASSERT_NE(nullptr, focal);
  ASSERT_EQ(2, focal->KeyGetCount());
  // The expected focal lengths are derived from the aperture height in the file itself, so the
  // check holds for whatever height the exporter wrote.
  const double height = camera->GetApertureHeight();
  const double f40 = fbxsdk::FocalLengthFromAngle(height, 40.0),
               f60 = fbxsdk::FocalLengthFromAngle(height, 60.0);
  EXPECT_NEAR(f40, focal->KeyGetValue(0), 1e-3);
  EXPECT_NEAR(f60, focal->KeyGetValue(1), 1e-3);
  EXPECT_EQ(FbxAnimCurveDef::eInterpolationLinear, focal->KeyGetInterpolation(1));
  // Slopes in millimetres per second: degrees per second times the focal length's derivative at
  // the key where each slope applies (df/da = -f / sin(a)).
  const double k = 3.14159265358979323846 / 180.0;
  // A widening angle shortens the focal length, so the slope of +2 degrees per second at 40
  // degrees comes out negative.
  EXPECT_NEAR(2.0 * -f40 * k / std::sin(40.0 * k),
              focal->KeyGet(0).GetDataFloat(FbxAnimCurveDef::eRightSlope), 1e-3);
  // This slope is stored in key 0 but applies on arrival at key 1, hence the focal length and sine
  // for 60 degrees.
  EXPECT_NEAR(3.0 * -f60 * k / std::sin(60.0 * k),
              focal->KeyGet(0).GetDataFloat(FbxAnimCurveDef::eNextLeftSlope), 1e-3);

  fbxsdk::FbxNode* target = camNode->GetTarget();
  ASSERT_NE(nullptr, target);
  EXPECT_EQ("Camera Target", target->Name());
  ASSERT_NE(nullptr, target->GetMarker());
  EXPECT_EQ("Camera Target Marker", target->GetMarker()->Name());
  // With field of view keys the aim joint is replaced by the marker target; the next test finds it
  // written as a skeleton node instead.
  EXPECT_EQ(nullptr, file.Node("CamAim"));
}

TEST(ExportAnimation, CameraWithoutFieldOfViewKeysKeepsItsTargetUnlinked) {
  Written w;
  Build(w);
  // Must come before the export, which reads the keys from this layer.
  w.base->fov.clear();
  const std::string path = ScratchFolder("nofov") + "cam.fbx";
  ASSERT_TRUE(w.scene.Export(path));
  ReadBack file(path);
  ASSERT_TRUE(file.ok) << file.error;
  EXPECT_EQ(nullptr, file.Node("Cam")->GetTarget());
  ASSERT_NE(nullptr, file.Node("CamAim"));
  EXPECT_NE(nullptr, file.Node("CamAim")->GetSkeleton());
}

TEST(ExportAnimation, BlendshapeWeightKeys) {
  Written w;
  Build(w);
  const std::string path = ScratchFolder("weights") + "w.fbx";
  ASSERT_TRUE(w.scene.Export(path));
  ReadBack file(path);
  ASSERT_TRUE(file.ok) << file.error;
  fbxsdk::FbxAnimStack* take = Stack(file, "Take 1");
  fbxsdk::FbxMesh* body = file.Node("Body")->GetMesh();
  // The arguments pick the first channel of the first blendshape, on the take's base layer.
  fbxsdk::FbxAnimCurve* smile = body->GetShapeChannel(0, 0, take->GetMember<fbxsdk::FbxAnimLayer>(0));
  ASSERT_NE(nullptr, smile);
  ASSERT_EQ(2, smile->KeyGetCount());
  EXPECT_EQ(0.0f, smile->KeyGetValue(0));
  EXPECT_EQ(100.0f, smile->KeyGetValue(1));
  EXPECT_EQ(1.0, smile->KeyGetTime(1).GetSecondDouble());
  EXPECT_EQ(nullptr, body->GetShapeChannel(0, 0, take->GetMember<fbxsdk::FbxAnimLayer>(1)))
      << "no keys in that layer, no curve";
  // The export arrays of the blendshapes were allocated and cleared once per mesh and layer.
  int allocations = 0, clears = 0;
  for (const std::string& c : Calls()) {
    // Each comparison yields 0 or 1, so the sums count the matching calls.
    allocations += c == "GetBlendshapeChannelsCountAndAllocateExportTempArrays";
    clears += c == "ClearBlendshapeExportArrays";
  }
  EXPECT_EQ(allocations, clears);
  // The second take adds nothing, which is the final 0; the second layer counts even though it has
  // no weight keys.
  EXPECT_EQ(1 + 2 + 0, allocations) << "one for the mesh, one per layer of the first take";
}

}  // namespace
