// Layer-wide key operations: a frame copied into a key (created or not), the tween slider and the
// bake to one key per frame, with their arithmetic on entry times alone.

#include "animation/StackKeyOperations.h"

#include "animation/AnimStackSelection.h"
#include "animation/StackKeyOperationsData.h"
#include "animation/TangentInfo.h"
#include "animation/tests/StackKeyOperationsFixture.h"
#include "app/selection/Selection.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "scene/Controller3D.h"

#include <memory>

// A controller driving the character's hip (its functional group 0: the hip, then itself).
class CHipDriverForTest : public CController3D {
  POM_DATA_OBJECT(CHipDriverForTest)

 public:
  void GetFunctionalObjectsGroup(unsigned group, std::vector<CObject3D*>& out) const override {
    if (group == 0 && driven) out.push_back(driven);
  }
  CObject3D* driven = nullptr;
};
POM_DATA_OBJECT_CLASS(CHipDriverForTest, CController3D, "HipDriverForTest", 0, "");

namespace {

using layerkeystest::LayerKeysFixture;

TEST(StackKeyArithmeticTest, TweenSource) {
  const std::vector<int32_t> times = {0, 8, 16};
  const struct {
    int current;
    float tweenage;
    uint32_t key;
    int32_t frame;
  } cases[] = {
      {0, 0.75f, 0, 4}, {0, 0.25f, 0, 12}, {0, 0.5f, 0, 0},  {0, 1.f, 0, 8},   {0, 0.f, 0, 8},
      {1, 0.25f, 1, 4}, {1, 1.f, 1, 16},   {-1, 0.5f, 1, 8}, {2, 0.75f, 0, 4},
  };
  for (const auto& c : cases) {
    uint32_t key = 99;
    int32_t frame = -99;
    ASSERT_TRUE(ComputeTweenSource(times, c.current, c.tweenage, key, frame))
        << c.current << " " << c.tweenage;
    EXPECT_EQ(key, c.key) << c.current << " " << c.tweenage;
    EXPECT_EQ(frame, c.frame) << c.current << " " << c.tweenage;
  }
  // Halves round away from zero; a single entry has no key to write.
  uint32_t key = 0;
  int32_t frame = 0;
  ASSERT_TRUE(ComputeTweenSource({0, 5, 10}, 0, 0.75f, key, frame));
  EXPECT_EQ(frame, 3);
  EXPECT_FALSE(ComputeTweenSource({4}, 0, 0.75f, key, frame));
}

TEST(StackKeyArithmeticTest, BakeRange) {
  const struct {
    std::vector<int32_t> times;
    bool loop;
    bool ok;
    int32_t first;
    uint32_t count;
  } cases[] = {
      {{2, 6, 9}, false, true, 2, 6},   {{0, 4, 8}, true, true, 0, 9}, {{-3, 0, 1}, false, true, -3, 5},
      {{5}, false, false, 0, 0},        {{5}, true, true, 5, 1},       {{}, true, false, 0, 0},
      {{10, 2, 3}, false, false, 0, 0},
  };
  for (const auto& c : cases) {
    int32_t first = 0;
    uint32_t count = 0;
    EXPECT_EQ(ComputeBakeRange(c.times, c.loop, first, count), c.ok) << testing::PrintToString(c.times);
    EXPECT_EQ(first, c.first) << testing::PrintToString(c.times);
    EXPECT_EQ(count, c.count) << testing::PrintToString(c.times);
  }
}

class StackKeyOperationsTest : public LayerKeysFixture {
 protected:
  void SetUp() override {
    LayerKeysFixture::SetUp();
    _layer = NewLayer({0, 10, 15});
    _handTrack = NewTrack(_layer, _hand);
    _hipTrack = NewTrack(_layer, _hip);
    SetX(_handTrack, 0, 0.f);
    SetX(_handTrack, 1, 10.f);
    SetX(_hipTrack, 1, 3.f);
    _selection = Make<CAnimStackSelection>("Sélection", _layer);
    Finalize("Layer");
  }
  static void Select(CObject3D* object) {
    CSelection* selection = CSelection::Create_();
    selection->SetParent(object);
  }
  // The value the track shows at `frame`.
  float XAt(CAnimTrackMRS* track, int frame) const {
    return track->GetInterpolValue(_layer, frame)->translationX;
  }

  CAnimStack* _layer = nullptr;
  CAnimTrackMRS* _handTrack = nullptr;
  CAnimTrackMRS* _hipTrack = nullptr;
  CAnimStackSelection* _selection = nullptr;
};

// A key created at 12 before the closing entry at 15 leaves it; at 20 the closing entry moves on to
// 25, keeping the former last key's length. The new key holds the layer's pose at its frame and is
// the only selected key.
TEST_F(StackKeyOperationsTest, ACreatedKeyHoldsThePoseAtItsFrame) {
  const float hand12 = XAt(_handTrack, 12);
  _layer->CopyFrameToKey(12, 2, true);
  EXPECT_EQ(Times(_layer), (std::vector<int32_t>{0, 10, 12, 15}));
  EXPECT_FLOAT_EQ(XOf(_handTrack, 2), hand12);
  EXPECT_FLOAT_EQ(XOf(_hipTrack, 2), 3.f);
  EXPECT_EQ(_selection->GetSelectionArray(), (std::vector<uint8_t>{0, 0, 1, 0}));
  Finalize("Create");
  Undo(_character);
  EXPECT_EQ(Times(_layer), (std::vector<int32_t>{0, 10, 15}));

  _layer->CopyFrameToKey(20, 2, true);
  EXPECT_EQ(Times(_layer), (std::vector<int32_t>{0, 10, 20, 25}));

  // Between two keys the interpolated pose is taken.
  SetTimes(_layer, {0, 10, 15});
  const float hand4 = XAt(_handTrack, 4);
  ASSERT_GT(hand4, 0.f);
  ASSERT_LT(hand4, 10.f);
  _layer->CopyFrameToKey(4, 1, true);
  EXPECT_EQ(Times(_layer), (std::vector<int32_t>{0, 4, 10, 15}));
  EXPECT_FLOAT_EQ(XOf(_handTrack, 1), hand4);
  EXPECT_FLOAT_EQ(XOf(_handTrack, 2), 10.f);
}

// Without creation only the selected objects' keys are written; an index past the entries changes
// nothing.
TEST_F(StackKeyOperationsTest, WithoutCreationOnlySelectedObjectsAreWritten) {
  _layer->CopyFrameToKey(10, 0, false);
  EXPECT_FLOAT_EQ(XOf(_handTrack, 0), 0.f);
  Select(_hand);
  _layer->CopyFrameToKey(10, 0, false);
  EXPECT_FLOAT_EQ(XOf(_handTrack, 0), 10.f);
  EXPECT_FLOAT_EQ(XOf(_hipTrack, 0), 0.f);
  EXPECT_EQ(_selection->GetSelectionArray(), (std::vector<uint8_t>{1, 0, 0}));

  _layer->CopyFrameToKey(0, 3, false);
  _layer->CopyFrameToKey(0, 4, true);
  EXPECT_EQ(Times(_layer), (std::vector<int32_t>{0, 10, 15}));
  EXPECT_FLOAT_EQ(XOf(_handTrack, 1), 10.f);
}

// A selected object constrained by a controller keyed in the layer stands for that controller,
// which brings the objects it drives: their keys are written, the constrained object's is not.
TEST_F(StackKeyOperationsTest, AConstrainedObjectStandsForItsController) {
  auto* driver = Make<CHipDriverForTest>("Pilote", _character);
  driver->driven = _hip;
  Finalize("Driver");
  CAnimTrackMRS* driverTrack = NewTrack(_layer, driver);
  SetX(driverTrack, 1, 7.f);
  _hand->SetConstraint(driver);
  Select(_hand);
  _layer->CopyFrameToKey(10, 0, false);
  EXPECT_FLOAT_EQ(XOf(driverTrack, 0), 7.f);
  EXPECT_FLOAT_EQ(XOf(_hipTrack, 0), 3.f);
  EXPECT_FLOAT_EQ(XOf(_handTrack, 0), 0.f);
}

// A track's element carries the value and space it shows at a frame; pasted with all channels it
// replaces the key, with a narrower mask only those channels; a space from another document is not
// taken.
TEST_F(StackKeyOperationsTest, AnElementPastesItsValueChannelsAndSpace) {
  SetSpace(_handTrack, 1, _prop);
  _handTrack->GetKeyMRS(1)->SetMRS(
      CMRSKey(Vec3f(10.f, 2.f, 0.f), glm::angleAxis(0.5f, Vec3f(0.f, 0.f, 1.f)), Vec3f(2.f, 1.f, 1.f)));
  _handTrack->CleanCache();
  ObjectKeyDataElementBase* element = nullptr;
  bool created = false;
  _handTrack->CopyObjectKeyDataElementBase(10, element, created);
  ASSERT_TRUE(created);
  std::unique_ptr<ObjectKeyDataElementBase> owned(element);
  auto* mrs = dynamic_cast<ObjectKeyDataElementMRS*>(element);
  ASSERT_NE(mrs, nullptr);
  EXPECT_EQ(mrs->space, _prop);

  _handTrack->PasteObjectKeyDataElementBase(0, element, 0x7, false);
  const CMRSKey partial = _handTrack->GetKeyMRS(0)->GetMRS();
  EXPECT_TRUE(keymathtest::Vec3Near(Vec3f(10.f, 2.f, 0.f), partial.GetTranslation(), 1e-5f));
  EXPECT_TRUE(keymathtest::Vec3Near(Vec3f(1.f), partial.GetScale(), 1e-6f));
  EXPECT_TRUE(keymathtest::RotationNear(Quatf(1.f, 0.f, 0.f, 0.f), partial.rotation, 1e-6f));
  EXPECT_EQ(SpaceOf(_handTrack, 0), _prop);

  _handTrack->PasteObjectKeyDataElementBase(2, element, TrackTypeMRS::AllTracksMRS, false);
  EXPECT_TRUE(CMRSKey::IsEqual(_handTrack->GetKeyMRS(2)->GetMRS(), _handTrack->GetKeyMRS(1)->GetMRS()));

  // A space of another document is left out; an element without space clears the key's.
  CScene* elsewhere = NewScene();
  CCharacter* stranger = NewCharacter("Étranger", elsewhere);
  mrs->space = stranger;
  _handTrack->PasteObjectKeyDataElementBase(2, element, TrackTypeMRS::AllTracksMRS, false);
  EXPECT_EQ(SpaceOf(_handTrack, 2), _prop);
  mrs->space = nullptr;
  _handTrack->PasteObjectKeyDataElementBase(2, element, TrackTypeMRS::AllTracksMRS, false);
  EXPECT_EQ(SpaceOf(_handTrack, 2), nullptr);
}

// Keys at 0 and 8, closing entry at 16, the current frame 0: the slider at 0.75 reads frame 4, at
// 0.25 frame 12 (after the last key), at 0.5 the key's own pose.
TEST_F(StackKeyOperationsTest, TheTweenSliderReadsBetweenNeighbouringKeys) {
  SetTimes(_layer, {0, 8, 16});
  SetX(_handTrack, 1, 8.f);
  Select(_hand);
  _scene->SetCurrentTimeOnTimeLine(0);
  const struct {
    float tweenage;
    int frame;
  } cases[] = {{0.75f, 4}, {0.25f, 12}, {0.5f, 0}};
  for (const auto& c : cases) {
    SetX(_handTrack, 0, 0.f);
    const float expected = XAt(_handTrack, c.frame);
    SetMemberValue(_layer, CAnimStack::__Tweenage, c.tweenage);
    _layer->TweenMachineInterpolate();
    EXPECT_FLOAT_EQ(XOf(_handTrack, 0), expected) << c.tweenage;
    EXPECT_FLOAT_EQ(XOf(_handTrack, 1), 8.f) << c.tweenage;
  }
  EXPECT_FLOAT_EQ(XAt(_handTrack, 12), 8.f);

  // A layer without keys is left alone.
  SetTimes(_layer, {0});
  _layer->TweenMachineInterpolate();
  EXPECT_EQ(Times(_layer), std::vector<int32_t>{0});
}

// Keys at 2 and 6, closing entry at 9: six entries 2 to 7 holding the layer's former values and
// spaces, splines on the nine channels; a looping layer 0, 4, loop 8 gets nine. Undone whole.
TEST_F(StackKeyOperationsTest, BakeWritesOneKeyPerFrame) {
  SetTimes(_layer, {2, 6, 9});
  SetSpace(_handTrack, 1, _prop);
  _handTrack->SetTangentType(0, 4, CTangentInfo::Linear, true);
  _handTrack->SetTangentUnified(0, 4, false);
  Finalize("Keys");
  std::vector<float> before;
  for (int frame = 2; frame <= 7; ++frame) before.push_back(XAt(_handTrack, frame));
  _layer->Bake();
  ASSERT_EQ(Times(_layer), (std::vector<int32_t>{2, 3, 4, 5, 6, 7}));
  for (uint32_t i = 0; i < 6; ++i) {
    EXPECT_NEAR(XOf(_handTrack, i), before[i], 1e-5f) << i;
    EXPECT_EQ(SpaceOf(_handTrack, i), i >= 4 ? _prop : nullptr) << i;
    for (unsigned channel = 0; channel < 9; ++channel) {
      EXPECT_EQ(_handTrack->GetTangentInType(static_cast<int>(i), channel), CTangentInfo::Spline);
      EXPECT_EQ(_handTrack->GetTangentOutType(static_cast<int>(i), channel), CTangentInfo::Spline);
      EXPECT_TRUE(_handTrack->IsTangentUnified(static_cast<int>(i), channel));
    }
  }
  Finalize("Bake");
  Undo(_character);
  EXPECT_EQ(Times(_layer), (std::vector<int32_t>{2, 6, 9}));
  EXPECT_FLOAT_EQ(XOf(_handTrack, 1), 10.f);
  EXPECT_EQ(SpaceOf(_handTrack, 1), _prop);

  SetTimes(_layer, {0, 4, 8});
  _layer->ModifyFlags(CAnimStack::FlagLoop, 0);
  _layer->Bake();
  EXPECT_EQ(Times(_layer), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));

  // A single entry that does not loop stays as it is.
  _layer->ModifyFlags(0, CAnimStack::FlagLoop);
  SetTimes(_layer, {3});
  _layer->Bake();
  EXPECT_EQ(Times(_layer), std::vector<int32_t>{3});
}

// A layer holding a key on every frame is baked again after a new frame rate, so it still does; a
// layer of spread keys is only retimed.
TEST_F(StackKeyOperationsTest, AResampledBakedLayerStillHasAKeyPerFrame) {
  std::vector<int32_t> perFrame;
  for (int32_t frame = 0; frame <= 31; ++frame) perFrame.push_back(frame);
  SetTimes(_layer, perFrame);
  CAnimStack* spread = NewLayer({0, 5, 10, 15});
  _animation->Resample(24, 30);
  const std::vector<int32_t> times = Times(_layer);
  ASSERT_GE(times.size(), 2u);
  EXPECT_EQ(times.front(), 0);
  for (size_t i = 1; i < times.size(); ++i) EXPECT_EQ(times[i], times[i - 1] + 1) << i;
  EXPECT_EQ(times.back(), 25);
  EXPECT_EQ(Times(spread), (std::vector<int32_t>{0, 4, 8, 12}));
}

}  // namespace
