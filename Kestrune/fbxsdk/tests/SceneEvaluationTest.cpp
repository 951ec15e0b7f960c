// Evaluation through scenes: layer blending of the current stack, static values at the infinite
// time, camera arithmetic by aperture mode, and pivot baking.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Kestrune/fbxsdk/FbxAnimCurve.h"
#include "Kestrune/fbxsdk/FbxAnimEvaluator.h"
#include "Kestrune/fbxsdk/FbxAnimLayer.h"
#include "Kestrune/fbxsdk/FbxAnimStack.h"
#include "Kestrune/fbxsdk/FbxCamera.h"
#include "Kestrune/fbxsdk/FbxManager.h"
#include "Kestrune/fbxsdk/FbxNode.h"
#include "Kestrune/fbxsdk/FbxScene.h"
#include "TestHelpers.h"

using namespace fbxsdk;

namespace {

// Builds small animated scenes in memory and checks what properties, nodes, cameras and the
// scene's evaluator return for them. A fixture gives each test its own manager, scene and one node
// under the root; a test then makes a stack, attaches layers with AddMember, asks a property for
// its curve on a layer and writes keys. Evaluation at a time in seconds reads those curves through
// the current stack, while evaluation without a time reads the static values. The first baking
// test records global matrices before the conversion changes the node and compares them
// afterwards.
FbxTime Sec(double s) {
  FbxTime t;
  t.SetSecondDouble(s);
  return t;
}

// KeyAdd returns the index that KeySet then fills. With the same value at 0 s and 2 s the linear
// curve is flat, so a sample at 1 s falls between two keys and gives that value.
void Constant(FbxAnimCurve* curve, float value) {
  curve->KeySet(curve->KeyAdd(Sec(0)), Sec(0), value, FbxAnimCurveDef::eInterpolationLinear);
  curve->KeySet(curve->KeyAdd(Sec(2)), Sec(2), value, FbxAnimCurveDef::eInterpolationLinear);
}

// The suites below are aliases of this class, and GoogleTest builds a fresh object for each test.
// Destroying the manager also releases the scene and what was made in it, so tests delete nothing
// of their own there. The node hangs below the root so that a conversion started at the root can
// reach it.
class SceneFixture : public testing::Test {
 protected:
  void SetUp() override {
    mManager = FbxManager::Create();
    mScene = FbxScene::Create(mManager, "scene");
    mNode = FbxNode::Create(mScene, "Knoten_é");
    mScene->GetRootNode()->AddChild(mNode);
  }
  void TearDown() override { mManager->Destroy(); }

  FbxManager* mManager = nullptr;
  FbxScene* mScene = nullptr;
  FbxNode* mNode = nullptr;
};

using LayerBlending = SceneFixture;

TEST_F(LayerBlending, CurrentStackLayersBlendByModeWeightAndMute) {
  struct Case {
    const char* name;
    FbxAnimLayer::EBlendMode mode;
    double weight;
    bool mute;
    // Goes to the top layer of both channels, so one case yields two results: an override at 50 %
    // gives 10 + 0.5 * (20 - 10) = 15 and 2 + 0.5 * (20 - 2) = 11.
    float value;
    double expectedX;      // translation X: base 10
    // Additive scaling multiplies instead of adding: at full weight 2 * 4 = 8, where translation
    // gives 10 + 4 = 14.
    double expectedScale;  // scaling X: base 2
  } cases[] = {
      {"override 50 %", FbxAnimLayer::eBlendOverride, 50, false, 20, 15, 11},
      {"passthrough 50 %", FbxAnimLayer::eBlendOverridePassthrough, 50, false, 20, 15, 11},
      {"additive 50 %", FbxAnimLayer::eBlendAdditive, 50, false, 4, 12, 5},  // scaling: 2 * (1 + 0.5 * 3)
      {"additive 100 %", FbxAnimLayer::eBlendAdditive, 100, false, 4, 14, 8},
      {"muted", FbxAnimLayer::eBlendOverride, 100, true, 20, 10, 2},
      {"weight 0", FbxAnimLayer::eBlendOverride, 0, false, 20, 10, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FbxAnimStack* stack = FbxAnimStack::Create(mScene, c.name);
    FbxAnimLayer* base = FbxAnimLayer::Create(mScene, "Base");
    base->BlendMode.Set(FbxAnimLayer::eBlendOverride);
    FbxAnimLayer* top = FbxAnimLayer::Create(mScene, "Top");
    stack->AddMember(base);
    stack->AddMember(top);
    top->BlendMode.Set(c.mode);
    top->Weight.Set(c.weight);
    top->Mute.Set(c.mute);
    Constant(mNode->LclTranslation.GetCurve(base, "X", true), 10);
    Constant(mNode->LclTranslation.GetCurve(top, "X", true), c.value);
    Constant(mNode->LclScaling.GetCurve(base, "X", true), 2);
    Constant(mNode->LclScaling.GetCurve(top, "X", true), c.value);
    // Stacks of earlier cases stay in the scene. Without this call the first case's stack would
    // remain current and answer for every later case.
    ASSERT_TRUE(mScene->SetCurrentAnimationStack(stack));
    EXPECT_NEAR(c.expectedX, mNode->LclTranslation.EvaluateValue(Sec(1))[0], 1e-6);
    EXPECT_NEAR(c.expectedScale, mNode->LclScaling.EvaluateValue(Sec(1))[0], 1e-6);
    // Channels without curves keep their static values; the infinite time ignores animation.
    EXPECT_NEAR(0.0, mNode->LclTranslation.EvaluateValue(Sec(1))[1], 0.0);
    // The base curve holds 10, so an exact 0 shows that the call without a time bypasses the
    // curves.
    EXPECT_NEAR(0.0, mNode->LclTranslation.EvaluateValue()[0], 0.0);
    // The node's whole transform must use the same blended X as the property read directly.
    const FbxVector4 t = mNode->EvaluateLocalTransform(Sec(1)).GetT();
    EXPECT_NEAR(c.expectedX, t[0], 1e-6);
  }
}

// A curve without keys has to count as no animation, so the static 0.5 comes back and not some
// value supplied by the curve.
TEST_F(LayerBlending, AnEmptyCurveLeavesTheValueAlone) {
  FbxAnimStack* stack = FbxAnimStack::Create(mScene, "s");
  FbxAnimLayer* layer = FbxAnimLayer::Create(mScene, "l");
  stack->AddMember(layer);
  mNode->Visibility.Set(0.5);
  ASSERT_NE(nullptr, mNode->Visibility.GetCurve(layer, true));  // made, but without keys
  EXPECT_DOUBLE_EQ(0.5, mNode->Visibility.EvaluateValue(Sec(1)));
}

TEST_F(LayerBlending, OnlyTheCurrentStackCounts) {
  FbxAnimStack* walk = FbxAnimStack::Create(mScene, "Walk");
  FbxAnimStack* run = FbxAnimStack::Create(mScene, "Run");
  // Both stacks animate the same channel of the same node, so only the choice of stack decides
  // between 3 and 7.
  for (auto [stack, value] : {std::pair{walk, 3.0f}, std::pair{run, 7.0f}}) {
    FbxAnimLayer* layer = FbxAnimLayer::Create(mScene, "Base");
    stack->AddMember(layer);
    Constant(mNode->LclRotation.GetCurve(layer, "Y", true), value);
  }
  EXPECT_EQ(walk, mScene->GetCurrentAnimationStack());  // the first stack until one is chosen
  EXPECT_NEAR(3.0, mNode->LclRotation.EvaluateValue(Sec(1))[1], 1e-6);
  mScene->SetCurrentAnimationStack(run);
  // Asks the evaluator instead of the property, so both routes must follow the current stack.
  EXPECT_NEAR(7.0, mScene->GetAnimationEvaluator()->GetNodeLocalRotation(mNode, Sec(1))[1], 1e-6);
  // A stack from another manager's scene must be refused. TearDown destroys only the fixture's
  // manager, so this one is destroyed here.
  FbxManager* other = FbxManager::Create();
  FbxScene* foreign = FbxScene::Create(other, "foreign");
  EXPECT_FALSE(mScene->SetCurrentAnimationStack(FbxAnimStack::Create(foreign, "x")));
  other->Destroy();
}

TEST_F(LayerBlending, AnimatedParentMovesTheChildGlobally) {
  FbxNode* child = FbxNode::Create(mScene, "child");
  mNode->AddChild(child);
  child->LclTranslation.Set(FbxDouble3(1, 0, 0));
  FbxAnimStack* stack = FbxAnimStack::Create(mScene, "s");
  FbxAnimLayer* layer = FbxAnimLayer::Create(mScene, "l");
  stack->AddMember(layer);
  // The parent turns from 0 to 90 degrees in one second. Linear keys give 45 degrees at 0.5 s,
  // which takes the child's (1,0,0) to (cos 45, sin 45, 0), hence the two sqrt(0.5).
  FbxAnimCurve* turn = mNode->LclRotation.GetCurve(layer, "Z", true);
  turn->KeySet(turn->KeyAdd(Sec(0)), Sec(0), 0.0f, FbxAnimCurveDef::eInterpolationLinear);
  turn->KeySet(turn->KeyAdd(Sec(1)), Sec(1), 90.0f, FbxAnimCurveDef::eInterpolationLinear);
  EXPECT_VEC_NEAR(FbxVector4(1, 0, 0), child->EvaluateGlobalTransform().GetT(), 1e-9);
  EXPECT_VEC_NEAR(FbxVector4(0, 1, 0), child->EvaluateGlobalTransform(Sec(1)).GetT(), 1e-9);
  EXPECT_VEC_NEAR(FbxVector4(std::sqrt(0.5), std::sqrt(0.5), 0),
                  mScene->GetAnimationEvaluator()->GetNodeGlobalTransform(child, Sec(0.5)).GetT(), 1e-9);
}

using CameraArithmetic = SceneFixture;

// Aperture sides are in inches and focal lengths in millimetres: focal = side * 25.4 / 2 /
// tan(angle / 2). For 40 degrees the height gives 0.612 * 12.7 / tan(20) = 21.354 and the width
// 0.816 * 12.7 / tan(20) = 28.473. Of the four modes only the vertical one uses the height.
TEST_F(CameraArithmetic, ApertureModeChoosesTheFilmSide) {
  FbxCamera* camera = FbxCamera::Create(mScene, "cam");
  camera->SetApertureWidth(0.816);
  camera->SetApertureHeight(0.612);
  struct Case {
    FbxCamera::EApertureMode mode;
    double focalFor40;
  } cases[] = {{FbxCamera::eVertical, 21.3544935},
               {FbxCamera::eHorizontal, 28.4726580},
               {FbxCamera::eHorizAndVert, 28.4726580},
               {FbxCamera::eFocalLength, 28.4726580}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    camera->SetApertureMode(c.mode);
    EXPECT_NEAR(c.focalFor40, camera->ComputeFocalLength(40.0), 1e-6);
    EXPECT_NEAR(40.0, camera->ComputeFieldOfView(c.focalFor40), 1e-6);
  }
  // A horizontal angle turned into the vertical one through the focal length, as an importer
  // does by switching the mode for a moment.
  camera->SetApertureMode(FbxCamera::eHorizontal);
  const double focal = camera->ComputeFocalLength(40.0);
  camera->SetApertureMode(FbxCamera::eVertical);
  // The focal length came from the width, so the shorter height sees a smaller angle: 2 *
  // atan(0.612 * 12.7 / 28.4727) = 30.54 degrees. It is not 40 * 0.75 = 30, because the tangents
  // scale with the sides and the angles do not.
  EXPECT_NEAR(30.5369433, camera->ComputeFieldOfView(focal), 1e-6);
}

TEST_F(CameraArithmetic, FocalLengthLimitsClampWrites) {
  FbxCamera* camera = FbxCamera::Create(mScene, "cam");
  // The limits are set through a generic handle to the same property, and writes through the typed
  // member must obey them.
  FbxProperty focal = camera->FocalLength;
  focal.SetMinLimit(0.0);
  focal.SetMaxLimit(1000.0);
  camera->FocalLength.Set(5000.0);
  EXPECT_EQ(1000.0, camera->FocalLength.Get());
  camera->FocalLength.Set(-3.0);
  EXPECT_EQ(0.0, camera->FocalLength.Get());
}

using PivotBaking = SceneFixture;

TEST_F(PivotBaking, BakedCurvesMoveTheNodeAsBefore) {
  // A child of a node with every kind of offset and pivot, animated in rotation and translation.
  mNode->SetRotationActive(true);
  mNode->RotationPivot.Set(FbxDouble3(5, 0, 0));
  mNode->RotationOffset.Set(FbxDouble3(0, 2, 0));
  mNode->ScalingPivot.Set(FbxDouble3(0, 0, 3));
  mNode->ScalingOffset.Set(FbxDouble3(1, 0, 0));
  mNode->PreRotation.Set(FbxDouble3(0, 30, 0));
  mNode->PostRotation.Set(FbxDouble3(10, 0, 0));
  mNode->RotationOrder.Set(eEulerZXY);
  mNode->LclScaling.Set(FbxDouble3(1, 2, 1));
  FbxNode* child = FbxNode::Create(mScene, "child");
  child->LclTranslation.Set(FbxDouble3(0, 0, 4));
  mNode->AddChild(child);
  FbxAnimStack* stack = FbxAnimStack::Create(mScene, "s");
  FbxAnimLayer* layer = FbxAnimLayer::Create(mScene, "l");
  stack->AddMember(layer);
  FbxAnimCurve* z = mNode->LclRotation.GetCurve(layer, "Z", true);
  z->KeySet(z->KeyAdd(Sec(0)), Sec(0), 0.0f, FbxAnimCurveDef::eInterpolationCubic,
            FbxAnimCurveDef::eTangentAuto);
  z->KeySet(z->KeyAdd(Sec(1)), Sec(1), 170.0f, FbxAnimCurveDef::eInterpolationCubic,
            FbxAnimCurveDef::eTangentAuto);
  FbxAnimCurve* x = mNode->LclTranslation.GetCurve(layer, "X", true);
  x->KeySet(x->KeyAdd(Sec(0)), Sec(0), 0.0f, FbxAnimCurveDef::eInterpolationLinear);
  x->KeySet(x->KeyAdd(Sec(1)), Sec(1), 4.0f, FbxAnimCurveDef::eInterpolationLinear);

  std::vector<FbxAMatrix> before;
  // The 25 samples run from 0 to 1 s and include both end keys. They must be taken before the
  // conversion, which rewrites the node.
  for (int f = 0; f <= 24; ++f) before.push_back(child->EvaluateGlobalTransform(Sec(f / 24.0)));
  const FbxAMatrix restBefore = child->EvaluateGlobalTransform();

  // The rate of 24 matches the spacing of the samples taken above.
  mScene->GetRootNode()->ConvertPivotAnimationRecursive(stack, FbxNode::eDestinationPivot, 24.0, true);

  for (int f = 0; f <= 24; ++f) {
    SCOPED_TRACE(f);
    EXPECT_MATRIX_NEAR(before[f], child->EvaluateGlobalTransform(Sec(f / 24.0)), 1e-4);
  }
  // Static values must be converted along with the curves, so the unanimated pose is compared too,
  // with a tighter tolerance than the sampled motion.
  EXPECT_MATRIX_NEAR(restBefore, child->EvaluateGlobalTransform(), 1e-9);
  // The node now holds no pivots, offsets or pre/post rotations, and its position follows the
  // turn about the former pivot through translation curves.
  EXPECT_EQ(FbxVector4(0, 0, 0), mNode->GetRotationPivot(FbxNode::eSourcePivot));
  EXPECT_EQ(FbxVector4(0, 0, 0), FbxVector4(mNode->PreRotation.Get()));
  // Only X had a translation curve before, and false asks for none to be made, so a Y curve found
  // here came from the conversion.
  EXPECT_NE(nullptr, mNode->LclTranslation.GetCurve(layer, "Y", false));
  EXPECT_GE(z->KeyGetCount(), 2);
}

// Active rotation alone gives the conversion nothing to bake. Sampling one second at 30 per second
// would leave about 31 keys, so a count of 2 shows that the curve was not resampled, and the slope
// of 3 that the first key kept its tangent.
TEST_F(PivotBaking, NodesWithoutPivotsKeepTheirCurves) {
  FbxAnimStack* stack = FbxAnimStack::Create(mScene, "s");
  FbxAnimLayer* layer = FbxAnimLayer::Create(mScene, "l");
  stack->AddMember(layer);
  mNode->SetRotationActive(true);
  FbxAnimCurve* y = mNode->LclRotation.GetCurve(layer, "Y", true);
  y->KeySet(y->KeyAdd(Sec(0)), Sec(0), 0.0f, FbxAnimCurveDef::eInterpolationCubic,
            FbxAnimCurveDef::eTangentUser, 3.0f);
  y->KeySet(y->KeyAdd(Sec(1)), Sec(1), 45.0f, FbxAnimCurveDef::eInterpolationCubic,
            FbxAnimCurveDef::eTangentUser);
  mScene->GetRootNode()->ConvertPivotAnimationRecursive(stack, FbxNode::eDestinationPivot, 30.0, true);
  ASSERT_EQ(2, y->KeyGetCount());
  EXPECT_EQ(FbxAnimCurveDef::eInterpolationCubic, y->KeyGetInterpolation(0));
  EXPECT_FLOAT_EQ(3.0f, y->KeyGet(0).GetDataFloat(FbxAnimCurveDef::eRightSlope));
}

}  // namespace
