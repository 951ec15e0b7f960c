// Layer mixing of every kind of track over two and three layers: override and additive layers at
// weights 0, 0.5 and 1, hidden layers, keys and fades. Move/rotate/scale tracks are the joints' own;
// blendshape and camera tracks are stood in for by tracks over the track base that answer the
// readers layer mixing uses, as the blendshape controllers' and animated cameras' tracks do.
#include "animation/AnimStack.h"
#include "animation/AnimTrackBase.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/LayerMixFn.h"
#include "animation/LayerMixReaders.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/tests/SceneTestSupport.h"
#include "ui/dialogs/DialogManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

// A blendshape controller's track: axis values per key (none for a key left empty), and the values
// it answers between keys.
class CBlendshapeTrackForTest : public CAnimTrackBase, public BlendshapeTrackReader {
  POM_DATA_OBJECT(CBlendshapeTrackForTest)

 public:
  std::vector<float> GetKeyValues(unsigned key) const override {
    return key < keyValues.size() ? keyValues[key] : std::vector<float>();
  }
  std::vector<float> GetInterpolValues(const CAnimStack*, int) override { return between; }

  std::vector<std::vector<float>> keyValues;
  std::vector<float> between;
};
POM_DATA_OBJECT_CLASS(CBlendshapeTrackForTest, CAnimTrackBase, "BlendshapeTrackForTest", 0, "");

// A blendshape controller whose channels allow axis 0 within [-1, 1] and axis 1 within [0, 1].
class CBlendshapeControllerForTest : public CObject3D, public BlendshapeAxisLimits {
  POM_DATA_OBJECT(CBlendshapeControllerForTest)

 public:
  bool IsCharacterController() const override { return true; }
  float LimitAxisValue(unsigned axis, float value) const override {
    return axis == 0 ? std::clamp(value, -1.f, 1.f) : std::clamp(value, 0.f, 1.f);
  }
};
POM_DATA_OBJECT_CLASS(CBlendshapeControllerForTest, CObject3D, "BlendshapeControllerForTest", 0, "");

// An animated camera's track: the field of view of each key (-1: none), its channel disabled in
// additive layers.
class CCameraTrackForTest : public CAnimTrackBase, public CameraFOVTrackReader {
  POM_DATA_OBJECT(CCameraTrackForTest)

 public:
  bool IsFOVChannelDisabled() const override {
    const CAnimStack* stack = GetAnimStack();
    return stack && (stack->GetFlags() & CAnimStack::FlagAdditive);
  }
  float GetKeyFOV(unsigned key) const override { return key < keyFOV.size() ? keyFOV[key] : -1.f; }

  std::vector<float> keyFOV;
};
POM_DATA_OBJECT_CLASS(CCameraTrackForTest, CAnimTrackBase, "CameraTrackForTest", 0, "");

// An animated camera: its field of view between keys, per layer. `controller` false keeps it out of
// its character's controllers.
class CAnimatedCameraForTest : public CObject3D, public CameraFOVReader {
  POM_DATA_OBJECT(CAnimatedCameraForTest)

 public:
  bool IsCharacterController() const override { return controller; }
  float GetInterpolValueFOV(const CAnimStack* stack, int frame) override {
    asked.push_back(frame);
    auto found = between.find(stack);
    return found == between.end() ? 0.f : found->second;
  }

  std::map<const CAnimStack*, float> between;
  std::vector<int> asked;
  static bool controller;
};
POM_DATA_OBJECT_CLASS(CAnimatedCameraForTest, CObject3D, "AnimatedCameraForTest", 0, "");
bool CAnimatedCameraForTest::controller = true;

namespace {

constexpr float kTolerance = 1e-4f;

// One layer of a table row: its value, opacity, and whether it is additive and visible.
struct Layer {
  float value;
  float opacity;
  bool additive;
  bool visible;
};

// A row of layers listed as "StackList" lists them, top first, and the value the mix gives.
struct MixCase {
  const char* name;
  std::vector<Layer> layers;
  float expected;
};

constexpr bool kOverride = false;
constexpr bool kAdditive = true;
constexpr bool kShown = true;
constexpr bool kHidden = false;

// Values mixed from 0 (a move/rotate/scale channel from the identity key, a blendshape axis, a
// field of view), the bottom layer first: an override layer moves the value toward its own by its
// opacity, an additive one adds its value times its opacity, a hidden one does nothing.
const MixCase kMixCases[] = {
    {"override over override, full", {{0.8f, 1.f, kOverride, kShown}, {0.2f, 1.f, kOverride, kShown}}, 0.8f},
    {"override over override, half", {{0.8f, 0.5f, kOverride, kShown}, {0.2f, 1.f, kOverride, kShown}}, 0.5f},
    {"override at weight 0", {{0.8f, 0.f, kOverride, kShown}, {0.2f, 1.f, kOverride, kShown}}, 0.2f},
    {"additive over override, full", {{0.4f, 1.f, kAdditive, kShown}, {0.2f, 1.f, kOverride, kShown}}, 0.6f},
    {"additive over override, half", {{0.4f, 0.5f, kAdditive, kShown}, {0.2f, 1.f, kOverride, kShown}}, 0.4f},
    {"additive at weight 0", {{0.4f, 0.f, kAdditive, kShown}, {0.2f, 1.f, kOverride, kShown}}, 0.2f},
    {"hidden top layer", {{0.8f, 1.f, kOverride, kHidden}, {0.2f, 1.f, kOverride, kShown}}, 0.2f},
    {"half bottom layer under a half layer",
     {{0.8f, 0.5f, kOverride, kShown}, {0.2f, 0.5f, kOverride, kShown}},
     0.45f},
    {"three override layers",
     {{0.8f, 1.f, kOverride, kShown}, {0.4f, 1.f, kOverride, kShown}, {0.2f, 1.f, kOverride, kShown}},
     0.8f},
    {"additive over half over full",
     {{0.4f, 0.5f, kAdditive, kShown}, {0.4f, 0.5f, kOverride, kShown}, {0.2f, 1.f, kOverride, kShown}},
     0.5f},
    {"hidden middle layer",
     {{0.8f, 0.5f, kOverride, kShown}, {0.4f, 1.f, kOverride, kHidden}, {0.2f, 1.f, kOverride, kShown}},
     0.5f},
    {"weight 0 on top of an additive layer",
     {{0.8f, 0.f, kOverride, kShown}, {0.4f, 1.f, kAdditive, kShown}, {0.2f, 0.5f, kOverride, kShown}},
     0.5f},
};

class LayerMixKindsTest : public scenetest::SceneKeysFixture {
 public:
  void SetUp() override {
    SceneKeysFixture::SetUp();
    _character = NewCharacter("Hero");
    _hip = Make<CJoint>("Hip", _character);
    _face = Make<CBlendshapeControllerForTest>("Smile", _character);
    _camera = Make<CAnimatedCameraForTest>("Shot", _character);
    _animation = Make<CAnimation>("Walk", _character->GetAnimDummy());
  }
  void TearDown() override {
    CDialogManager::Release();
    SceneKeysFixture::TearDown();
  }

  // The animation's layers made anew for `layers` (top first), each with keys at 0 and 10 (closing
  // entry 20) and a track for the hip, the blendshape controller and the camera, all giving the
  // layer's value at every frame.
  std::vector<const CAnimStack*> MakeLayers(const std::vector<Layer>& layers) {
    for (CAnimStack* stack : Stacks()) stack->Erase();
    for (size_t i = 0; i < layers.size(); ++i) NewKeyedLayer(_animation, {0, 10, 20}, {_hip});
    const std::vector<CAnimStack*> made = Stacks();
    EXPECT_EQ(made.size(), layers.size());
    std::vector<const CAnimStack*> stacks;
    for (size_t i = 0; i < layers.size() && i < made.size(); ++i) {
      CAnimStack* stack = made[i];
      const Layer& layer = layers[i];
      CAnimTrackMRS* hip = TrackIn(stack, _hip);
      for (uint32_t key = 0; key < 3; ++key) {
        hip->SetValue(key, TrackTypeMRS::TranslateX, layer.value);
        hip->SetValue(key, TrackTypeMRS::ScaleX, 1.f + layer.value);
      }
      auto* face = NewTrack<CBlendshapeTrackForTest>(stack, _face);
      face->keyValues.assign(3, {layer.value, layer.value});
      face->between = {layer.value, layer.value};
      auto* camera = NewTrack<CCameraTrackForTest>(stack, _camera);
      camera->keyFOV.assign(3, 100.f * layer.value);
      _camera->between[stack] = 100.f * layer.value;
      SetMemberValue(stack, CAnimStack::__Opacity, layer.opacity);
      stack->ModifyFlags(layer.additive ? CAnimStack::FlagAdditive : 0u,
                         layer.visible ? 0u : uint32_t(CAnimStack::FlagVisible));
      stacks.push_back(stack);
    }
    Finalize("Layers");
    return stacks;
  }
  // The animation's layers, top first.
  std::vector<CAnimStack*> Stacks() const {
    std::vector<CAnimStack*> stacks;
    for (size_t i = 0; i < _animation->GetStackList().GetCount(); ++i)
      if (CAnimStack* stack = _animation->GetStackList().GetAt(i)) stacks.push_back(stack);
    return stacks;
  }
  template <class Track>
  static Track* NewTrack(CAnimStack* stack, CObject3D* target) {
    Track* track = Track::Create_();
    track->ChangeTarget(target);
    track->SetParent(stack);
    return track;
  }

  CCharacter* _character = nullptr;
  CJoint* _hip = nullptr;
  CBlendshapeControllerForTest* _face = nullptr;
  CAnimatedCameraForTest* _camera = nullptr;
  CAnimation* _animation = nullptr;
};

TEST_F(LayerMixKindsTest, EveryKindOfTrackMixesItsLayersAlike) {
  ASSERT_GE(_face->GetControllerIndex(), 0);
  ASSERT_GE(_camera->GetControllerIndex(), 0);
  for (const MixCase& test : kMixCases) {
    SCOPED_TRACE(test.name);
    const std::vector<const CAnimStack*> stacks = MakeLayers(test.layers);
    ASSERT_NE(dynamic_cast<CBlendshapeTrackForTest*>(_face->GetTrack(stacks[0])), nullptr);
    // On a key's frame (0) and between keys (5).
    for (int frame : {0, 5}) {
      SCOPED_TRACE(frame);
      EXPECT_NEAR(CLayerMixFn::ComputeRelativeMixedMRSKey(_hip, _animation, stacks, frame).translationX,
                  test.expected, kTolerance);
      const BlendshapeAxisValues face =
          CLayerMixFn::ComputeMixedBlendshapeKey(_face, _animation, stacks, frame);
      EXPECT_NEAR(face.values[0], test.expected, kTolerance);
      EXPECT_NEAR(face.values[1], test.expected, kTolerance);
    }
    // A camera never takes its field of view from an additive layer.
    const bool additive = std::any_of(test.layers.begin(), test.layers.end(), [](const Layer& layer) {
      return layer.additive && layer.visible && layer.opacity > 0.f;
    });
    if (!additive) {
      EXPECT_NEAR(CLayerMixFn::ComputeFOVValue(_camera, _animation, 5), 100.f * test.expected, 1e-2f);
    }
  }
}

TEST_F(LayerMixKindsTest, AdditiveLayersScaleByPowersAndCamerasSkipThem) {
  // Scale x 1.8 on an override bottom layer; an additive layer of scale 1.4 at half weight
  // multiplies it by 1.4^0.5.
  const std::vector<const CAnimStack*> stacks =
      MakeLayers({{0.4f, 0.5f, kAdditive, kShown}, {0.8f, 1.f, kOverride, kShown}});
  EXPECT_NEAR(CLayerMixFn::ComputeRelativeMixedMRSKey(_hip, _animation, stacks, 5).scaleX,
              1.8f * std::sqrt(1.4f), kTolerance);
  // The additive layer's field of view (40) is left out: the bottom layer's 80 alone.
  EXPECT_NEAR(CLayerMixFn::ComputeFOVValue(_camera, _animation, 5), 80.f, kTolerance);
}

TEST_F(LayerMixKindsTest, BlendshapeAxesAreLimitedToTheControllersRange) {
  // Two additive layers of 0.8 at full weight: 1.6 on both axes, limited to 1 (axis 0 within
  // [-1, 1], axis 1 within [0, 1]); a layer of -2 limits axis 0 to -1 and axis 1 to 0.
  std::vector<const CAnimStack*> stacks =
      MakeLayers({{0.8f, 1.f, kAdditive, kShown}, {0.8f, 1.f, kAdditive, kShown}});
  BlendshapeAxisValues face = CLayerMixFn::ComputeMixedBlendshapeKey(_face, _animation, stacks, 5);
  EXPECT_FLOAT_EQ(face.values[0], 1.f);
  EXPECT_FLOAT_EQ(face.values[1], 1.f);
  stacks = MakeLayers({{-2.f, 1.f, kOverride, kShown}});
  face = CLayerMixFn::ComputeMixedBlendshapeKey(_face, _animation, stacks, 5);
  EXPECT_FLOAT_EQ(face.values[0], -1.f);
  EXPECT_FLOAT_EQ(face.values[1], 0.f);
  // Without an animation, or for an object outside the character, nothing is mixed.
  face = CLayerMixFn::ComputeMixedBlendshapeKey(_face, nullptr, stacks, 5);
  EXPECT_FLOAT_EQ(face.values[0], 0.f);
  auto* loose = Make<CBlendshapeControllerForTest>("Loose", _character->GetParent());
  ASSERT_LT(loose->GetControllerIndex(), 0);
  face = CLayerMixFn::ComputeMixedBlendshapeKey(loose, _animation, stacks, 5);
  EXPECT_FLOAT_EQ(face.values[1], 0.f);
}

TEST_F(LayerMixKindsTest, KeysWithoutAValueAndFadesReadBetweenKeys) {
  // One layer, opacity 1; key 1 (frame 10) fades in over 4 frames. Its keys hold 0.6 where they
  // hold a value, the track gives 0.2 between keys, the camera 20 degrees.
  std::vector<const CAnimStack*> stacks = MakeLayers({{0.6f, 1.f, kOverride, kShown}});
  auto* stack = const_cast<CAnimStack*>(stacks[0]);
  auto* face = dynamic_cast<CBlendshapeTrackForTest*>(_face->GetTrack(stack));
  auto* camera = dynamic_cast<CCameraTrackForTest*>(_camera->GetTrack(stack));
  ASSERT_NE(face, nullptr);
  ASSERT_NE(camera, nullptr);
  face->between = {0.2f, 0.2f};
  _camera->between[stack] = 20.f;
  camera->keyFOV.assign(3, 60.f);
  stack->TimeArraySetFadeIn(1, 4);
  Finalize("Fade");
  struct {
    int frame;
    float face;
    float fov;
  } const rows[] = {
      // On key 1: its own value at full opacity, the fade-in not applied.
      {10, 0.6f, 60.f},
      // Two frames before key 1: the value between keys at half weight.
      {8, 0.1f, 10.f},
      // Before the fade window: nothing; the field of view then falls back to 30.
      {5, 0.f, 30.f},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.frame);
    EXPECT_NEAR(CLayerMixFn::ComputeMixedBlendshapeKey(_face, _animation, stacks, row.frame).values[0],
                row.face, kTolerance);
    EXPECT_NEAR(CLayerMixFn::ComputeFOVValue(_camera, _animation, row.frame), row.fov, kTolerance);
  }
  // A key that holds no value counts as no key: on key 1 the value between keys, weighted by the
  // fade-in there (1 on the key's frame).
  face->keyValues[1].clear();
  camera->keyFOV[1] = -1.f;
  EXPECT_NEAR(CLayerMixFn::ComputeMixedBlendshapeKey(_face, _animation, stacks, 10).values[0], 0.2f,
              kTolerance);
  EXPECT_NEAR(CLayerMixFn::ComputeFOVValue(_camera, _animation, 10), 20.f, kTolerance);
}

TEST_F(LayerMixKindsTest, ACameraOutsideTheAnimationShowsTheFollowedLayer) {
  const std::vector<const CAnimStack*> stacks = MakeLayers({{0.5f, 1.f, kOverride, kShown}});
  CAnimatedCameraForTest::controller = false;
  auto* loose = Make<CAnimatedCameraForTest>("Loose", _character);
  CAnimatedCameraForTest::controller = true;
  loose->between[stacks[0]] = 45.f;
  ASSERT_LT(loose->GetControllerIndex(), 0);
  // Not in transform mode 5, or no layer followed: the default 30.
  EXPECT_FLOAT_EQ(CLayerMixFn::ComputeFOVValue(loose, _animation, 5), 30.f);
  SetMemberValue(_character, CCharacter::__CurrentPose, nullptr);
  ASSERT_EQ(loose->GetCurrentTransformMode(false), 5);
  EXPECT_FLOAT_EQ(CLayerMixFn::ComputeFOVValue(loose, _animation, 5), 30.f);
  // In transform mode 5 with a followed layer: the camera's field of view there, at the document's
  // current frame.
  _hip->GetFileRoot<CFileObject>()->SetCurrentFrame(7);
  CDialogManager::Get()->SetCurrentStack(const_cast<CAnimStack*>(stacks[0]));
  EXPECT_FLOAT_EQ(CLayerMixFn::ComputeFOVValue(loose, _animation, 5), 45.f);
  ASSERT_FALSE(loose->asked.empty());
  EXPECT_EQ(loose->asked.back(), 7);
  // Any other object takes no part.
  EXPECT_FLOAT_EQ(CLayerMixFn::ComputeFOVValue(_hip, _animation, 5), 30.f);
}

}  // namespace
